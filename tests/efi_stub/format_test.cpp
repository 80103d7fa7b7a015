/*
 * Checks the stub's formatted printing against exact strings, including output that does not fit.
 * Two tests print through a helper that returns a string, while the truncation test calls the
 * formatter directly so that it can inspect both the buffer and the returned length.
 */
#include "efi_stub/console/format.h"

#include <gmock/gmock.h>

#include <random>

#include "support/bytes.h"

namespace {

template <typename... Arguments>
std::string format(const char* text, Arguments... arguments) {
  char buffer[64];
  // The returned length ends the string, not a terminator, so a NUL written by %c survives. That
  // length also counts text that was not stored, so output here must stay below 64 bytes.
  return {buffer, static_cast<size_t>(format_string(buffer, sizeof buffer, text, arguments...))};
}

TEST(format, writes_each_conversion) {
  const char* const no_text = nullptr;
  const std::pair<std::string, std::string> cases[] = {
      {format("%d|%05d|%08.5d|%-05d|", -42, -42, 42, 42), "-42|-0042|   00042|42   |"},
      {format("%+05d|% 05d|%+ d|%+u", 3, 3, 5, 5), "+0003| 0003|+5|5"},
      {format("%u|%hd|%hhu|%hx|%ld", -1, 0x1ffff, 0x1ff, 0x12345, -3), "4294967295|-1|255|2345|-3"},
      {format("%hhd|%d %lld", 0x80, 1, INT64_MIN), "-128|1 -9223372036854775808"},
      {format("%llu|%llo", UINT64_MAX, UINT64_MAX), "18446744073709551615|1777777777777777777777"},
      {format("%x|%#x|%#.0x|%.0d|%#X", 0, 0, 0, 0, 0xab), "0|0x0|||0XAB"},
      {format("%#o|%#.0o|%#o|%#05o|%#08x", 0, 0, 8, 8, 0xab), "0|0|010|00010|0x0000ab"},
      {format("%p|%#p", at_address(0xabc), at_address(0xabc)), "00000abc|0x00000abc"},
      {format("%.3p|%012p", at_address(0xabc), at_address(0xabc)), "abc|000000000abc"},
      {format("%*d|%.*d|%0*.*d", -6, 3, -1, 6, 3, -1, 7), "3     |6|007"},
      {format("%03c|%c|%c|%lc|%lc", 'D', 0x141, 0, 0, 0xe9), std::string("  D|A|\0||é", 11)},
      {format("%s|%.5s|%7s|%ls", no_text, no_text, no_text, no_text), "(null)|| (null)|(null)"},
      {format("%-4.2s|%hs|%lls", "abc", "h", "ll"), "ab  |h|ll"},
      {format("%ls|%.3ls|%.2ls|%5ls", u"Aé€", u"Aé€", u"Aé€", u"€"), "Aé€|Aé|A|  €"},
      {format("%.3ls|%.4ls", u"😀", u"😀"), "|😀"},
      {format("%ls|%ls", u"\xd83d\x41", u"\xde00"), "\ufffdA|\ufffd"},
      {format("%i%%%i", 1, 2), "1%2"},
      {format("ab%fcd") + format("ab%5%cd") + format("ab%zd") + format("ab%"), "abababab"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

TEST(format, gets_decimals_right_without_dividing) {
  std::mt19937_64 random;
  for (int i = 0; i < 20'000; ++i) {
    // The shift cycles through 0 to 63, which spreads the values over all magnitudes; the default
    // seed repeats the same values on every run.
    const uint64_t value = random() >> i % 64;
    ASSERT_EQ(format("%llu", value), std::to_string(value));
  }
}

TEST(format, counts_everything_and_stores_what_fits_whole) {
  // The euro sign takes three bytes in UTF-8. Size 4 leaves three bytes beside the NUL, so after
  // "a" it does not fit and "b" is dropped too, yet the length is 1 + 3 + 1 = 5.
  const struct {
    uint32_t size;
    const char *format, *stored;
    int32_t length;
  } cases[] = {
      {1, "hello", "", 5},
      {3, "hello", "he", 5},
      {4, "a%lsb", "a", 5},
      {5, "a%lsb", "a€", 5},
      {4, "%99999999999ls", "   ", INT32_MAX},
      {8, "%-99999999999.99999999999lsx", "€    ", INT32_MAX},
  };
  for (const auto& [size, text, stored, length] : cases) {
    std::vector<char> buffer(size);
    EXPECT_EQ(format_string(buffer.data(), size, text, u"€"), length) << text;
    EXPECT_STREQ(buffer.data(), stored);
  }
  // Without a buffer the call only counts, and a width of magnitude 2^31 is held at INT32_MAX.
  EXPECT_EQ(format_string(nullptr, 0, "%*d", INT32_MIN, 1), INT32_MAX);
}

}  // namespace
