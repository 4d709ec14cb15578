// The pieces of the extension module shapemeasure._shapemeasure: each area registers its functions
// from its own source, and they share the conversions of this header.
//
// Every function of the module runs the same C++ code as the programs and hands back its doubles
// unrounded. A Failure of that code becomes a Python exception whose text is the program's message
// without its line feed (RaiseFailure). The GIL is released while a file is read or a measurement
// is computed, so that several threads can measure at once: the code they run keeps no state
// between calls.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/c_file.hpp"
#include "core/error.hpp"

namespace shapemeasure::python {

namespace py = pybind11;

// Raises the Python exception of the failure's fault, with the program's message without its line
// feed (the reader's path included): FileNotFoundError for Fault::kFileNotFound, MemoryError for
// Fault::kMemoryAllocation and the reader's kNoMemoryFor... faults, ValueError for any other.
[[noreturn]] void RaiseFailure(const Failure& failure);

// The bytes of the file name a reader function was given: a str (encoded as os.fsencode does),
// bytes or os.PathLike. Called with the GIL held.
std::string FileSystemPath(const py::handle& path);

// The named file opened for binary reading, as the programs open it, or Fault::kFileNotFound.
// Needs no GIL.
Result<UniqueFile> OpenForReading(const std::string& path);

// An array over a vector's memory, handed over without a copy: the array's capsule owns the vector,
// whatever its allocator.
template <class T, class Allocator>
py::array_t<T> ArrayOf(std::vector<T, Allocator>&& values, py::array::ShapeContainer shape) {
  using Owned = std::vector<T, Allocator>;
  auto* owned = new Owned(std::move(values));
  py::capsule release(owned, [](void* p) { delete static_cast<Owned*>(p); });
  return py::array_t<T>(std::move(shape), owned->data(), release);
}

// The same of shape (rows, columns).
template <class T, class Allocator>
py::array_t<T> ArrayOf(std::vector<T, Allocator>&& values, std::size_t rows, std::size_t columns) {
  return ArrayOf(std::move(values), {rows, columns});
}

// The registrations, one per area of the module, each in its own source: points.cpp (box,
// rectangle), meshes.cpp (read_mesh, read_mesh_points) and labels.cpp (read_label_image,
// label_moments, label_hull, label_hulls).
void AddPointFunctions(py::module_& module);
void AddMeshFunctions(py::module_& module);
void AddLabelFunctions(py::module_& module);

}  // namespace shapemeasure::python
