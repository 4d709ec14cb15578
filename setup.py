"""The wheel of the Python package, built by CMake: setuptools takes the pure files of
python/shapemeasure as they are and the extension _shapemeasure from a CMake build of the target
shapemeasure_python alone (a Release build without the tests, in build/pip/cmake, kept between
runs so that a second install compiles only what changed).

SHAPEMEASURE_BUILD_DIR=<dir> names a configured CMake build tree to build and take the extension
from instead, such as the one the tests run in; setuptools' own files then go into <dir>/pip."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent
REUSED = os.environ.get("SHAPEMEASURE_BUILD_DIR")
# Relative to the source tree, where pip runs this; away from a CMake tree named build/.
BUILD_BASE = os.path.join(REUSED, "pip") if REUSED else os.path.join("build", "pip")


def project_version():
    """The version CMakeLists.txt gives the project, which the extension's __version__ is too."""
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(shapemeasure\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if REUSED:
            tree = pathlib.Path(REUSED).resolve()
        else:
            tree = pathlib.Path(BUILD_BASE).resolve() / "cmake"
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(tree), *generator,
                            "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                            "-DSHAPEMEASURE_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"],
                           check=True)
        subprocess.run(["cmake", "--build", str(tree), "--target", "shapemeasure_python"],
                       check=True)
        built = tree / "python" / "shapemeasure" / ("_shapemeasure" +
                                                   sysconfig.get_config_var("EXT_SUFFIX"))
        if not built.exists():
            sys.exit(f"{built} is missing: {tree} builds the module for another interpreter")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


os.makedirs(BUILD_BASE, exist_ok=True)
setup(
    version=project_version(),
    ext_modules=[Extension("shapemeasure._shapemeasure", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
)
