#include <gmock/gmock.h>

#include "tests/rigs/board.h"

namespace {

// Checks that a damaged payload and the run-time faults end in a halt, comparing the whole UART
// output. Damage is written over the loaded image before it boots, while the faults are raised by
// calling their routines directly.
std::string halt_text(const std::string& message) {
  return "\n\n" + message + "\n\n -- System halted";
}

TEST(halt, a_damaged_payload_halts_with_its_message_on_the_uart) {
  const packed_image image(marked_kernel(0x3000), with_uart);
  const uint32_t stream = image.offset_of("payload_start");
  const struct {
    uint32_t offset;
    bytes damage;
    const char* message;
  } cases[] = {
      {stream, {0}, "Input is not in the XZ format (wrong magic bytes)"},
      {stream + 6,
       {0x00, 0x04, 0xe6, 0xd6, 0xb4, 0x46},  // the check CRC64
       "Input was encoded with settings that are not supported by this XZ decoder"},
      {stream + 100, bytes_of("damage"), "XZ-compressed data is corrupt"},
      {image.offset_of("payload_size_word"), {0x00, 0x20}, "XZ-compressed data is corrupt"},
  };
  for (const auto& [offset, damage, message] : cases) {
    board board(image, 0, 1 * MiB);
    board.write(1 * MiB + offset, damage);
    EXPECT_EQ(board.boot(), board::ending::halted);
    EXPECT_EQ(board.uart, "Uncompressing Osvar..." + halt_text(message));

    // The size is read back from the board, so the case that overwrites payload_size_word is held
    // to the damaged size. Nothing may be written past it: the next 0x2000 bytes must still be
    // dirt.
    const uint32_t declared_size = board.word(board.address_of("payload_size_word"));
    EXPECT_THAT(board.read(0x8000 + declared_size, 0x2000), testing::Each(board::dirt));
  }
}

TEST(halt, the_run_time_faults_halt_even_before_the_address_table_is_raised) {
  const packed_image image(marked_kernel(4), with_uart);
  for (const auto& [routine, message] : {std::pair{"__aeabi_uidiv", "Attempting division by 0!"},
                                         {"__stack_chk_fail", "detected buffer overflow"}}) {
    board board(image, 0x80000000, 0x80100000);
    // The arguments make __aeabi_uidiv divide 1 by 0; __stack_chk_fail takes none.
    EXPECT_EQ(board.call(routine, {1, 0}), board::ending::halted);
    EXPECT_EQ(board.uart, halt_text(message));
  }
}

}  // namespace
