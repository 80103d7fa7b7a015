// Tells the kernel where the screen is. Nothing here prints, and the boot goes on without it.
#pragma once

#include "efi_stub/pixel_layout.h"
#include "efi_stub/uefi/pool.h"

extern efi_guid OSVAR_FRAMEBUFFER_RECORD_GUID;

struct [[gnu::packed]] framebuffer_record {
  static constexpr uint8_t efi_display = 0x70;
  enum : uint32_t { is_described = 1U << 0, has_base_high = 1U << 1 };

  uint8_t unused_1[15];
  uint8_t display_kind;
  uint8_t unused_2[2];
  uint16_t width;
  uint16_t height;
  uint16_t depth;
  uint32_t base_low;
  uint32_t size;
  uint8_t unused_3[4];
  uint16_t line_length;
  colour_channel red, green, blue, reserved;
  uint8_t unused_4[4];
  uint16_t pages;
  uint8_t unused_5[2];
  uint32_t capabilities;
  uint32_t base_high;
  uint8_t unused_6[2];
};
static_assert(offsetof(framebuffer_record, width) == 18);
static_assert(offsetof(framebuffer_record, line_length) == 36);
static_assert(offsetof(framebuffer_record, pages) == 50);
static_assert(offsetof(framebuffer_record, capabilities) == 54);
static_assert(sizeof(framebuffer_record) == 64);

// A zeroed record that is installed already, or none.
pool_ptr<framebuffer_record> create_framebuffer_record();

inline void drop_framebuffer_record(pool_ptr<framebuffer_record>& record) { record.reset(); }

// Picks a graphics device, sets the mode that the command line asks for, and describes it.
// `handles_size` is the size in bytes of the list of such devices.
efi_status select_graphics_mode(framebuffer_record& record, uintn handles_size);
