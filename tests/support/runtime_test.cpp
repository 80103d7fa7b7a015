// The host has these routines from its own C library, so ours are run in the image.
#include <gmock/gmock.h>

#include "tests/rigs/board.h"

namespace {

// Runs the image's own memory, string and division routines on a board and compares their results
// with the host's C library or with worked values. Strings and buffers are written to board memory
// first, their addresses go in as arguments, and the result comes back in register 0.
class runtime : public testing::Test {
 protected:
  static constexpr uint32_t text = 0x1000;
  static constexpr uint32_t other = 0x2000;

  uint32_t call(const std::string& routine, const std::vector<uint32_t>& arguments) {
    EXPECT_EQ(board_.call(routine, arguments), board::ending::returned);
    return board_.reg(0);
  }

  const packed_image image_{marked_kernel(4)};
  board board_{image_, 0, 1 * MiB};
};

TEST_F(runtime, memmove_copies_at_every_alignment_and_overlap) {
  // Offsets 0 to 8 overlap in both directions. The furthest copy ends at 8 + 15 = 23, so comparing
  // 32 bytes also catches writes past the end.
  for (uint32_t from = 0; from < 9; ++from) {
    for (uint32_t to = 0; to < 9; ++to) {
      for (const uint32_t size : {0, 3, 8, 15}) {
        bytes expected = noise(32);
        board_.write(text, expected);
        memmove(&expected[to], &expected[from], size);
        EXPECT_EQ(call("memmove", {text + to, text + from, size}), text + to);
        ASSERT_EQ(board_.read(text, 32), expected) << from << ' ' << to << ' ' << size;
      }
    }
  }
}

TEST_F(runtime, searches_and_comparisons_give_what_the_c_library_does) {
  // Counted from 0, 'c' is at 7 and 0xe9 at 8, so a memchr of 7 bytes just misses the 'c'.
  board_.write(text, bytes_of("a/bb/bbc\xe9") + bytes(1));
  board_.write(other, bytes_of("bbc") + bytes(1));
  const std::tuple<const char*, std::vector<uint32_t>, uint32_t> cases[] = {
      {"strlen", {text}, 9},
      {"strnlen", {text, 4}, 4},
      {"memchr", {text, 0xffffffe9, 9}, text + 8},
      {"memchr", {text, 'c', 7}, 0},
      {"strstr", {text, other}, text + 5},
      {"strstr", {other, text}, 0},
      {"strrchr", {text, '/'}, text + 4},
      {"strrchr", {text, 'x'}, 0},
      {"memcmp", {text + 5, other, 3}, 0},
      {"memcmp", {other, text + 5, 4}, -0xe9},
      {"strncmp", {text + 5, other, 3}, 0},
      {"strcmp", {text + 5, other}, 0xe9},
      {"strcmp", {other, other}, 0},
      {"__aeabi_uidiv", {0xffffffff, 1}, 0xffffffff},
      {"__aeabi_uidiv", {0xffffffff, 0x80000001}, 1},
      {"__aeabi_uidiv", {47, 48}, 0},
      {"__aeabi_uidivmod", {1000, 48}, 20},
  };
  for (const auto& [routine, arguments, result] : cases) {
    EXPECT_EQ(call(routine, arguments), result) << routine;
  }
  // Register 1 still holds what the last case left, 1000 - 20 * 48 = 40, so the __aeabi_uidivmod
  // case has to stay last.
  EXPECT_EQ(board_.reg(1), 40) << "the remainder";
}

}  // namespace
