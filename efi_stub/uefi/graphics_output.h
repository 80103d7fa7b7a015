#pragma once

#include "efi_stub/uefi/types.h"

constexpr efi_guid EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID = "9042a9de-23dc-4a38-96fb-7aded080516a"_guid;
constexpr efi_guid EFI_CONSOLE_OUT_DEVICE_GUID = "d3b36f2c-d551-11d4-9a46-0090273fc14d"_guid;

enum efi_pixel_format : int32_t {
  PixelRedGreenBlueReserved8BitPerColor,
  PixelBlueGreenRedReserved8BitPerColor,
  PixelBitMask,
  PixelBltOnly,
};

struct efi_pixel_masks {
  uint32_t RedMask;
  uint32_t GreenMask;
  uint32_t BlueMask;
  uint32_t ReservedMask;
};

struct graphics_mode_information {
  uint32_t Version;
  uint32_t HorizontalResolution;
  uint32_t VerticalResolution;
  efi_pixel_format PixelFormat;
  efi_pixel_masks PixelInformation;  // for PixelBitMask
  uint32_t PixelsPerScanLine;
};
static_assert(sizeof(graphics_mode_information) == 36);

struct graphics_output_mode {
  uint32_t MaxMode;
  uint32_t Mode;
  const graphics_mode_information* Info;
  uintn SizeOfInfo;
  uint64_t FrameBufferBase;
};
static_assert(on_target(offsetof(graphics_output_mode, FrameBufferBase) == 0x10));

struct graphics_output_protocol {
  static constexpr efi_guid guid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;

  efi_status (*QueryMode)(graphics_output_protocol*, uint32_t mode, uintn* size,
                          graphics_mode_information** from_pool);
  efi_status (*SetMode)(graphics_output_protocol*, uint32_t mode);
  unused_member Blt;
  const graphics_output_mode* Mode;
};
static_assert(on_target(offsetof(graphics_output_protocol, Mode) == 0x0c));

// Marks the devices of the firmware's console. It has no members.
struct console_out_device {
  static constexpr efi_guid guid = EFI_CONSOLE_OUT_DEVICE_GUID;
};
