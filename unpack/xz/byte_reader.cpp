#include "unpack/xz/byte_reader.h"

// Reads fields by cutting them off the front of rest_, with take as the one place that checks the
// length. The other reads build on it and look at ok_ before they touch the bytes.
std::span<const uint8_t> byte_reader::take(uint64_t size) {
  if (size > rest_.size()) {
    fail();
    return {};
  }
  const auto taken = rest_.first(size);
  rest_ = rest_.subspan(size);
  return taken;
}

uint8_t byte_reader::byte() {
  const auto field = take(sizeof(uint8_t));
  return ok_ ? field[0] : 0;
}

uint16_t byte_reader::be16() {
  const auto field = take(sizeof(uint16_t));
  return ok_ ? load_be16(field.data()) : 0;
}

uint32_t byte_reader::le32() {
  const auto field = take(sizeof(uint32_t));
  return ok_ ? load_le32(field.data()) : 0;
}

uint64_t byte_reader::integer() {
  constexpr uint8_t more_follows = 0x80;
  // Equals 128 to the power of 9, so the loop reads nine bytes at most.
  constexpr uint64_t weight_limit = uint64_t{1} << 63;

  uint64_t value = 0;
  for (uint64_t weight = 1; weight != weight_limit; weight *= more_follows) {
    const uint8_t next = byte();
    // A zero byte after the first adds nothing, so the form is not the shortest: 0x80 0x00 fails,
    // a lone 0x00 is 0. For a sound value, 0x88 0x27 gives 8 + 39 * 128 = 5000.
    if (next == 0 && weight != 1) break;
    value += next % more_follows * weight;
    if (next < more_follows) return value;
  }
  fail();
  return 0;
}

void byte_reader::expect_zeros(size_t count) {
  for (const uint8_t padding : take(count)) {
    if (padding != 0) fail();
  }
}

void byte_reader::fail() {
  ok_ = false;
  // Empty, but still pointing at the end of the input, so position() and since() keep working.
  rest_ = rest_.last(0);
}
