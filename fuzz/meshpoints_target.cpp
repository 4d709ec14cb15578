#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "core/byte_order.hpp"
#include "core/c_file.hpp"
#include "fuzz_io.hpp"
#include "fuzz_targets.hpp"
#include "meshes/mesh_points.hpp"

namespace shapemeasure {

namespace {

struct Outcome {
  std::string message;  // empty when the mesh was read
  std::string text;
};

Outcome Run(std::FILE* input) {
  OutputText output;
  const Status status = PrintMeshPoints(input, output.get());
  Outcome outcome{status.ok() ? "" : status.failure().message(), ""};
  outcome.text = output.Close();
  return outcome;
}

// One of the reading's failures: a bad vertex, or the format's and the PLY header's faults, which
// fault.hpp keeps together from kUnknownMeshFormat to kHeaderNoVertexElement.
bool IsMessage(std::string_view message) {
  if (message == Failure(Fault::kBadVertex).message()) return true;
  for (auto i = static_cast<std::size_t>(Fault::kUnknownMeshFormat);
       i <= static_cast<std::size_t>(Fault::kHeaderNoVertexElement); ++i)
    if (message == Failure(static_cast<Fault>(i)).message()) return true;
  return false;
}

// Whether the text is point lines of three numbers, each the shortest form of its double.
bool ArePointLines(std::string_view text) {
  while (!text.empty()) {
    for (const char end : {'\t', '\t', '\n'}) {
      const std::size_t length = text.find(end);
      if (length == std::string_view::npos || length == 0) return false;
      double value;
      const auto read = std::from_chars(text.data(), text.data() + length, value);
      if (read.ec != std::errc{} || read.ptr != text.data() + length) {
        // from_chars reads "nan" but not the "-nan" that to_chars writes for a negative NaN.
        if (text.substr(0, length) != "-nan") return false;
      } else {
        char shortest[32];
        const auto written = std::to_chars(shortest, shortest + sizeof shortest, value);
        if (std::string_view(shortest, static_cast<std::size_t>(written.ptr - shortest)) !=
            text.substr(0, length))
          return false;
      }
      text.remove_prefix(length + 1);
    }
  }
  return true;
}

}  // namespace

void FuzzMeshPoints(const std::uint8_t* data, std::size_t size) {
  // Once as a stream of unknown size, once as a regular file, whose size is known.
  InputStream stream(data, size);
  const Outcome streamed = Run(stream.get());
  static InputFile file;
  const UniqueFile opened(std::fopen(file.Write(data, size).c_str(), "rb"));
  CheckFuzzProperty(opened != nullptr, "the input file can be opened");
  const Outcome named = Run(opened.get());

  for (const Outcome* outcome : {&streamed, &named}) {
    CheckFuzzProperty(outcome->message.empty() || IsMessage(outcome->message),
                      "a failure is one of meshpoints' messages");
    CheckFuzzProperty(ArePointLines(outcome->text),
                      "the output is lines of three shortest-form numbers");
  }
  // Only the size can tell the two apart, where it is 84 + 50 · count (a file is then binary STL)
  // or where a control byte makes a stream binary STL and the file's size says otherwise.
  bool sizeDecides = size >= 84;
  if (sizeDecides) {
    const std::uint64_t count = Little32(data + 80);
    sizeDecides = size == 84 + 50 * count || std::any_of(data, data + 84, IsControl);
  }
  CheckFuzzProperty(
      sizeDecides || (streamed.message == named.message && streamed.text == named.text),
      "a stream and a file of the same bytes give the same outcome");
}

}  // namespace shapemeasure
