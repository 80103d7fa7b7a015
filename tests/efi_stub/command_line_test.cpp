/*
 * Checks how UTF-16 load options become a UTF-8 command line and what reading them leaves behind.
 * Three tests build a fake firmware and reach the code through acquire(), which also sets the
 * global threshold and flags that the third one reads. The last test calls split_next_parameter()
 * directly, without a firmware.
 */
#include "efi_stub/command_line.h"

#include <gmock/gmock.h>

#include "efi_stub/console/log.h"
#include "efi_stub/options.h"
#include "tests/rigs/fake_devices.h"

namespace {

using namespace std::string_literals;

// Returns a copy; the line itself must be the one pool block still held outside the configuration
// tables.
std::string acquire(const fake_firmware& firmware) {
  const char* line = nullptr;
  EXPECT_EQ(acquire_command_line(firmware.image, line), uefi::success);
  EXPECT_EQ(firmware.pool_outside_tables().size(), 1);
  return line;
}

// The limit is 1023 bytes of UTF-8, not units: 1019 + 1 + 4 for the emoji make 1024, one too many.
// A longer line is cut back to white space outside quotes, and U+00A0 doesn't count as such, so a
// single word of 1024 bytes leaves nothing.
TEST(command_line, is_the_first_line_of_the_load_options_in_utf8) {
  const auto wide = [](size_t count) { return std::u16string(count, u'x'); };
  const auto cut_to = [](const std::string& length) {
    return "EFI stub: ERROR: Command line is too long: truncated to " + length + " bytes\n";
  };
  const std::tuple<std::u16string, std::string, std::string> cases[] = {
      {u"", "", ""},
      {u"a -- \"b c\"\0d"s, "a -- \"b c\"", ""},
      {u"a\r\nb", "a\r", ""},
      {u"é€😀", "é€😀", ""},
      {u"\xdc00\xd83dx\xd83d", "\ufffd\ufffdx", ""},
      {wide(1023), std::string(1023, 'x'), ""},
      {wide(1024), "", cut_to("0")},
      {u"quiet a\t\"b c\"\xa0" + wide(1010), "quiet a", cut_to("7")},
      {wide(1019) + u" 😀", std::string(1019, 'x'), cut_to("1019")},
  };
  for (const auto& [options, line, complaint] : cases) {
    fake_firmware firmware(options);
    EXPECT_EQ(acquire(firmware), line);
    EXPECT_EQ(firmware.console(), complaint);
  }
}

TEST(command_line, null_load_options_are_none_whatever_their_size) {
  fake_firmware firmware(u"quiet");
  fake_measurer tpm(uefi::tcg2);
  firmware.image.LoadOptions = nullptr;
  EXPECT_EQ(acquire(firmware), "");
  EXPECT_TRUE(tpm.measured.empty());
  EXPECT_EQ(firmware.boot(), uefi::success);
}

// A later word wins: quiet before efi=debug gives 10, after it 4. A bare -- ends the parsing, but
// --=1 doesn't.
TEST(command_line, options_set_the_threshold_and_the_flags) {
  const std::pair<std::u16string, const char*> cases[] = {
      {u"quietly efi efi= efi=novamapx,,xdebug video", "7"},
      {u"  quiet=0  noinitrd=0", "4 noinitrd"},
      {u"quiet efi=novamap,debug", "10 novamap"},
      {u"efi=debug quiet", "4"},
      {u"efi=disable_early_pci_dma efi=debug", "10 no-dma"},
      {u"efi=no_disable_early_pci_dma,disable_early_pci_dma", "7"},
      {u"a -- quiet", "7"},
      {u"--=1 quiet", "4"},
      {u"a=\"b quiet\" \"noinitrd\" efi=\"novamap\"", "7 noinitrd novamap"},
      {u"\u00e0quiet", "4"},  // its second byte is Latin-1's hard space
  };
  for (const auto& [options, state] : cases) {
    fake_firmware firmware(options);
    const std::string line = acquire(firmware);
    EXPECT_EQ(std::to_string(log_threshold) + (noinitrd_flag ? " noinitrd" : "") +
                  (novamap_flag ? " novamap" : "") + (disable_early_pci_dma_flag ? " no-dma" : ""),
              state)
        << line;
  }
}

TEST(command_line, a_parameter_loses_only_its_outer_quotes) {
  const std::pair<std::string, const char*> cases[] = {
      {"a=b=c \t d", "a|b=c|d"},
      {"\"a b\" c", "a b|-|c"},
      {"x=\"a b\" c", "x|a b|c"},
      {"\"x=a b\" c", "x|a b|c"},
      {"a\"b c\"d", "a\"b c\"d|-|"},
      {"x=\"", "x||"},
      {"\"", "|-|"},
      {"=\"a", "|a|"},
  };
  // Taken by value, because the split writes terminators into the text, and name, value and rest
  // point into it.
  for (auto [text, parts] : cases) {
    const char* name = nullptr;
    const char* value = nullptr;
    const char* rest = split_next_parameter(text.data(), name, value);
    // The dash tells a missing value (null) from an empty one.
    EXPECT_EQ(name + "|"s + (value != nullptr ? value : "-") + "|" + rest, parts);
  }
}

}  // namespace
