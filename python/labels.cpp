// read_label_image(), label_moments(), label_hull() and label_hulls(): what labelmoments and
// labelhull read and compute, on a file or on any 2D integer NumPy array.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "image/rif.hpp"
#include "image/rl.hpp"
#include "labels/hull.hpp"
#include "labels/moments.hpp"
#include "module.hpp"

namespace shapemeasure::python {
namespace {

// ---- read_label_image ----

py::array ReadLabelImage(const py::handle& path) {
  const std::string name = FileSystemPath(path);
  std::optional<LabelImage> image;
  std::optional<Failure> failure;
  std::vector<std::string> warnings;
  std::vector<std::uint8_t> narrow;  // the samples of 1 to 8 bits, a byte each
  {
    py::gil_scoped_release released;
    try {
      ImageRequest request;
      request.size = request.bitsPerSample = request.pixels = true;
      auto read =
          ReadImageFile(name, request, [&](std::string_view text) { warnings.emplace_back(text); });
      if (!read) {
        failure = read.failure();
      } else {
        image.emplace(std::move(read.value()));
        // The reader holds 1 to 16 bits as 16-bit samples; up to 8 bits they fit a uint8 array.
        if (image->bitsPerSample <= 8) narrow.assign(image->samples.begin(), image->samples.end());
      }
    } catch (const std::bad_alloc&) {
      failure = Failure(Fault::kMemoryAllocation);
    }
  }
  if (failure) RaiseFailure(*failure);
  // Data left over at the end of a strip does not stop the programs: a warning here too, with the
  // text they print.
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (std::string_view text : warnings) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    warn(py::str(text.data(), text.size()), py::handle(PyExc_RuntimeWarning), 2);
  }
  const auto rows = static_cast<std::size_t>(image->height);
  const auto columns = static_cast<std::size_t>(image->width);
  if (image->bitsPerSample == 64) return ArrayOf(std::move(image->samples64), rows, columns);
  if (image->bitsPerSample == 32) return ArrayOf(std::move(image->samples32), rows, columns);
  if (image->bitsPerSample > 8) return ArrayOf(std::move(image->samples), rows, columns);
  return ArrayOf(std::move(narrow), rows, columns);
}

// ---- the arrays of labels ----

// A 2D array's memory as the label passes read an image: height, width, bitsPerSample and Row(i),
// each row a span of unsigned samples. A row whose samples lie side by side, aligned, is the
// array's own memory; any other (a column stride, a reversed or unaligned array) is copied into
// the view's buffer, which holds it until the next Row() call.
template <class Sample>
struct ArrayRows {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bitsPerSample = 8 * sizeof(Sample);
  const char* data = nullptr;
  std::ptrdiff_t rowStride = 0, columnStride = 0;
  bool direct = false;
  mutable std::vector<Sample> buffer;

  std::span<const Sample> Row(std::int64_t i) const {
    const char* row = data + i * rowStride;
    const auto columns = static_cast<std::size_t>(width);
    if (direct) return {reinterpret_cast<const Sample*>(row), columns};
    buffer.resize(columns);
    for (std::size_t j = 0; j < columns; ++j)
      std::memcpy(&buffer[j], row + static_cast<std::ptrdiff_t>(j) * columnStride, sizeof(Sample));
    return buffer;
  }
};

// What a function needs of the array of labels, taken with the GIL held; the array object keeps
// the memory alive for the call.
struct Labels {
  py::array array;
  std::int64_t height = 0, width = 0;
  std::ptrdiff_t rowStride = 0, columnStride = 0;
  std::size_t bytes = 0;  // of a sample
  bool isSigned = false;

