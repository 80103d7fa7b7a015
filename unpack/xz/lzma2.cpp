/*
 * Unpacks a block's chunks one after another into a window whose `next` moves on with each. The
 * control byte chooses between a plain copy and the LZMA decoder, and says what is reset
 * beforehand. The decoder keeps its state between chunks, so they must pass through in stream
 * order.
 */
#include "unpack/xz/lzma2.h"

#include <string.h>

namespace {

// A chunk opens with a control byte. From `packed` on, each kind does what those before it do, and
// the low five bits are the top of the unpacked size.
enum control_byte : uint8_t {
  end_marker = 0x00,
  stored_in_new_dictionary = 0x01,
  stored = 0x02,
  packed = 0x80,
  packed_with_new_state = 0xa0,
  packed_with_new_properties = 0xc0,
  packed_in_new_dictionary = 0xe0,
};
constexpr uint8_t size_bits = 0x1f;

bool starts_dictionary(uint8_t control) {
  return control == stored_in_new_dictionary || control >= packed_in_new_dictionary;
}

xz_ret copy_stored_chunk(byte_reader& input, lzma_window& window) {
  // Sizes are stored less one: 0x0000 stands for 1 byte, 0xffff for 65536.
  const auto chunk = input.take(input.be16() + 1);
  if (!input.ok()) return XZ_DATA_ERROR;
  if (chunk.size() > window.room()) return XZ_BUF_ERROR;

  memcpy(window.next, chunk.data(), chunk.size());
  window.next += chunk.size();
  return XZ_OK;
}

xz_ret decode_packed_chunk(uint8_t control, lzma_decoder& lzma, byte_reader& input,
                           lzma_window& window) {
  // Control 0xe1 followed by 0x0000 gives 0x10000 + 1 = 65537 bytes.
  const size_t size = ((control & size_bits) << 16 | input.be16()) + 1;
  const size_t packed_size = input.be16() + 1;
  if (control >= packed_with_new_properties && !lzma.set_properties(input.byte())) {
    return XZ_DATA_ERROR;
  }
  if (control >= packed_with_new_state) lzma.reset();

  const auto chunk = input.take(packed_size);
  // Tested after the take, so that it counts only what follows the chunk.
  if (input.remaining() < lzma_decoder::most_bytes_per_symbol) return XZ_DATA_ERROR;
  if (size > window.room()) return XZ_BUF_ERROR;
  return lzma.decode_chunk(chunk, window, size) ? XZ_OK : XZ_DATA_ERROR;
}

}  // namespace

xz_ret decode_lzma2(lzma_decoder& lzma, byte_reader& input, lzma_window& window) {
  uint8_t control = input.byte();
  if (control != end_marker && !starts_dictionary(control)) return XZ_DATA_ERROR;

  for (bool has_properties = false; control != end_marker; control = input.byte()) {
    if (starts_dictionary(control)) {
      window.start = window.next;
      // Must come before the test below, as 0xe0 brings its own properties. After 0x01, chunks of
      // 0x80 or 0xa0 are refused until one from 0xc0 on has come.
      has_properties = false;
    }
    if (control >= packed_with_new_properties) has_properties = true;

    // Stands for controls 0x03 to 0x7f, and for packed chunks that lack properties.
    xz_ret result = XZ_DATA_ERROR;
    if (control <= stored) {
      result = copy_stored_chunk(input, window);
    } else if (control >= packed && has_properties) {
      result = decode_packed_chunk(control, lzma, input, window);
    }
    if (result != XZ_OK) return result;
  }
  return input.ok() ? XZ_OK : XZ_DATA_ERROR;
}
