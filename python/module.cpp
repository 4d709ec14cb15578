// The Python module shapemeasure: the measurements of the programs, in-process, as NumPy arrays.
#include "module.hpp"

#include <string_view>

namespace shapemeasure::python {

void RaiseFailure(const Failure& failure, std::string_view prefix) {
  std::string_view text = failure.message;
  if (text.ends_with('\n')) text.remove_suffix(1);
  const std::string message(text);
  if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  PyObject* type = PyExc_ValueError;
  if (text == "file not found.")
    type = PyExc_FileNotFoundError;
  else if (text == "memory allocation error." || text.starts_with("no allocatable memory"))
    type = PyExc_MemoryError;
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

std::string FileSystemPath(const py::handle& path) {
  const py::module_ os = py::module_::import("os");
  return os.attr("fsencode")(path).cast<std::string>();
}

Result<UniqueFile> OpenForReading(const std::string& path) {
  UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return Error("file not found.");
  return file;
}

py::handle AddResultType(py::module_& module, const char* name, const char* fields,
                         const char* doc) {
  const py::object type = py::module_::import("collections")
                              .attr("namedtuple")(name, fields, py::arg("module") = "shapemeasure");
  type.attr("__doc__") = doc;
  module.attr(name) = type;
  return type;
}

}  // namespace shapemeasure::python

namespace py = pybind11;

PYBIND11_MODULE(shapemeasure, module) {
  // Each docstring opens with its own signature, in Python's terms rather than C++ types.
  py::options options;
  options.disable_function_signatures();
  module.doc() =
      R"doc(The measurements of the shapemeasure programs, in-process: the same C++ code, its doubles
unrounded. A measurement printed with the programs' format (%lg, tab-separated) gives the
program's lines byte for byte.

Coordinates are in the units of the input and in its frame (x, y, z or x, y); extents are
in the same units; angle steps are in degrees. Label images have row 0 at the top and y
pointing down: pixel (row i, column j) is the square from x = j to j + 1 and y = i to i + 1,
times the unit lengths.

The programs' messages are raised with their exact text, without the line feed:
FileNotFoundError for "file not found.", MemoryError for "memory allocation error." (and
the label reader's "no allocatable memory for ..."), ValueError for the others ("no point
found.", "bad step of angle in degree.", the readers' "bad header.", "bad vertex.", ...).
The label reader's messages are led by the path, as the programs print them. The GIL is released while a file is read
or a measurement computed: threads may measure at once.)doc";
  shapemeasure::python::AddPointFunctions(module);
  shapemeasure::python::AddMeshFunctions(module);
  shapemeasure::python::AddLabelFunctions(module);
}
