// The raw load options through all that reads them: the line, its options and the names of files.
#include "efi_stub/command_line.h"
#include "efi_stub/files.h"
#include "efi_stub/graphics_mode.h"
#include "tests/fuzz/fuzzer.h"
#include "tests/rigs/fake_devices.h"

bytes sample_input(uint32_t seed) {
  // In UTF-8 the last sample comes to 7 + 250 + 1 + 760 + 1 + 4 = 1023 bytes, the longest line
  // that `test_input` accepts.
  const std::u16string samples[] = {
      u"quiet \"noinitrd\" efi=\"novamap,no_disable_early_pci_dma,debug\" -- é€😀",
      u"video=efifb:mode=0x1,auto,list,8x6-rgb,8x6-bgr,8x6-32",
      u"initrd=/a initrd=Disk()/a initrd=\\b/c\n",
      u"initrd=" + std::u16string(250, u'n') + u" " + std::u16string(760, u'x') + u" 😀"};
  return bytes_of_utf16(samples[seed % std::size(samples)]);
}

void repair_input(std::span<uint8_t> /*input*/) {}

void test_input(const bytes& input) {
  fake_firmware firmware;
  firmware.image.LoadOptions = reinterpret_cast<char16_t*>(firmware.place(input));
  // The size is in bytes and may be odd, so the last UTF-16 unit can be cut in half.
  firmware.image.LoadOptionsSize = input.size();
  // Both volumes have a file `a`, but of different sizes.
  fake_volume own(fake_volume::of_the_image, {{u"a", {bytes(2100)}}, {u"b\\c", {}}});
  fake_volume other(fake_volume::elsewhere, {{u"a", {bytes(1)}}});
  fake_path_parser parser;
  fake_display display({{0, 4, 3, uefi::pixel_bit_mask, {}, 4}, {0, 8, 6, {}, {}, 8}}, 0);

  const char* line = nullptr;
  require(!failed(acquire_command_line(firmware.image, line)), "any options give a line");
  const std::string_view text = line;
  require(text.size() < 1024 && text.find('\n') == text.npos, "it is one short line");
  apply_graphics_request(display);

  page_block files;
  // Loading may fail, as when a named file is missing. The count of pages below must match `files`
  // in either case, so a failed load may not leave pages that `files` doesn't cover.
  ignore(load_files_named_by_option(firmware.image, u"initrd=", UINT32_MAX, UINT32_MAX, files));
  require(firmware.pages_in_use() == uefi::pages_for(files.size()) && firmware.open_objects == 0 &&
              firmware.pool_outside_tables().size() == 1,
          "only the line and the files stay");
}
