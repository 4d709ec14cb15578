// The extension module shapemeasure._shapemeasure: the measurements of the programs, in-process, as
// NumPy arrays.
#include "module.hpp"

#include <string>
#include <string_view>

#include "core/program.hpp"

namespace shapemeasure::python {

namespace {

// Sorts faults into three built-in exceptions: FileNotFoundError, MemoryError and, for the rest,
// ValueError. The pointer returned is a borrowed reference to a type that lives as long as the
// interpreter, so the caller must not release it.
PyObject* ExceptionType(Fault fault) {
  // No default: a new fault warns (-Wswitch; an error with STRICT_WARNINGS) until it is given its
  // exception here.
  switch (fault) {
    case Fault::kFileNotFound:
      return PyExc_FileNotFoundError;
    // The std::bad_alloc that the mesh and label readers catch while the GIL is released arrives
    // here as kMemoryAllocation, so running out of memory reaches Python as MemoryError.
    case Fault::kMemoryAllocation:
    case Fault::kNoMemoryForDescription:
    case Fault::kNoMemoryForCell:
    case Fault::kNoMemoryForStripOffset:
    case Fault::kNoMemoryForStripByteCount:
    case Fault::kNoMemoryForTileOffset:
    case Fault::kNoMemoryForTileByteCount:
      return PyExc_MemoryError;
    case Fault::kUsage:
    case Fault::kWriteError:
    case Fault::kNoPointFound:
    case Fault::kBadAngleStep:
    case Fault::kNotFiniteCoordinate:
    case Fault::kBadUnitLength:
    case Fault::kBadRangeList:
    case Fault::kBadHeader:
    case Fault::kBadVertex:
    case Fault::kBadFace:
    case Fault::kUnknownMeshFormat:
    case Fault::kHeaderLineTooLong:
    case Fault::kHeaderNoEnd:
    case Fault::kHeaderUnknownLine:
    case Fault::kHeaderNoFormatLine:
    case Fault::kHeaderUnknownFormat:
    case Fault::kHeaderBadElementLine:
    case Fault::kHeaderCountOutOfRange:
    case Fault::kHeaderRepeatedVertexElement:
    case Fault::kHeaderPropertyOutsideElement:
    case Fault::kHeaderBadPropertyLine:
    case Fault::kHeaderUnknownType:
    case Fault::kHeaderTooManyProperties:
    case Fault::kHeaderNoVertexCoordinates:
    case Fault::kHeaderNoVertexElement:
    case Fault::kUnexpectedEndOfFile:
    case Fault::kBadMagicNumber:
    case Fault::kNoImageFileDirectory:
    case Fault::kMissingImageSize:
    case Fault::kTooLargeImageSize:
    case Fault::kBadBitsPerSample:
    case Fault::kFloatingPointSamples:
    case Fault::kUnknownSampleFormat:
    case Fault::kMissingDescription:
    case Fault::kUnknownCompression:
    case Fault::kBadPhotometric:
    case Fault::kUnknownFillOrder:
    case Fault::kBadSamplesPerPixel:
    case Fault::kBadRowsPerStrip:
    case Fault::kBadPlanarConfiguration:
    case Fault::kUnknownPredictor:
    case Fault::kMissingStripOffset:
    case Fault::kBadNumberOfStripOffset:
    case Fault::kMissingStripByteCount:
    case Fault::kBadNumberOfStripByteCount:
    case Fault::kBadTileSize:
    case Fault::kMissingTileOffset:
    case Fault::kBadNumberOfTileOffset:
    case Fault::kMissingTileByteCount:
    case Fault::kBadNumberOfTileByteCount:
    case Fault::kTooFewCodes:
    case Fault::kPackBitsTooFewCodes:
    case Fault::kLzwTooFewCodes:
    case Fault::kLzwUnexpectedEndOfCode:
    case Fault::kLzwBadCodeAfterClear:
    case Fault::kLzwMissingClearCode:
    case Fault::kLzwBadCode:
    case Fault::kBadDeflateData:
    case Fault::kTooManyCodes:
    case Fault::kPackBitsTooManyData:
    case Fault::kPackBitsTooManyCode:
    case Fault::kLzwTooManyData:
    case Fault::kLzwTooManyCode:
    case Fault::kLzwMissingEndOfCode:
    case Fault::kDeflateTooManyData:
    case Fault::kDeflateTooManyCode:
    case Fault::kText:
      return PyExc_ValueError;
  }
  return PyExc_ValueError;  // not reached: every fault returns above
}

}  // namespace

// Never returns normally: callers use their result right after the call without testing it again.
// The GIL must be held, so the readers keep their Failure in an optional and call this only once
// the scope that released the GIL has closed.
void RaiseFailure(const Failure& failure) {
  std::string message = failure.message();
  // Needs a message that is not empty, since pop_back on an empty string is undefined. "bad range
  // list.\n" becomes "bad range list.".
  message.pop_back();  // the line feed
  PyErr_SetString(ExceptionType(failure.fault()), message.c_str());
  // The constructor takes over the Python error that is pending, so PyErr_SetString has to come
  // first; pybind11 hands the error back to the interpreter when the exception leaves the bound
  // function.
  throw py::error_already_set();
}

// os.fsencode takes str, bytes or a path-like object and raises TypeError for anything else. It
// runs Python code, so callers convert the path before they release the GIL.
std::string FileSystemPath(const py::handle& path) {
  const py::module_ os = py::module_::import("os");
  return os.attr("fsencode")(path).cast<std::string>();
}

// Touches no Python object and reports failure by value, which lets ReadFile call it without the
// GIL. Any null from fopen, whatever the cause, becomes kFileNotFound.
Result<UniqueFile> OpenForReading(const std::string& path) {
  UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return Failure(Fault::kFileNotFound);
  return file;
}

}  // namespace shapemeasure::python

namespace py = pybind11;

// The compiled half of the package shapemeasure (python/shapemeasure/__init__.py), which gives each
// function its signature, its documentation and its result type.
PYBIND11_MODULE(_shapemeasure, module) {
  // The setting lasts only as long as this object and affects only functions defined after it, so
  // it must stay in scope across the three Add calls.
  py::options options;
  options.disable_function_signatures();
  module.doc() = "The compiled functions of the package shapemeasure, which documents them.";
  module.attr("__version__") = std::string(shapemeasure::Version());
  shapemeasure::python::AddPointFunctions(module);
  shapemeasure::python::AddMeshFunctions(module);
  shapemeasure::python::AddLabelFunctions(module);
}
