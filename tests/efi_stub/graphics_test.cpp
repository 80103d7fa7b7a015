/*
 * Boots the stub against fake displays and checks the framebuffer record it publishes, the display
 * it picks and how it obeys the video=efifb: option. Each test sets up the firmware first, then
 * the displays, then any failures to inject, and boots last. Results are read from the published
 * table, the display's current mode, the console text and the firmware's call counts.
 */
#include <gmock/gmock.h>

#include "efi_stub/framebuffer.h"
#include "tests/rigs/fake_devices.h"

namespace {

constexpr auto rgb = uefi::pixel_rgb;
constexpr auto bgr = uefi::pixel_bgr;
constexpr efi_pixel_masks masks_24 = {0xff0000, 0xff00, 0xff, 0};

graphics_mode_information mode(uint32_t width, uint32_t height, efi_pixel_format format,
                               efi_pixel_masks masks = {}, uint32_t hidden_pixels = 0) {
  // The last field is the pixels per scan line, so hidden pixels lengthen a line without widening
  // the picture.
  return {0, width, height, format, masks, width + hidden_pixels};
}

// Gives empty bytes when the boot succeeds but leaves no framebuffer table behind.
bytes boot_for_record(fake_firmware& firmware) {
  EXPECT_EQ(firmware.boot(), uefi::success);
  return firmware.table(osvar::framebuffer, uefi::acpi_reclaim_memory);
}

TEST(framebuffer, record_describes_the_current_mode) {
  // Channels are pairs of size and position for red, green, blue and reserved. Line lengths are in
  // bytes: (1000 + 24) * 4 = 4096, while 16385 * 4 = 65540 keeps only its low 16 bits, 4. A mask's
  // size is its span, so 0xf0f counts as 12 bits; with one reserved bit the depth is 13, and 3 *
  // 13 / 8 rounds down to 4.
  const struct {
    graphics_mode_information mode;
    uint64_t base;
    uint16_t depth, line;
    bytes channels;
  } cases[] = {
      {mode(1000, 768, bgr, {}, 24), 0x80000000, 32, 4096, {8, 16, 8, 8, 8, 0, 8, 24}},
      {mode(16385, 2, rgb), 0x100000000, 32, 4, {8, 0, 8, 8, 8, 16, 8, 24}},
      {mode(800, 600, uefi::pixel_bit_mask, {0xf800, 0x07e0, 0x1f, 0}, 1),
       1,
       16,
       1602,
       {5, 11, 6, 5, 5, 0, 0, 0}},
      {mode(3, 1, uefi::pixel_bit_mask, {0xf0f, 0, 0, 0x80000000}),
       1,
       13,
       4,
       {12, 0, 0, 0, 0, 0, 1, 31}},
  };
  const auto half = [](uint32_t value) { return bytes_of_object(static_cast<uint16_t>(value)); };
  for (const auto& [current, base, depth, line, channels] : cases) {
    fake_firmware firmware;
    fake_display display({current}, 0);
    display.state.FrameBufferBase = base;
    const uint32_t height = current.VerticalResolution;
    // A base above 4 GiB is split: its upper half goes in a word of its own, and the flags become
    // 3 instead of 1 to announce it.
    const auto high = static_cast<uint32_t>(base >> 32);
    EXPECT_EQ(boot_for_record(firmware),
              bytes(15) + bytes({0x70, 0, 0}) + half(current.HorizontalResolution) + half(height) +
                  half(depth) + bytes_of_words({static_cast<uint32_t>(base), line * height, 0}) +
                  half(line) + channels + bytes(4) + half(1) + half(0) +
                  bytes_of_words({high != 0 ? 3U : 1U, high}) + half(0));
  }
}

TEST(framebuffer, is_the_console_s_or_else_the_first_that_has_one) {
  fake_firmware firmware;
  // Selection is run afresh on each call, so the displays created between calls change the answer.
  // A width of 0 stands for failure.
  const auto described_width = [] {
    framebuffer_record record{};
    return failed(select_graphics_mode(record, 8 * sizeof(efi_handle))) ? 0 : record.width;
  };
  // A mode that allows only block transfers has no framebuffer to describe, so even the console's
  // display is passed over.
  fake_display unusable({mode(1, 1, uefi::pixel_blt_only)}, 0, true);
  EXPECT_EQ(described_width(), 0);
  fake_display first({mode(2, 1, rgb)}, 0), second({mode(3, 1, rgb)}, 0);
  EXPECT_EQ(described_width(), 2);
  fake_display console({mode(4, 1, rgb)}, 0, true);
  EXPECT_EQ(described_width(), 4);

  // The first LocateHandle call succeeds and the second fails, after the stub has already found
  // that there are displays.
  firmware.fail("LocateHandle", uefi::device_error, 1);
  EXPECT_EQ(boot_for_record(firmware), bytes{}) << "an empty record is taken back";
}

// Both request tests refer to these modes by index, so their order matters. Automatic choice lands
// on 3: modes 5 and 6 are unusable, 2 has the same area but fewer bits per pixel, and 4 ties with
// 3 but comes later.
std::vector<graphics_mode_information> many_modes() {
  return {mode(800, 600, rgb, {}, 32),
          mode(800, 600, bgr),
          mode(1280, 1024, uefi::pixel_bit_mask, masks_24),
          mode(1280, 1024, bgr),
          mode(1280, 1024, rgb, {}, 64),
          mode(4000, 3000, uefi::pixel_blt_only),
          mode(1, 1, static_cast<efi_pixel_format>(4)),
          mode(2, 2, rgb),
          mode(3, 3, rgb)};
}

TEST(graphics_request, picks_a_mode_or_says_why_not) {
  // Numbers follow C prefixes, so 010 is 8, and no digits at all read as 0. Malformed items leave
  // an earlier valid one in force, whereas a later valid one replaces it. A bare 800x600 keeps
  // current mode 1 although mode 0 matches first.
  const struct {
    std::u16string request;
    uint32_t chosen;
    std::string complaint = {};
    const char* failing = "";
  } cases[] = {
      {u"", 1},
      {u"mode=", 0},
      {u"mode=010", 8},
      {u"mode=0X7", 7},
      {u"mode=2,,mode=3x,mode=0x,mode=08,autos,800X600,800x,800x600-,800x600-rgbx", 2},
      {u"list,mode=0 video=efifb:mode=4 video=mode=2", 4},
      {u"mode=0xA", 1, "Requested mode is invalid"},
      {u"mode=5", 1, "Invalid PixelFormat"},
      {u"mode=2", 1, "Couldn't get mode information", "QueryMode"},
      {u"mode=2", 1, "Failed to set requested mode", "SetMode"},
      {u"800x600", 1},
      {u"0800x600-rgb", 0},
      {u"1280x1024-256", 2},
      {u"1280x1024-32", 3},
      {u"1280x1024-rgb,1280x1024-bgr", 3},
      {u"4000x3000", 1, "Couldn't find requested mode"},
      {u"auto", 3},
      {u"auto", 3, "", "QueryMode"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    fake_firmware firmware(u"quiet video=efifb:" + test.request);
    fake_display display(many_modes(), 1);
    firmware.fail(test.failing, uefi::device_error);

    const bytes record = boot_for_record(firmware);
    EXPECT_EQ(display.state.Mode, test.chosen);
    // The width is at offset 18, after 15 zero bytes and three more; it shows that the record
    // describes the mode finally set.
    EXPECT_EQ(load_le16(&record.at(18)), display.modes[test.chosen].HorizontalResolution);
    EXPECT_EQ(firmware.console(),
              test.complaint.empty() ? "" : "EFI stub: ERROR: " + test.complaint + "\n");
    // Keeping the current mode must not set it again. Cases with an injected failure are left out,
    // since a failed SetMode is still a call.
    if (test.chosen == 1 && *test.failing == '\0') EXPECT_EQ(firmware.count("SetMode"), 0);
  }
}

TEST(graphics_request, lists_the_modes_and_waits_for_the_reader) {
  const std::string list =
      "Available graphics modes are 0-8\n  * = current mode\n  - = unusable mode\n"
      "Mode   0   : Resolution 800x600-rgb\n"
      "Mode   1 * : Resolution 800x600-bgr\n"
      "Mode   2   : Resolution 1280x1024-24\n"
      "Mode   4   : Resolution 1280x1024-rgb\n"
      "Mode   5  -: Resolution 4000x3000-blt\n"
      "Mode   6  -: Resolution 1x1-xxx\n"
      "Mode   7   : Resolution 2x2-rgb\n"
      "Mode   8   : Resolution 3x3-rgb\n"
      "\nPress any key to continue (or wait 10 seconds)\n";
  enum reader { away, presses_a_key, has_no_keyboard };
  for (const reader who : {away, presses_a_key, has_no_keyboard}) {
    fake_firmware firmware(u"quiet video=efifb:list");
    fake_display display(many_modes(), 1);
    // Three queries succeed and the fourth fails, which is why the expected list has no mode 3.
    firmware.fail("QueryMode", uefi::device_error, 3);
    firmware.key_is_pressed = who == presses_a_key;
    const bool stalls = who == has_no_keyboard;
    if (stalls) firmware.system_table.ConIn = nullptr;

    EXPECT_EQ(firmware.boot(), uefi::success);
    EXPECT_EQ(
        firmware.console(),
        list + (stalls ? "EFI stub: ERROR: Unable to read key, continuing in 10 seconds\n" : ""));
    EXPECT_EQ(firmware.count("ReadKeyStroke"), who == presses_a_key ? 1 : 0);
    // UEFI timers count units of 100 ns, so 100,000,000 is ten seconds. Without a keyboard the
    // same wait is a stall, counted in microseconds.
    EXPECT_EQ(firmware.timer_ticks, stalls ? 0 : 100'000'000);
    EXPECT_EQ(firmware.stalled_microseconds, stalls ? 10'000'000 : 0);
  }
}

}  // namespace
