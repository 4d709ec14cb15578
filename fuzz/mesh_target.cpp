/*
 * Lists the same bytes with ListMesh and with the literal listing, each on its own fresh stream,
 * and requires the same success or failure, the same message and the same text.
 */
#include "fuzz_io.hpp"
#include "fuzz_targets.hpp"
#include "meshes/mesh_listing.hpp"
#include "reference/literal_mesh_listing.hpp"

namespace shapemeasure {

namespace {

struct Listing {
  bool ok;
  std::string message;
  std::string text;
};

template <class List>
Listing Run(List list, const std::uint8_t* data, std::size_t size) {
  InputStream input(data, size);
  OutputText output;
  const Status status = list(input.get(), output.get());
  Listing listing{status.ok(), status.ok() ? "" : status.failure().message(), ""};
  // Taken after a failure too, so that what was written before the fault is compared as well.
  listing.text = output.Close();
  return listing;
}

}  // namespace

void FuzzMeshListing(const std::uint8_t* data, std::size_t size) {
  const Listing listed = Run(ListMesh, data, size);
  const Listing literal = Run(literal::ListMesh, data, size);
  CheckFuzzProperty(listed.ok == literal.ok && listed.message == literal.message,
                    "the listing ends as the literal listing does");
  CheckFuzzProperty(listed.text == literal.text, "the listing is byte for byte the literal one");
}

}  // namespace shapemeasure
