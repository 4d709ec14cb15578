// The Python module shapemeasure: the measurements of the programs, in-process, as NumPy arrays.
#include "module.hpp"

#include <string_view>

namespace shapemeasure::python {

namespace {

PyObject* ExceptionType(Fault fault) {
  // No default: a new fault does not compile until it is given its exception here.
  switch (fault) {
    case Fault::kFileNotFound:
      return PyExc_FileNotFoundError;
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
    case Fault::kText:
      return PyExc_ValueError;
  }
  return PyExc_ValueError;  // not reached: every fault returns above
}

}  // namespace

void RaiseFailure(const Failure& failure) {
  std::string message = failure.message();
  message.pop_back();  // the line feed
  PyErr_SetString(ExceptionType(failure.fault()), message.c_str());
  throw py::error_already_set();
}

std::string FileSystemPath(const py::handle& path) {
  const py::module_ os = py::module_::import("os");
  return os.attr("fsencode")(path).cast<std::string>();
}

Result<UniqueFile> OpenForReading(const std::string& path) {
  UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return Failure(Fault::kFileNotFound);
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