  template <class Sample>
  ArrayRows<Sample> Rows() const {
    ArrayRows<Sample> rows;
    rows.width = width;
    rows.height = height;
    rows.data = static_cast<const char*>(array.data());
    rows.rowStride = rowStride;
    rows.columnStride = columnStride;
    rows.direct = columnStride == static_cast<std::ptrdiff_t>(sizeof(Sample)) &&
                  rowStride % static_cast<std::ptrdiff_t>(alignof(Sample)) == 0 &&
                  reinterpret_cast<std::uintptr_t>(rows.data) % alignof(Sample) == 0;
    return rows;
  }
  // The largest label the array's type can hold, as its unsigned type of the same width.
  std::uint64_t Limit() const {
    return bytes == 8 ? std::numeric_limits<std::uint64_t>::max()
                      : (std::uint64_t{1} << (8 * bytes)) - 1;
  }
};

Labels LabelsOf(const py::handle& object) {
  Labels labels;
  labels.array = py::array::ensure(object);
  if (!labels.array) throw py::type_error("labels must be a 2D array of integers");
  const py::dtype type = labels.array.dtype();
  const char kind = type.kind();
  if (kind != 'u' && kind != 'i')
    throw py::type_error("labels must be an array of integers, not " +
                         type.attr("name").cast<std::string>());
  if (labels.array.ndim() != 2)
    throw py::value_error("labels must be a 2D array, not of " +
                          std::to_string(labels.array.ndim()) + " dimensions");
  // Samples in the other byte order are turned into this machine's, the only copy made.
  if (!type.attr("isnative").cast<bool>())
    labels.array = labels.array.attr("astype")(type.attr("newbyteorder")("="));
  labels.height = labels.array.shape(0);
  labels.width = labels.array.shape(1);
  labels.rowStride = labels.array.strides(0);
  labels.columnStride = labels.array.strides(1);
  labels.bytes = static_cast<std::size_t>(type.itemsize());
  labels.isSigned = kind == 'i';
  return labels;
}

// The first negative value of a signed array, in row-major order, as a ValueError's text.
template <class Signed>
std::optional<std::string> NegativeLabel(const Labels& labels) {
  const ArrayRows<Signed> rows = labels.Rows<Signed>();
  for (std::int64_t i = 0; i < rows.height; ++i) {
    const auto row = rows.Row(i);
    const auto negative = std::find_if(row.begin(), row.end(), [](Signed v) { return v < 0; });
    if (negative != row.end())
      return "labels must not be negative: " + std::to_string(*negative) + " at row " +
             std::to_string(i) + ", column " + std::to_string(negative - row.begin());
  }
  return std::nullopt;
}

// Calls measure(rows) on the array as rows of its unsigned sample type, without the GIL, and
// returns its result. A signed array is first checked to hold no negative value (ValueError), then
// read as the unsigned type of its width, so that int32 labels measure as the uint32 image does.
// std::bad_alloc and std::length_error become MemoryError.
template <class Measure>
auto MeasureLabels(const Labels& labels, Measure&& measure) {
  const auto visit = [&]<class Sample>(Sample) {
    using Signed = std::make_signed_t<Sample>;
    if (labels.isSigned)
      if (const auto negative = NegativeLabel<Signed>(labels)) throw py::value_error(*negative);
    return measure(labels.Rows<Sample>());
  };
  const auto dispatch = [&] {
    switch (labels.bytes) {
      case 1:
        return visit(std::uint8_t{});
      case 2:
        return visit(std::uint16_t{});
      case 4:
        return visit(std::uint32_t{});
      default:
        return visit(std::uint64_t{});
    }
  };
  std::optional<Failure> failure;
  std::optional<std::string> invalid;
  std::optional<decltype(dispatch())> result;
  {
    py::gil_scoped_release released;
    try {
      result.emplace(dispatch());
    } catch (const py::value_error& error) {
      invalid = error.what();
    } catch (const std::bad_alloc&) {
      failure = Failure(Fault::kMemoryAllocation);
    } catch (const std::length_error&) {
      failure = Failure(Fault::kMemoryAllocation);
    }
  }
  if (invalid) throw py::value_error(*invalid);
  if (failure) RaiseFailure(*failure);
  return std::move(*result);
}

// ---- label_moments ----

struct MomentRow {
  std::uint64_t label, count;
  double x, y, orientation, minor_spread, major_spread;
};

double UnitLength(const py::handle& value) {
  auto length = CheckUnitLength(value.cast<double>());
  if (!length) RaiseFailure(length.failure());
  return length.value();
}

py::array_t<MomentRow> MeasureMoments(const py::handle& object, const py::handle& unit) {
  const Labels labels = LabelsOf(object);
  const auto units = unit.cast<std::pair<py::object, py::object>>();
  const double unitX = UnitLength(units.first), unitY = UnitLength(units.second);
  std::vector<MomentRow> rows = MeasureLabels(labels, [&](const auto& image) {
    std::vector<MomentRow> result;
    const auto add = [&](std::uint64_t label, const LabelSums& s) {
      const LabelMoments m = ComputeLabelMoments(s, unitX, unitY);
      result.push_back({label, s.n, m.mx, m.my, m.orientation, m.firstSpread, m.secondSpread});
    };
    LabelRecords records(unitX, unitY);
    records.Add(image);
    records.ForEachAscending(add);
    return result;
  });
  const auto n = static_cast<py::ssize_t>(rows.size());
  return ArrayOf(std::move(rows), {n});
}

// ---- label_hull, label_hulls ----

py::array_t<std::int64_t> VertexArray(const Hull& hull) {
  const std::vector<Vertex> vertices = HullVertices(hull);
  std::vector<std::int64_t> xy;
  xy.reserve(vertices.size() * 2);
  for (const Vertex& v : vertices) xy.insert(xy.end(), {v.x, v.y});
  return ArrayOf(std::move(xy), vertices.size(), 2);
}

// The selection as labelhull reads it, as sorted ranges that neither overlap nor touch: a range
// list, or the labels of an iterable, each between 0 and the array's largest label.
std::vector<ValueRange> Selection(const py::handle& selection, const Labels& labels) {
  // A list of up to 16 bits names labels up to 65535, as labelhull's does for any such image.
  const std::uint64_t limit = labels.bytes <= 2 ? 65535 : labels.Limit();
  if (py::isinstance<py::str>(selection) || py::isinstance<py::bytes>(selection)) {
    const std::string text = py::isinstance<py::str>(selection)
                                 ? selection.cast<std::string>()
                                 : std::string(selection.cast<py::bytes>());
    auto ranges = RangeListRanges(text, limit);
    if (!ranges) RaiseFailure(ranges.failure());
    return std::move(ranges.value());
  }
  std::vector<ValueRange> ranges;
  for (const py::handle item : selection) {
    // An integer of any kind (int, a NumPy integer), as operator.index takes it; TypeError else.
    PyObject* index = PyNumber_Index(item.ptr());
    if (index == nullptr) throw py::error_already_set();
    const auto value = py::reinterpret_steal<py::int_>(index);
    if (value < py::int_(0) || value > py::int_(limit))
      throw py::value_error("label " + py::repr(value).cast<std::string>() + " out of range 0 to " +
                            std::to_string(limit));
    const auto label = value.cast<std::uint64_t>();
    ranges.push_back({label, label});
  }
  MergeRanges(ranges);
  return ranges;
}

py::array_t<std::int64_t> LabelHullOf(const py::handle& object, const py::handle& selection) {
  const Labels labels = LabelsOf(object);
  const std::vector<ValueRange> ranges = Selection(selection, labels);
  const Hull hull = MeasureLabels(labels, [&](const auto& image) {
    if constexpr (sizeof(SampleOf<decltype(image)>) <= 2) {
      // labelhull's flag per 16-bit value, as for a file of 8 or 16 bits.
      const auto selected = std::make_unique<std::uint8_t[]>(65536);
      for (const ValueRange& r : ranges)
        std::fill(selected.get() + r.from, selected.get() + r.to + 1, std::uint8_t{1});
      return BuildHull(image, std::span<const std::uint8_t>(selected.get(), 65536));
    } else {
      return BuildHull(image, std::span<const ValueRange>(ranges));
    }
  });
  return VertexArray(hull);
}

py::dict LabelHulls(const py::handle& object) {
  const Labels labels = LabelsOf(object);
  const std::vector<LabelHull> hulls =
      MeasureLabels(labels, [](const auto& image) { return BuildHulls(image); });
  py::dict result;
  for (const LabelHull& h : hulls) result[py::int_(h.label)] = VertexArray(h.hull);
  return result;
}

}  // namespace

void AddLabelFunctions(py::module_& module) {
  PYBIND11_NUMPY_DTYPE(MomentRow, label, count, x, y, orientation, minor_spread, major_spread);

  module.def("read_label_image", &ReadLabelImage, py::arg("path"),
             "read_label_image(path) -> 2D array of labels; see shapemeasure.read_label_image.");

  module.def("label_moments", &MeasureMoments, py::arg("labels"),
             py::arg("unit") = py::make_tuple(1.0, 1.0),
             "label_moments(labels, unit) -> structured array; see shapemeasure.label_moments.");

  module.def("label_hull", &LabelHullOf, py::arg("labels"), py::arg("selection"),
             "label_hull(labels, selection) -> int64 array (m, 2); see shapemeasure.label_hull.");

  module.def("label_hulls", &LabelHulls, py::arg("labels"),
             "label_hulls(labels) -> {label: int64 array (m, 2)}; see shapemeasure.label_hulls.");
}

}  // namespace shapemeasure::python
