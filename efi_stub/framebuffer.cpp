#include "efi_stub/framebuffer.h"

#include <span>

#include "efi_stub/graphics_mode.h"
#include "efi_stub/uefi/protocols.h"

[[gnu::used]] constinit efi_guid OSVAR_FRAMEBUFFER_RECORD_GUID =
    "e03fc20a-85dc-406e-b90e-4ab502371d95"_guid;

namespace {

// Of the devices that have a framebuffer: the console's, or else the first.
graphics_output_protocol* choose_device(std::span<const efi_handle> handles) {
  graphics_output_protocol* first = nullptr;
  for (efi_handle handle : handles) {
    graphics_output_protocol* device = nullptr;
    if (failed(handle_protocol(handle, device)) || !is_usable(*device->Mode->Info)) continue;

    console_out_device* mark = nullptr;
    if (!failed(handle_protocol(handle, mark))) return device;
    if (first == nullptr) first = device;
  }
  return first;
}

efi_pixel_masks masks_of(const graphics_mode_information& mode) {
  switch (mode.PixelFormat) {
    case PixelBitMask: return mode.PixelInformation;
    case PixelRedGreenBlueReserved8BitPerColor: return {0x0000ff, 0x00ff00, 0xff0000, 0xff000000};
    default: return {0xff0000, 0x00ff00, 0x0000ff, 0xff000000};
  }
}

void describe(framebuffer_record& record, const graphics_output_mode& current) {
  const graphics_mode_information& mode = *current.Info;
  record.display_kind = record.efi_display;
  record.width = mode.HorizontalResolution;
  record.height = mode.VerticalResolution;
  record.pages = 1;

  record.base_low = current.FrameBufferBase;
  record.base_high = current.FrameBufferBase >> 32;
  record.capabilities = record.is_described;
  if (record.base_high != 0) record.capabilities |= record.has_base_high;

  const efi_pixel_masks masks = masks_of(mode);
  record.red = mask_position_and_width(masks.RedMask);
  record.green = mask_position_and_width(masks.GreenMask);
  record.blue = mask_position_and_width(masks.BlueMask);
  record.reserved = mask_position_and_width(masks.ReservedMask);
  record.depth = record.red.size + record.green.size + record.blue.size + record.reserved.size;
  record.line_length = mode.PixelsPerScanLine * record.depth / 8;
  record.size = uint32_t{record.line_length} * record.height;
}

}  // namespace

pool_ptr<framebuffer_record> create_framebuffer_record() {
  pool_ptr<framebuffer_record> record;
  if (failed(record.allocate(EfiACPIReclaimMemory))) return {};
  *record = {};
  if (failed(record.install(OSVAR_FRAMEBUFFER_RECORD_GUID))) return {};
  return record;
}

efi_status select_graphics_mode(framebuffer_record& record, uintn handles_size) {
  pool_ptr<efi_handle> handles;
  if (auto status = handles.allocate(EfiLoaderData, handles_size); failed(status)) return status;
  if (auto status = locate_handles<graphics_output_protocol>(handles_size, handles.get());
      failed(status)) {
    return status;
  }

  auto* const device = choose_device({handles.get(), handles_size / sizeof(efi_handle)});
  if (device == nullptr) return EFI_NOT_FOUND;
  apply_graphics_request(*device);
  describe(record, *device->Mode);
  return EFI_SUCCESS;
}
