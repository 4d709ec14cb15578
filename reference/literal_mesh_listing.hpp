// The MESH listing in its literal form (see mesh_listing.hpp for the contract it shares).
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/error.hpp"
#include "meshes/mesh_listing.hpp"

namespace shapemeasure {

namespace literal {

Result<MeshCounts> ReadMeshHeader(std::FILE* input);
bool Normal4(std::FILE* input, std::uint32_t& destination);
Status ListMesh(std::FILE* input, std::FILE* output);

}  // namespace literal

}  // namespace shapemeasure
