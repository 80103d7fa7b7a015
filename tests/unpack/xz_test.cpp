#include <gmock/gmock.h>

#include "support/bytes.h"
#include "tests/rigs/xz_streams.h"
#include "unpack/scratch_heap.h"
#include "unpack/unpack_xz_buffer.h"

namespace {

// Tests the xz decoder on sound, damaged and cut streams, then the wrapper that turns its verdicts
// into messages. Sound data is encoded and has to come back unchanged; for damaged streams and the
// xz-utils files the decoder has to agree with liblzma. The last test sets up the scratch heap
// itself and checks the message, the return value and that all blocks were released.
void expect_round_trip(const bytes& data, const xz_settings& settings) {
  const bytes stream = encode_xz(data, settings);
  // The bytes after the stream must be left alone, which the check of `consumed` confirms.
  const xz_outcome outcome = decode_xz(stream + bytes_of("more"), data.size());
  EXPECT_EQ(outcome.result, XZ_STREAM_END);
  // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of data.
  EXPECT_TRUE(outcome.output == data);
  EXPECT_EQ(outcome.consumed, stream.size());
}

TEST(xz, agrees_with_liblzma_on_the_test_streams_of_xz_utils) {
  std::map<xz_ret, int> results;
  for (const auto& file : std::filesystem::directory_iterator(
           "/usr/share/gocode/src/github.com/xi2/xz/testdata/xz-utils")) {
    if (file.path().extension() != ".xz") continue;
    const bytes stream = read_file(file);
    EXPECT_EQ(disagreement_with_liblzma(stream, 1 * MiB), "") << file.path();
    ++results[decode_xz(stream, 1 * MiB).result];
  }
  // The loop above would also pass on a directory without .xz files. Requiring each of these
  // verdicts at least once shows that the files really exercised the decoder.
  for (const xz_ret kind : {XZ_STREAM_END, XZ_FORMAT_ERROR, XZ_OPTIONS_ERROR, XZ_DATA_ERROR}) {
    EXPECT_GT(results[kind], 0) << kind;
  }
}

TEST(xz, decodes_every_choice_of_lc_lp_and_pb) {
  // Makes three blocks of 10'003, 10'003 and 9'995 bytes.
  const bytes data = sample_data(30'001);
  for (uint32_t lc = 0; lc <= 4; ++lc) {
    // LZMA2 allows lc + lp to be 4 at most, which leaves 15 pairs, each tried with five values of
    // pb.
    for (uint32_t lp = 0; lc + lp <= 4; ++lp) {
      for (uint32_t pb = 0; pb <= 4; ++pb) {
        SCOPED_TRACE(testing::Message() << lc << ' ' << lp << ' ' << pb);
        // With blocks of odd size, address and position differ in their low bits.
        expect_round_trip(data, {.lc = lc, .lp = lp, .pb = pb, .block_size = 10'003});
      }
    }
  }
}

TEST(xz, decodes_every_shape_of_stream) {
  const bytes mixed = sample_data(3 * MiB) + noise(200 * KiB) + sample_data(100 * KiB, 2);
  // A stored chunk holds at most 64 KiB, so 150 KiB of noise needs three. Blocks of 501 bytes cut
  // 99'999 bytes into 200, a count that no longer fits in one byte of the format's integers. The
  // filter that starts at 0xfffff000 passes address 0 after 4096 bytes.
  const std::tuple<const char*, bytes, xz_settings> cases[] = {
      {"empty", {}, {}},
      {"one byte", {0xeb}, {}},
      {"stored chunks only", noise(150 * KiB), {}},
      {"stored, then packed", noise(70 * KiB) + sample_data(70 * KiB), {}},
      {"many chunks of both kinds", mixed, {}},
      {"the longest matches", bytes(5 * MiB), {}},
      {"the least dictionary", sample_data(100 * KiB), {.dictionary_size = 4 * KiB}},
      {"no check", sample_data(999), {.check = LZMA_CHECK_NONE}},
      {"no filter", sample_data(999), {.arm_filter_start = std::nullopt}},
      {"a filter that wraps", sample_data(9999), {.arm_filter_start = 0xfffff000}},
      {"more than 127 blocks", sample_data(99'999), {.block_size = 501}},
  };
  for (const auto& [name, data, settings] : cases) {
    SCOPED_TRACE(name);
    expect_round_trip(data, settings);
  }
}

TEST(xz, agrees_with_liblzma_on_every_flipped_bit_and_every_cut) {
  const bytes data = sample_data(700);
  for (const xz_settings& settings :
       {xz_settings{}, xz_settings{.check = LZMA_CHECK_NONE, .block_size = 400}}) {
    const bytes stream = encode_xz(data, settings);
    for (size_t bit = 0; bit < 8 * stream.size(); ++bit) {
      bytes damaged = stream;
      damaged[bit / 8] ^= 1 << bit % 8;
      ASSERT_EQ(disagreement_with_liblzma(damaged, data.size()), "") << "bit " << bit;
      // Without new checksums nearly all the damage would stop at a CRC and not reach the code
      // behind it.
      reseal(damaged);
      ASSERT_EQ(disagreement_with_liblzma(damaged, data.size()), "") << "resealed, bit " << bit;
    }
    // Goes from the empty input to the stream without its last byte; the whole stream is left out.
    for (auto end = stream.begin(); end != stream.end(); ++end) {
      ASSERT_EQ(decode_xz({stream.begin(), end}, data.size()).result, XZ_DATA_ERROR);
    }
  }
}

TEST(xz, refuses_a_match_from_beyond_the_declared_dictionary) {
  // The stream header takes 12 bytes. The block header's size and flags, the ARM filter's id and
  // zero property count, and the LZMA2 filter's id and property count take six more.
  constexpr size_t dictionary_property = 18;
  for (const auto& [distance, result] : {std::pair{4096, XZ_STREAM_END}, {4097, XZ_DATA_ERROR}}) {
    // The second noise starts `distance` bytes after the first, so a match between them reaches
    // back exactly that far: 4096 just fits into 4 KiB, 4097 does not.
    const bytes data = noise(99) + bytes(distance - 99) + noise(99);
    bytes stream = encode_xz(data);
    stream[dictionary_property] = 0;  // 4 KiB
    // The changed property is covered by the header's CRC32, which would otherwise refuse both
    // streams.
    reseal(stream);
    EXPECT_EQ(decode_xz(stream, data.size()).result, result);
  }
}

TEST(unpack_xz_buffer, names_each_failure_and_leaves_the_heap_empty) {
  const bytes data = sample_data(5000);
  const bytes stream = encode_xz(data);
  const struct {
    bytes input;
    size_t output_size;
    size_t heap_size;
    const char* message;
  } cases[] = {
      {stream, 5000, 64 * KiB, ""},
      {stream, 5001, 64 * KiB, ""},
      {stream, 4999, 64 * KiB, "XZ-compressed data is corrupt"},
      {encode_xz(noise(5000)), 4999, 64 * KiB, "XZ-compressed data is corrupt"},
      {{stream.begin(), stream.end() - 1}, 5000, 64 * KiB, "XZ-compressed data is corrupt"},
      {stream, 5000, 16 * KiB, "XZ decompressor ran out of memory"},
      {data, 5000, 64 * KiB, "Input is not in the XZ format (wrong magic bytes)"},
      {encode_xz(data, {.check = LZMA_CHECK_CRC64}), 5000, 64 * KiB,
       "Input was encoded with settings that are not supported by this XZ decoder"},
  };
  // Static, so that the lambda needs no capture and can convert to a plain function pointer.
  static std::string reported;
  for (const auto& [input, output_size, heap_size, message] : cases) {
    reported.clear();
    reset_scratch_heap(heap_size);
    bytes output(output_size);
    const int result = unpack_xz_buffer(input, output, [](const char* text) { reported += text; });
    EXPECT_EQ(reported, message);
    EXPECT_EQ(result, reported.empty() ? 0 : -1);
    // Holds for the failures too: a block left behind would keep the heap from starting over.
    EXPECT_EQ(scratch_alloc_count, 0);
  }
}

}  // namespace
