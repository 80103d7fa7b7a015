/*
 * Checks the way from a UTF-8 message to the UTF-16 strings that reach the firmware's console:
 * first the conversion and its division into writes, then the log layer, which filters by level,
 * adds a prefix and returns a length.
 */
#include "efi_stub/console/console.h"

#include <gmock/gmock.h>

#include "efi_stub/console/log.h"
#include "tests/rigs/fake_firmware.h"

namespace {

// A write ends once it holds 126 units, but a pair isn't split: 125 units and a line feed, sent as
// \r\n, make 127. Bytes that aren't valid UTF-8 come out one by one as units of the same value.
TEST(console, turns_utf8_into_chunks_of_utf16) {
  const auto narrow = [](size_t count) { return std::string(count, 'x'); };
  const auto wide = [](size_t count) { return std::u16string(count, u'x'); };
  const std::pair<std::string, std::vector<std::u16string>> cases[] = {
      {"", {}},
      {"A\nB\r\n", {u"A\r\nB\r\r\n"}},
      {"é€😀", {u"é€😀"}},
      {"\xc0\x80 \xed\xa0\x80 \xf4\x90\x80\x80", {u"\xc0\x80 \xed\xa0\x80 \xf4\x90\x80\x80"}},
      {"\x80 \xc3\x41 \xf8\x88\x80\x80\x80 \xc3", {u"\x80 \xc3\x41 \xf8\x88\x80\x80\x80 \xc3"}},
      {narrow(300), {wide(126), wide(126), wide(48)}},
      {narrow(125) + "\ny", {wide(125) + u"\r\n", u"y"}},
      {narrow(125) + "😀", {wide(125) + u"😀"}},
  };
  for (const auto& [text, writes] : cases) {
    fake_firmware firmware;
    console_write_utf8(text.c_str());
    EXPECT_EQ(firmware.console_writes, writes) << text;
  }
}

// The result counts the level's word but not "EFI stub: ", so "ERROR: a1\n" gives 10. A hidden
// message gives 0, and one of more than 255 bytes gives -1.
TEST(console, shows_a_message_whose_level_is_below_the_threshold) {
  const struct {
    int32_t threshold;
    const char* message;
    std::string shown;
    int32_t result;
  } cases[] = {
      {4, "a%d\n"_error, "EFI stub: ERROR: a1\n", 10},
      {4, "a"_warning, "", 0},
      {7, "a"_warning, "EFI stub: WARNING: a", 10},
      {7, "a"_info, "EFI stub: a", 1},
      {7, "a"_debug, "", 0},
      {10, "a"_debug, "EFI stub: DEBUG: a", 8},
      {0, "a", "a", 1},
      {0, "\1ca", "a", 1},
      {0, "\0018a", "\0018a", 3},
      {7, "%-255d", "1" + std::string(254, ' '), 255},
      {7, "%-256d", "1" + std::string(254, ' ') + "[Message truncated]\n", -1},
  };
  for (const auto& [threshold, message, shown, result] : cases) {
    fake_firmware firmware;
    log_threshold = threshold;
    EXPECT_EQ(log_message(message, 1), result);
    EXPECT_EQ(firmware.console(), shown);
  }
}

}  // namespace
