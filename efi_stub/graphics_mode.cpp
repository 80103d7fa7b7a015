#include "efi_stub/graphics_mode.h"

#include <optional>

#include "efi_stub/console/console.h"
#include "efi_stub/console/log.h"
#include "efi_stub/graphics_request.h"
#include "efi_stub/pixel_layout.h"
#include "efi_stub/uefi/pool.h"

namespace {

std::optional<graphics_mode_information> query_mode(graphics_output_protocol& device,
                                                    uint32_t number) {
  uintn size = 0;
  graphics_mode_information* mode = nullptr;
  if (failed(device.QueryMode(&device, number, &size, &mode))) return std::nullopt;
  return *pool_ptr(mode);
}

// A mode that could take the place of the current one.
std::optional<graphics_mode_information> query_candidate(graphics_output_protocol& device,
                                                         uint32_t number) {
  if (number == device.Mode->Mode) return std::nullopt;
  const auto mode = query_mode(device, number);
  return mode && is_usable(*mode) ? mode : std::nullopt;
}

uint32_t choose_by_number(graphics_output_protocol& device, uint32_t number) {
  const uint32_t current = device.Mode->Mode;
  if (number == current) return current;

  if (number >= device.Mode->MaxMode) {
    log_message("Requested mode is invalid\n"_error);
  } else if (const auto mode = query_mode(device, number); !mode) {
    log_message("Couldn't get mode information\n"_error);
  } else if (!is_usable(*mode)) {
    log_message("Invalid PixelFormat\n"_error);
  } else {
    return number;
  }
  return current;
}

bool matches(const graphics_mode_information& mode, const graphics_request_record& request) {
  return mode.HorizontalResolution == request.number_or_width &&
         mode.VerticalResolution == request.height &&
         (request.pixel_format == request.any_format || request.pixel_format == mode.PixelFormat) &&
         (request.depth == request.any_depth || request.depth == mode_bit_depth(mode));
}

uint32_t choose_by_resolution(graphics_output_protocol& device) {
  if (matches(*device.Mode->Info, graphics_request)) return device.Mode->Mode;

  for (uint32_t number = 0; number < device.Mode->MaxMode; ++number) {
    const auto mode = query_candidate(device, number);
    if (mode && matches(*mode, graphics_request)) return number;
  }
  log_message("Couldn't find requested mode\n"_error);
  return device.Mode->Mode;
}

uint32_t choose_largest(graphics_output_protocol& device) {
  const auto area_then_depth = [](const graphics_mode_information& mode) {
    return std::pair(mode.HorizontalResolution * mode.VerticalResolution, mode_bit_depth(mode));
  };

  uint32_t best = device.Mode->Mode;
  auto best_rank = area_then_depth(*device.Mode->Info);
  for (uint32_t number = 0; number < device.Mode->MaxMode; ++number) {
    const auto mode = query_candidate(device, number);
    if (mode && area_then_depth(*mode) > best_rank) {
      best = number;
      best_rank = area_then_depth(*mode);
    }
  }
  return best;
}

const char* format_name(efi_pixel_format format) {
  switch (format) {
    case PixelRedGreenBlueReserved8BitPerColor: return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor: return "bgr";
    case PixelBitMask: return "";  // its depth is shown instead
    case PixelBltOnly: return "blt";
    default: return "xxx";
  }
}

void pause_for_reader() {
  constexpr uint32_t microseconds = 10'000'000;

  console_write_utf8("\nPress any key to continue (or wait 10 seconds)\n");
  efi_input_key key;
  if (auto status = await_key_or_timeout(microseconds, key);
      failed(status) && status != EFI_TIMEOUT) {
    log_message("Unable to read key, continuing in 10 seconds\n"_error);
    ignore(boot_services().Stall(microseconds));
  }
}

void list_modes(graphics_output_protocol& device) {
  log_message("Available graphics modes are 0-%u\n", device.Mode->MaxMode - 1);
  console_write_utf8("  * = current mode\n  - = unusable mode\n");
  for (uint32_t number = 0; number < device.Mode->MaxMode; ++number) {
    const auto mode = query_mode(device, number);
    if (!mode) continue;
    log_message("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", number,
                number == device.Mode->Mode ? '*' : ' ', is_usable(*mode) ? ' ' : '-',
                mode->HorizontalResolution, mode->VerticalResolution,
                format_name(mode->PixelFormat),
                mode->PixelFormat == PixelBitMask ? mode_bit_depth(*mode) : 0);
  }
  pause_for_reader();
}

}  // namespace

void apply_graphics_request(graphics_output_protocol& device) {
  using request = graphics_request_record;

  uint32_t chosen = device.Mode->Mode;
  switch (graphics_request.kind) {
    case request::by_number:
      chosen = choose_by_number(device, graphics_request.number_or_width);
      break;
    case request::by_resolution: chosen = choose_by_resolution(device); break;
    case request::largest: chosen = choose_largest(device); break;
    case request::list: list_modes(device); break;
    case request::none: break;
  }
  if (chosen != device.Mode->Mode && failed(device.SetMode(&device, chosen))) {
    log_message("Failed to set requested mode\n"_error);
  }
}
