// read_mesh() and read_mesh_points(): what meshtext and meshpoints read, as NumPy arrays.
#include <cstdint>
#include <new>
#include <optional>

#include "meshes/mesh_listing.hpp"
#include "meshes/mesh_points.hpp"
#include "module.hpp"

namespace shapemeasure::python {
namespace {

// Opens the named file and reads it with read(file) without the GIL; raises the reader's failure.
template <class Read>
void ReadFile(const py::handle& path, Read&& read) {
  const std::string name = FileSystemPath(path);
  std::optional<Failure> failure;
  {
    py::gil_scoped_release released;
    try {
      auto file = OpenForReading(name);
      Status status = file ? read(file.value().get()) : Status(file.failure());
      if (!status) failure = status.failure();
    } catch (const std::bad_alloc&) {
      failure = Failure(Fault::kMemoryAllocation);
    }
  }
  if (failure) RaiseFailure(*failure);
}

// The records of a MESH file as the arrays of the result. The counts come from the header, which
// the records may not back: the arrays are sized for them only as far as the rest of the file
// holds, and grow past that as the records come.
class MeshArrays : public MeshVisitor {
 public:
  explicit MeshArrays(std::optional<std::uint64_t> bytes) : bytes_(bytes) {}

  void Counts(MeshCounts counts) override {
    const std::uint64_t body =
        std::uint64_t{counts.vertices} * 12 + std::uint64_t{counts.faces} * 16;
    if (bytes_ && *bytes_ >= body) {
      vertices_.reserve(std::size_t{counts.vertices} * 3);
      faces_.reserve(std::size_t{counts.faces} * 3);
      colours_.reserve(std::size_t{counts.faces} * 3);
    }
  }
  void Vertex(const float (&xyz)[3]) override { vertices_.insert(vertices_.end(), xyz, xyz + 3); }
  void Face(const std::uint32_t (&index)[3], const unsigned char (&rgb)[3]) override {
    faces_.insert(faces_.end(), index, index + 3);
    colours_.insert(colours_.end(), rgb, rgb + 3);
  }

  // (vertices, faces, colours), which the package makes a Mesh.
  py::tuple Result() {
    const std::size_t v = vertices_.size() / 3;
    const std::size_t f = faces_.size() / 3;
    return py::make_tuple(ArrayOf(std::move(vertices_), v, 3), ArrayOf(std::move(faces_), f, 3),
                          ArrayOf(std::move(colours_), f, 3));
  }

 private:
  std::optional<std::uint64_t> bytes_;
  std::vector<double> vertices_;  // each float widened, exactly
  std::vector<std::uint32_t> faces_;
  std::vector<std::uint8_t> colours_;
};

py::tuple ReadMesh(const py::handle& path) {
  std::optional<MeshArrays> arrays;
  ReadFile(path, [&](std::FILE* file) {
    arrays.emplace(RemainingBytes(file));
    return VisitMesh(file, *arrays);
  });
  return arrays->Result();
}

py::array_t<double> ReadMeshPoints(const py::handle& path) {
  std::vector<double> coordinates;
  ReadFile(path, [&](std::FILE* file) {
    return VisitMeshPoints(file, [&](double x, double y, double z) {
      coordinates.push_back(x);
      coordinates.push_back(y);
      coordinates.push_back(z);
    });
  });
  const std::size_t n = coordinates.size() / 3;
  return ArrayOf(std::move(coordinates), n, 3);
}

}  // namespace

void AddMeshFunctions(py::module_& module) {
  module.def("read_mesh", &ReadMesh, py::arg("path"),
             "read_mesh(path) -> (vertices, faces, colours); see shapemeasure.read_mesh.");
  module.def("read_mesh_points", &ReadMeshPoints, py::arg("path"),
             "read_mesh_points(path) -> float64 array (n, 3); see shapemeasure.read_mesh_points.");
}

}  // namespace shapemeasure::python
