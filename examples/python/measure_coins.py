#!/usr/bin/python3
"""Measures the coins of scikit-image's sample picture with the shapemeasure module.

    measure_coins.py [--table coins.tsv] [--picture coins.png]

The picture (skimage.data.coins(), 303 x 384 grey levels) is thresholded against its local mean,
cleaned (holes filled, specks and regions touching the border dropped) and labelled: 24 coins.
Every label but the background is measured with label_moments (unit pixels) and label_hulls. The
table has one row per label, the columns of label_moments: tab-separated, or comma-separated when
its name ends in .csv. The picture shows the grey image with, for each label, its centroid (dot), its minor axis (pink) and
major axis (blue) as long as their spreads, the ellipse with those half axes (dashed) and its
convex hull (yellow), all in the frame of label_moments: pixel (row i, column j) is the square from
x = j to j + 1 and y = i to i + 1, y pointing down the picture.
"""

import argparse

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402
from matplotlib.patches import Ellipse, Polygon  # noqa: E402
from scipy import ndimage  # noqa: E402
from skimage import data, filters, measure, morphology, segmentation  # noqa: E402

import shapemeasure  # noqa: E402


def coin_labels():
    """The picture and its coins: brighter than their surroundings (a local threshold, since the
    background brightens towards the top), holes filled, opened to cut thin bridges, specks and
    what touches the border dropped."""
    image = data.coins()
    coins = image > filters.threshold_local(image, 151, offset=-10)
    coins = morphology.binary_opening(ndimage.binary_fill_holes(coins), morphology.disk(3))
    coins = segmentation.clear_border(morphology.remove_small_objects(coins, 400))
    return image, measure.label(coins)


def draw(image, moments, hulls, path):
    height, width = image.shape
    figure, axes = plt.subplots(figsize=(width / 50, height / 50), dpi=100)
    # The extent puts pixel corners on whole numbers, the frame of the measurements.
    axes.imshow(image, cmap="gray", extent=(0, width, height, 0), interpolation="nearest")
    for row in moments:
        x, y = row["x"], row["y"]
        minor = np.radians(row["orientation"])
        major = minor + np.pi / 2
        for angle, spread, colour in ((minor, row["minor_spread"], "#ff4fa3"),
                                      (major, row["major_spread"], "#3fa9ff")):
            dx, dy = spread * np.cos(angle), spread * np.sin(angle)
            axes.plot([x - dx, x + dx], [y - dy, y + dy], color=colour, linewidth=1)
        # With y down, an angle from +x towards +y turns clockwise on the screen, as matplotlib's
        # angle does in these inverted axes.
        axes.add_patch(Ellipse((x, y), 2 * row["major_spread"], 2 * row["minor_spread"],
                               angle=row["orientation"] + 90, fill=False, linestyle="--",
                               linewidth=0.8, color="#3fa9ff"))
        axes.add_patch(Polygon(hulls[int(row["label"])], closed=True, fill=False,
                               linewidth=0.8, color="#ffd23f"))
        axes.plot(x, y, "o", color="#ff4fa3", markersize=2)
    axes.set_xlim(0, width)
    axes.set_ylim(height, 0)
    axes.set_axis_off()
    figure.subplots_adjust(0, 0, 1, 1)
    figure.savefig(path)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default="coins.tsv", help="the table (.tsv, or .csv)")
    parser.add_argument("--picture", default="coins.png", help="the PNG drawn")
    options = parser.parse_args()

    image, labels = coin_labels()
    moments = shapemeasure.label_moments(labels)
    moments = moments[moments["label"] != 0]  # the background
    hulls = shapemeasure.label_hulls(labels)
    separator = "," if options.table.lower().endswith(".csv") else "\t"
    pd.DataFrame(moments).to_csv(options.table, sep=separator, index=False)
    draw(image, moments, hulls, options.picture)


if __name__ == "__main__":
    main()
