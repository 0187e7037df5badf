// The fast path is the loop over whole words in update(); a piece's ragged start and end go
// through pending_.
#include "download/stream_check.h"

#include <cstring>

namespace tolvaren {

namespace {

constexpr uint64_t kPrime = 0x100000001B3ULL;  // odd: multiplying by it loses no bit

uint64_t load_word(const unsigned char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

void StreamCheck::add_word(uint64_t word) {
  uint64_t& lane = lanes_[words_ & 3];
  lane = (lane ^ word) * kPrime;
  ++words_;
}

void StreamCheck::update(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t size = bytes.size();
  while (pending_bytes_ > 0 && size > 0) {
    pending_[pending_bytes_++] = *data++;
    --size;
    if (pending_bytes_ == pending_.size()) {
      add_word(load_word(pending_.data()));
      pending_bytes_ = 0;
    }
  }
  if (pending_bytes_ > 0) return;  // the piece ended inside the pending word
  // Four words a round, one to each lane, while the lanes are in step.
  while ((words_ & 3) != 0 && size >= 8) {
    add_word(load_word(data));
    data += 8;
    size -= 8;
  }
  uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  size_t rounds = size / 32;
  for (size_t i = 0; i < rounds; ++i, data += 32) {
    a = (a ^ load_word(data)) * kPrime;
    b = (b ^ load_word(data + 8)) * kPrime;
    c = (c ^ load_word(data + 16)) * kPrime;
    d = (d ^ load_word(data + 24)) * kPrime;
  }
  lanes_ = {a, b, c, d};
  words_ += rounds * 4;
  size -= rounds * 32;
  while (size >= 8) {
    add_word(load_word(data));
    data += 8;
    size -= 8;
  }
  std::memcpy(pending_.data(), data, size);
  pending_bytes_ = size;
}

uint64_t StreamCheck::value() const {
  uint64_t word = 0;
  std::memcpy(&word, pending_.data(), pending_bytes_);
  uint64_t result = (words_ * 8 + pending_bytes_) * kPrime;
  for (const uint64_t lane : lanes_) result = (result ^ lane) * kPrime;
  return (result ^ word) * kPrime;
}

}  // namespace tolvaren
