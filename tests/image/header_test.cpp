/*
 * Packs a kernel of known size and compares the image's header words, tables and the start of its
 * compressed stream with literal values, or with values worked out from symbols and the file's
 * size.
 */
#include <gmock/gmock.h>

#include "tests/rigs/board.h"

namespace {

TEST(header, tells_a_boot_loader_and_a_pe_loader_what_they_look_for) {
  const packed_image image(marked_kernel(100'001), "SIZE_TABLE_BYTES=0x5b8cc");
  const uint32_t file_size = image.contents.size();
  const uint32_t data = file_size - 0x200;
  const uint32_t end = round_up(image.offset_of("start_up_stack_top") + 0x10000, 0x1000);
  const uint32_t size_word = image.offset_of("payload_size_word");
  const uint32_t table = image.word_at(0x38);
  // Compares consecutive little-endian words, moving `offset` on by 4, so six words from 0x08
  // reach up to 0x20, where the next group starts.
  const auto at = [&](uint32_t offset, const std::vector<uint32_t>& words) {
    for (const uint32_t word : words) {
      EXPECT_EQ(hex(image.word_at(offset)), hex(word)) << "at " << hex(offset);
      offset += 4;
    }
  };

  at(0x00, {0xe2255a4d, 0xe2255a4d});
  at(0x08, std::vector<uint32_t>(6, 0xe1a00000));
  at(0x20, {0xea0003f6, 0x016f2818, 0, file_size, 0x04030201, 0x45454545, table, 0x40});
  at(0x40, {0x4550, 0x000201c2, 0, 0, 0, 0x03060090});
  at(0x58, {0x1402010b, data - 0x1000, end - data, 0, image.offset_of("uefi_application_entry")});
  at(0x6c, {0x1000, data, 0, 0x1000, 0x200, 0, 3, 0, 0, end, 0x1000, 0, 10, 0, 0, 0, 0, 0, 6});
  at(0xb8, std::vector<uint32_t>(12, 0));
  // Section names are read as words too: 0x7865742e is the bytes ".tex", and the 't' after it
  // completes ".text".
  at(0xe8, {0x7865742e, 't', data - 0x1000, 0x1000, data - 0x1000, 0x1000, 0, 0, 0, 0x60000020});
  at(0x110, {0x7461642e, 'a', end - data, data, 0x200, data, 0, 0, 0, 0xc0000040});
  at(0x138, {0xe320f000, 0xe320f000});
  at(0x140, std::vector<uint32_t>((0x1000 - 0x140) / 4, 0));
  at(table, {6, 0x52545651, size_word, 0x5b8cc, 0x8000, 0x10000, 0});
  at(size_word, {100'001});
  EXPECT_EQ(data, round_up(size_word + 4, 0x1000));

  // CRC32; one block, without sizes, of the ARM filter and LZMA2.
  const uint32_t stream = image.offset_of("payload_start");
  // In bytes, 02 01 07 00 after the stream header means a block header of (2 + 1) * 4 = 12 bytes,
  // two filters, and the ARM filter without properties; 0x21 below is LZMA2.
  at(stream, {0x587a37fd, 0x0100005a, 0x36de2269, 0x00070102});
  EXPECT_EQ(image.contents[stream + 16], 0x21);
}

}  // namespace
