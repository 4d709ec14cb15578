// The extension module shapemeasure._shapemeasure: the measurements of the programs, in-process, as
// NumPy arrays.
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

}  // namespace shapemeasure::python

namespace py = pybind11;

// The compiled half of the package shapemeasure (python/shapemeasure/__init__.py), which gives each
// function its signature, its documentation and its result type.
PYBIND11_MODULE(_shapemeasure, module) {
  py::options options;
  options.disable_function_signatures();
  module.doc() = "The compiled functions of the package shapemeasure, which documents them.";
  module.attr("__version__") = SHAPEMEASURE_VERSION;
  shapemeasure::python::AddPointFunctions(module);
  shapemeasure::python::AddMeshFunctions(module);
  shapemeasure::python::AddLabelFunctions(module);
}
