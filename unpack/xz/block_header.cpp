#include "unpack/xz/block_header.h"

#include "unpack/xz/arm_filter.h"
#include "unpack/xz/crc32.h"

namespace {

// Checks the header of one block and reads it into a block_header. The size byte and the CRC32
// come first, then the fields in their stored order: flags, optional sizes, optional ARM filter,
// LZMA2 filter, padding. Damage gives XZ_DATA_ERROR, and a header that asks for something
// unsupported gives XZ_OPTIONS_ERROR.
enum block_flag : uint8_t {
  has_two_filters = 0x01,
  has_packed_size = 0x40,
  has_unpacked_size = 0x80,
};

enum filter_id : uint8_t { arm_filter_id = 0x07, lzma2_filter_id = 0x21 };

xz_ret read_filter(byte_reader& fields, filter_id wanted, std::span<const uint8_t>& properties) {
  const uint64_t id = fields.integer();
  properties = fields.take(fields.integer());
  // Has to come before the id is judged, since a failed read gives 0 and would pass for an
  // unsupported filter.
  if (!fields.ok()) return XZ_DATA_ERROR;
  return id == wanted ? XZ_OK : XZ_OPTIONS_ERROR;
}

xz_ret read_arm_filter(byte_reader& fields, block_header& header) {
  std::span<const uint8_t> properties;
  if (auto result = read_filter(fields, arm_filter_id, properties); result != XZ_OK) return result;
  // The start address is either left out, which means 0, or takes four bytes.
  if (!properties.empty() && properties.size() != sizeof(uint32_t)) return XZ_OPTIONS_ERROR;

  const uint32_t start = properties.empty() ? 0 : load_le32(properties.data());
  header.arm_filter_start = start;
  return start % arm_instruction_size == 0 ? XZ_OK : XZ_OPTIONS_ERROR;
}

// The one property counts the dictionary's size in steps of 4 KiB, 6 KiB, 8 KiB, 12 KiB, ...
xz_ret read_lzma2_filter(byte_reader& fields, block_header& header) {
  constexpr uint8_t last_step = 40;

  std::span<const uint8_t> properties;
  if (auto result = read_filter(fields, lzma2_filter_id, properties); result != XZ_OK) {
    return result;
  }
  if (properties.size() != 1 || properties[0] > last_step) return XZ_OPTIONS_ERROR;

  const uint8_t step = properties[0];
  // Step 3 gives 6 KiB << 1 = 12 KiB and step 39 gives 3 GiB. Step 40 would be 4 GiB, one more
  // than 32 bits hold, so it becomes UINT32_MAX.
  header.dictionary_size = step == last_step ? UINT32_MAX : (step % 2 ? 6 : 4) * KiB << step / 2;
  return XZ_OK;
}

}  // namespace

xz_ret read_block_header(byte_reader& input, block_header& header) {
  // The first byte counts the words ahead of the CRC32, itself included: 2 means 8 bytes and then
  // the checksum.
  const auto checked = input.take(uint64_t{*input.position()} * xz_alignment);
  // ok() has to be tested as well: on a short input both sides are 0, the failed read and the CRC
  // of no bytes.
  if (input.le32() != xz_crc32(checked) || !input.ok()) return XZ_DATA_ERROR;

  byte_reader fields(checked.subspan(1));
  const uint8_t flags = fields.byte();
  if (flags & ~(has_two_filters | has_packed_size | has_unpacked_size)) return XZ_OPTIONS_ERROR;

  // Without its flag a size stays unset, which differs from a size of 0.
  if (flags & has_packed_size) header.packed_size = fields.integer();
  if (flags & has_unpacked_size) header.unpacked_size = fields.integer();
  if (flags & has_two_filters) {
    if (auto result = read_arm_filter(fields, header); result != XZ_OK) return result;
  }
  if (auto result = read_lzma2_filter(fields, header); result != XZ_OK) return result;

  // Anything but padding would be a field of some later version of the format.
  fields.expect_zeros(fields.remaining());
  return fields.ok() ? XZ_OK : XZ_OPTIONS_ERROR;
}
