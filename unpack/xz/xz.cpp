// The container: a stream header, the blocks, their index and a footer.
#include "unpack/xz/xz.h"

#include <algorithm>
#include <new>

#include "unpack/scratch_heap.h"
#include "unpack/xz/arm_filter.h"
#include "unpack/xz/block_header.h"
#include "unpack/xz/crc32.h"
#include "unpack/xz/lzma2.h"

// Lives on the scratch heap because of its size: the literal models alone take 16 * 768 * 2 =
// 24576 bytes.
struct xz_dec {
  lzma_decoder lzma;
};

namespace {

constexpr uint8_t header_magic[] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
constexpr uint8_t footer_magic[] = {'Y', 'Z'};
constexpr uint8_t index_marker = 0x00;  // where another block's header would begin

enum stream_flags : uint16_t { check_none = 0x0000, check_crc32 = 0x0001 };

// A list of block sizes in constant memory: enough to tell whether the index lists the blocks seen.
class block_list_digest {
 public:
  void add(uint64_t unpadded_size, uint64_t unpacked_size) {
    const uint64_t sizes[] = {unpadded_size, unpacked_size};
    // The CRC runs on from pair to pair, so it depends on the order of the blocks, which the
    // totals do not.
    crc_ = xz_crc32({reinterpret_cast<const uint8_t*>(sizes), sizeof sizes}, crc_);
    unpadded_total_ += unpadded_size;
    unpacked_total_ += unpacked_size;
    ++count_;
  }

  size_t count() const { return count_; }
  bool operator==(const block_list_digest&) const = default;

 private:
  uint64_t unpadded_total_ = 0;
  uint64_t unpacked_total_ = 0;
  size_t count_ = 0;
  uint32_t crc_ = 0;
};

class stream_decoder {
 public:
  stream_decoder(lzma_decoder& lzma, const xz_buf& buffers)
      : lzma_(lzma),
        input_({buffers.in + buffers.in_pos, buffers.in + buffers.in_size}),
        output_(buffers.out + buffers.out_pos, buffers.out + buffers.out_size) {}

  size_t input_left() const { return input_.remaining(); }
  size_t output_left() const { return output_.size(); }

  xz_ret decode() {
    if (auto result = read_header(); result != XZ_OK) return result;
    // The marker is only looked at here; read_index consumes it, since the index's CRC covers it
    // too. A stream may have no blocks at all.
    while (input_.remaining() != 0 && *input_.position() != index_marker) {
      if (auto result = decode_block(); result != XZ_OK) return result;
    }
    const uint8_t* const index = input_.position();
    // The size is taken after read_index has run, and so includes the index's padding and CRC.
    return read_index() && read_footer(input_.since(index).size()) ? XZ_STREAM_END : XZ_DATA_ERROR;
  }

 private:
  xz_ret read_header() {
    if (!read_magic(header_magic)) return input_.ok() ? XZ_FORMAT_ERROR : XZ_DATA_ERROR;

    const uint8_t* const start = input_.position();
    flags_ = input_.be16();
    // Checked before the flags are judged, so that damaged flags count as a data error and not as
    // an unsupported option.
    if (!read_crc_of(input_.since(start))) return XZ_DATA_ERROR;
    return flags_ == check_none || flags_ == check_crc32 ? XZ_OK : XZ_OPTIONS_ERROR;
  }

