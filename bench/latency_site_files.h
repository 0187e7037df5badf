// The files bench/latency_site serves at /files/I.bin, for the drivers that check what they saved.
#pragma once

#include <cstddef>
#include <string>

namespace tolvaren::bench {

// `kib` KiB of bytes that depend on the file's id: a file saved under another hit's name shows.
inline std::string latency_site_file(const std::string& id, int kib) {
  std::string body(static_cast<size_t>(kib) << 10, '\0');
  unsigned state = 2166136261u;
  for (char c : id) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
  for (char& c : body) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return body;
}

}  // namespace tolvaren::bench
