#pragma once

#include <span>

#include "support/bytes.h"

// Reads the fields of the xz container. A field that is malformed or reaches past the end reads as
// 0 and leaves the reader failed for good, so one test of `ok` can follow a row of reads.
class byte_reader {
 public:
  explicit byte_reader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  bool ok() const { return ok_; }
  size_t remaining() const { return rest_.size(); }
  const uint8_t* position() const { return rest_.data(); }

  // What has been read since position() was `start`.
  std::span<const uint8_t> since(const uint8_t* start) const { return {start, position()}; }

  std::span<const uint8_t> take(uint64_t size);
  uint8_t byte();
  uint16_t be16();
  uint32_t le32();

  // The format's variable-length integer: seven bits a byte, 63 at most, in its shortest form.
  uint64_t integer();

  void expect_zeros(size_t count);

 private:
  void fail();

  std::span<const uint8_t> rest_;
  bool ok_ = true;
};