  xz_ret decode_block() {
    const uint8_t* const start = input_.position();
    block_header header;
    if (auto result = read_block_header(input_, header); result != XZ_OK) return result;

    const uint8_t* const chunks = input_.position();
    // Each block may fill all the output that is left. decode_lzma2 advances `next`, which then
    // marks the end of the block's data.
    lzma_window window{output_.data(), output_.data(), output_.data() + output_.size(),
                       header.dictionary_size};
    if (auto result = decode_lzma2(lzma_, input_, window); result != XZ_OK) return result;

    const std::span<uint8_t> data(output_.data(), window.next);
    output_ = output_.subspan(data.size());
    if (!agrees(header.packed_size, input_.since(chunks).size()) ||
        !agrees(header.unpacked_size, data.size())) {
      return XZ_DATA_ERROR;
    }
    // Only now: until the block's last match, the dictionary had to hold the filtered bytes.
    if (header.arm_filter_start) undo_arm_filter(data, *header.arm_filter_start);

    const bool has_check = flags_ == check_crc32;
    // The recorded size includes the check but not the padding that comes before it. A header of
    // 12 bytes and chunks of 101 with a CRC32 count as 117, though 3 bytes of padding follow the
    // chunks.
    blocks_.add(input_.since(start).size() + (has_check ? sizeof(uint32_t) : 0), data.size());
    read_padding(start);
    // Without a check, `ok` alone reports bad padding. The CRC is of the data after the ARM filter
    // has been undone.
    return input_.ok() && (!has_check || read_crc_of(data)) ? XZ_OK : XZ_DATA_ERROR;
  }

  bool read_index() {
    const uint8_t* const start = input_.position();
    // Comparing the counts first bounds the loop below by the number of blocks really decoded.
    if (input_.byte() != index_marker || input_.integer() != blocks_.count()) return false;

    block_list_digest listed;
    while (listed.count() < blocks_.count()) {
      // Read in a statement of its own because C++ leaves the order in which arguments are
      // evaluated open.
      const uint64_t unpadded_size = input_.integer();
      listed.add(unpadded_size, input_.integer());
    }
    read_padding(start);
    return read_crc_of(input_.since(start)) && listed == blocks_;
  }

  bool read_footer(size_t index_size) {
    // The CRC precedes the six bytes it covers, so it is kept until the size and flags have been
    // read.
    const uint32_t crc = input_.le32();
    const uint8_t* const start = input_.position();
    // The index size is stored in words of four bytes, less one: an index of 8 bytes gives 8 / 4 -
    // 1 = 1. The operands must stay in this order, as each reads on from the one before.
    return input_.le32() == index_size / xz_alignment - 1 && input_.be16() == flags_ &&
           xz_crc32(input_.since(start)) == crc && read_magic(footer_magic);
  }

  bool read_magic(std::span<const uint8_t> magic) {
    const auto found = input_.take(magic.size());
    // Given both ends, std::equal also compares the lengths, so a span of another length never
    // matches.
    return std::equal(found.begin(), found.end(), magic.begin(), magic.end());
  }

  bool read_crc_of(std::span<const uint8_t> bytes) {
    return input_.le32() == xz_crc32(bytes) && input_.ok();
  }

  void read_padding(const uint8_t* part_start) {
    // Padding is measured from the start of the part: 7 bytes need one zero, 8 need none.
    const size_t size = input_.since(part_start).size();
    input_.expect_zeros(round_up(size, xz_alignment) - size);
  }

  static bool agrees(std::optional<uint64_t> declared, size_t found) {
    // A size the header leaves out takes the found value and so agrees.
    return declared.value_or(found) == found;
  }

  lzma_decoder& lzma_;
  byte_reader input_;
  std::span<uint8_t> output_;
  uint16_t flags_ = check_none;
  block_list_digest blocks_;
};

}  // namespace

xz_dec* xz_dec_init(xz_mode /*mode*/, uint32_t /*dictionary_limit*/) {
  void* const block = scratch_alloc(sizeof(xz_dec));
  // The LZMA state is left uninitialised here. decode_lzma2 lets no packed chunk through before
  // one that sets the properties and resets the model.
  return block == nullptr ? nullptr : new (block) xz_dec;
}

xz_ret xz_dec_run(xz_dec* decoder, xz_buf* buffers) {
  stream_decoder stream(decoder->lzma, *buffers);
  const xz_ret result = stream.decode();
  if (result == XZ_STREAM_END) {
    // With 100 bytes of input and 20 left over, the position becomes 80, where whatever follows
    // the stream begins. After a failure the positions stand, but the output may already have been
    // written to.
    buffers->in_pos = buffers->in_size - stream.input_left();
    buffers->out_pos = buffers->out_size - stream.output_left();
  }
  return result;
}

// The decoder owns nothing beyond its own block, so there is nothing else to release.
void xz_dec_end(xz_dec* decoder) { scratch_release(decoder); }
