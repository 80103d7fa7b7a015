/*
 * Makes xz streams with liblzma and decodes them with both liblzma and our decoder, to find where
 * the two disagree. Our decoder supports only part of the format, so a stream that liblzma accepts
 * is also parsed for its check and filters, to tell a rightful refusal from a wrong one. `reseal`
 * serves tests that damage streams: it repairs the checksums, so that the damage reaches the code
 * behind them. Each decoding by ours starts with a fresh scratch heap, a global that only one
 * decoder can use at a time.
 */
#include "tests/rigs/xz_streams.h"

#include <sys/mman.h>

#include "support/bytes.h"
#include "unpack/scratch_heap.h"
#include "unpack/xz/crc32.h"

namespace {

constexpr size_t header_size = LZMA_STREAM_HEADER_SIZE;  // the footer's too

void check(lzma_ret result, lzma_ret expected = LZMA_OK) {
  if (result != expected) throw std::runtime_error("liblzma gave " + std::to_string(result));
}

bool block_is_within_limits(const uint8_t* header, lzma_check kind) {
  lzma_filter filters[LZMA_FILTERS_MAX + 1];
  lzma_block block{};
  // The header's first byte gives its size, and liblzma wants that size, the check and the filter
  // array filled in before it decodes the rest.
  block.header_size = lzma_block_header_size_decode(*header);
  block.check = kind;
  block.filters = filters;
  check(lzma_block_header_decode(&block, nullptr, header));
  // Within limits are LZMA2 alone or ARM followed by LZMA2. Looking at index 1 is sound after an
  // ARM filter, since the list ends with a terminator entry.
  const bool within = filters[filters[0].id == LZMA_FILTER_ARM ? 1 : 0].id == LZMA_FILTER_LZMA2;
  // Decoding the header allocated the options of each filter.
  lzma_filters_free(filters, nullptr);
  return within;
}

// `stream` is exactly one sound stream.
bool is_within_limits(std::span<const uint8_t> stream) {
  lzma_stream_flags flags;
  check(lzma_stream_footer_decode(&flags, stream.last(header_size).data()));
  bool within = flags.check == LZMA_CHECK_NONE || flags.check == LZMA_CHECK_CRC32;

  lzma_index* index = nullptr;
  uint64_t memory_limit = UINT64_MAX;
  // The index lies right before the footer, which records its size: in a stream of 100 bytes with
  // an index of 8 it starts at 100 - 12 - 8 = 80.
  size_t position = stream.size() - header_size - flags.backward_size;
  check(lzma_index_buffer_decode(&index, &memory_limit, nullptr, stream.data(), &position,
                                 stream.size()));
  lzma_index_iter blocks;
  lzma_index_iter_init(&blocks, index);
  // The iterator returns false when it has found a block and true at the end. The first block
  // outside the limits ends the search.
  while (within && lzma_index_iter_next(&blocks, LZMA_INDEX_ITER_BLOCK) == 0) {
    within = block_is_within_limits(&stream[blocks.block.compressed_file_offset], flags.check);
  }
  lzma_index_end(index, nullptr);
  return within;
}

// liblzma allocates the dictionary that a header names, up to 4 GiB, and touches little of it. The
// sanitizer's heap would take long over that, so dictionaries share one mapping.
void* dictionary_space() {
  // 8 GiB exceeds the largest dictionary, and without reservation only touched pages cost memory.
  // Two large blocks in use at once would overlap here.
  static void* const space = mmap(nullptr, size_t{1} << 33, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return space;
}

// The ignored argument is an element count, which liblzma sets to 1. Freeing the shared mapping
// does nothing, so it stays for the next stream.
const lzma_allocator allocator = {
    [](void*, size_t, size_t size) { return size > 64 * KiB ? dictionary_space() : malloc(size); },
    [](void*, void* block) { free(block == dictionary_space() ? nullptr : block); }, nullptr};

}  // namespace

bytes encode_xz(const bytes& data, const xz_settings& settings) {
  lzma_options_lzma lzma2;
  lzma_lzma_preset(&lzma2, LZMA_PRESET_DEFAULT);
  lzma2.lc = settings.lc;
  lzma2.lp = settings.lp;
  lzma2.pb = settings.pb;
  lzma2.dict_size = settings.dictionary_size;
  lzma_options_bcj arm{settings.arm_filter_start.value_or(0)};
  const lzma_filter chain[] = {
      {LZMA_FILTER_ARM, &arm}, {LZMA_FILTER_LZMA2, &lzma2}, {LZMA_VLI_UNKNOWN, nullptr}};

  lzma_mt in_blocks{};
  in_blocks.threads = 1;
  in_blocks.block_size = settings.block_size;
  // Starting at the second entry leaves the ARM filter out; the terminator serves both chains.
  in_blocks.filters = settings.arm_filter_start ? &chain[0] : &chain[1];
  in_blocks.check = settings.check;

  lzma_stream encoder{};
  // Only the multithreaded encoder splits its input into blocks, so it is used even with one
  // thread.
  check(settings.block_size != 0
            ? lzma_stream_encoder_mt(&encoder, &in_blocks)
            : lzma_stream_encoder(&encoder, in_blocks.filters, settings.check));
  // A single call must finish the stream, so the output needs room for data that does not shrink
  // and for the headers of small blocks. Otherwise the check for LZMA_STREAM_END throws.
  bytes stream(2 * data.size() + 4 * KiB);
  encoder.next_in = data.data();
  encoder.avail_in = data.size();
  encoder.next_out = stream.data();
  encoder.avail_out = stream.size();
  check(lzma_code(&encoder, LZMA_FINISH), LZMA_STREAM_END);
  stream.resize(encoder.total_out);
  lzma_end(&encoder);
  return stream;
}

void reset_scratch_heap(size_t size) {
  static bytes heap;
  // The old heap is released, not reused, so pointers into it become invalid. The filling keeps
  // code from relying on zeroed memory.
  heap = bytes(size, 0xd7);
  scratch_heap_start = reinterpret_cast<uintptr_t>(heap.data());
  scratch_heap_end = scratch_heap_start + size;
  scratch_heap_next = 0;
  scratch_alloc_count = 0;
}

xz_outcome decode_xz(const bytes& stream, size_t output_size) {
  // The copy drops spare capacity, such as `encode_xz` leaves when it shrinks its buffer, in which
  // an overrun could go unnoticed.
  const bytes input(stream.begin(), stream.end());
  bytes output(output_size);
  xz_buf buffers{input.data(), 0, input.size(), output.data(), 0, output.size()};

  reset_scratch_heap(64 * KiB);
  xz_crc32_init();
  // In this mode the output buffer serves as the dictionary, so its size limit of 0 has no effect.
  xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
  const xz_ret result = xz_dec_run(decoder, &buffers);
  xz_dec_end(decoder);
  output.resize(buffers.out_pos);
  return {result, output, buffers.in_pos};
}

std::string disagreement_with_liblzma(const bytes& stream, size_t output_size) {
  const xz_outcome ours = decode_xz(stream, output_size);

  bytes output(output_size);
  uint64_t memory_limit = UINT64_MAX;
  size_t consumed = 0;
  size_t produced = 0;
  const lzma_ret theirs =
      lzma_stream_buffer_decode(&memory_limit, 0, &allocator, stream.data(), &consumed,
                                stream.size(), output.data(), &produced, output.size());
  output.resize(produced);

  // Only the fact of refusal is compared, not the reason. This comes before the limits are
  // checked, because parsing an unsound stream there would throw.
  if (theirs != LZMA_OK) return ours.result == XZ_STREAM_END ? "only liblzma refuses it" : "";
  // Bytes after the stream are cut off, since the footer is looked for at the very end.
  if (!is_within_limits(std::span(stream).first(consumed))) {
    return ours.result == XZ_OPTIONS_ERROR ? "" : "we do not call it unsupported";
  }
  if (ours.result != XZ_STREAM_END) return "only we refuse it: " + std::to_string(ours.result);
  return ours.output == output && ours.consumed == consumed ? "" : "the results differ";
}

void reseal(std::span<uint8_t> stream) {
  const auto seal = [&](size_t start, size_t size, size_t place) {
    // Damaged size fields can point anywhere. A start that wrapped below zero is huge and fails
    // the first test, which also keeps the subtraction in the second from wrapping.
    if (start > stream.size() || size > stream.size() - start || place + 4 > stream.size()) return;
    const uint32_t crc = lzma_crc32(stream.data() + start, size, 0);
    for (size_t i = 0; i < 4; ++i) stream[place + i] = crc >> 8 * i;
  };
  if (stream.size() < 2 * header_size) return;

  seal(6, 2, 8);
  // The byte holds a quarter of the header's size, less one, so four times it is the size without
  // the CRC: 2 means 8 bytes from 12 on, with the CRC at 20. Zero marks the index, so there is no
  // block.
  const size_t block_header_size = stream[header_size] * size_t{4};
  if (block_header_size != 0) seal(header_size, block_header_size, header_size + block_header_size);

  const size_t footer = stream.size() - header_size;
  // The footer stores the index size in the same way: 1 means 4 bytes to cover, followed by their
  // CRC just before the footer.
  const size_t index_size = load_le32(&stream[footer + 4]) * size_t{4};
  seal(footer - 4 - index_size, index_size, footer - 4);
  // Covers the stored index size and the stream flags, but not the magic bytes at the end.
  seal(footer + 4, 6, footer);
}
