// The Bytes primitives.
#include <algorithm>
#include <string>

#include "text/text.h"

namespace tolvaren {

int32_t bytes_length(const Bytes& bytes) { return bytes.length(); }

Bytes bytes_left(const Bytes& bytes, int32_t n) {
  // A zero or negative count gives empty bytes; substr clamps a count past the end to the whole
  // data.
  if (n <= 0) return Bytes();
  return Bytes(bytes.data().substr(0, static_cast<size_t>(n)));
}

Bytes blank_bytes(int32_t n) {
  if (n <= 0) return Bytes();
  return Bytes(std::string(static_cast<size_t>(n), '\0'));
}

Bytes concat_bytes(std::initializer_list<std::string_view> parts) {
  // Summing the part sizes first lets one reserve hold the result, so appending never reallocates.
  size_t total = 0;
  for (std::string_view part : parts) total += part.size();
  std::string out;
  out.reserve(total);
  for (std::string_view part : parts) out.append(part);
  return Bytes(std::move(out));
}

}  // namespace tolvaren
