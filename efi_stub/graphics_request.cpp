#include "efi_stub/graphics_request.h"

#include "efi_stub/uefi/graphics_output.h"
#include "support/text.h"

graphics_request_record graphics_request = {};

namespace {

template <typename Number>
bool read_decimal(const char*& text, Number& number) {
  if (!is_of_class(*text, decimal_digit)) return false;
  number = parse_unsigned(text, 10);
  return true;
}

bool read_resolution(const char*& text, graphics_request_record& request) {
  request.pixel_format = request.any_format;
  request.depth = request.any_depth;
  if (!read_decimal(text, request.number_or_width) || !skip_prefix(text, "x") ||
      !read_decimal(text, request.height)) {
    return false;
  }
  if (skip_prefix(text, "-rgb")) {
    request.pixel_format = PixelRedGreenBlueReserved8BitPerColor;
  } else if (skip_prefix(text, "-bgr")) {
    request.pixel_format = PixelBlueGreenRedReserved8BitPerColor;
  } else if (skip_prefix(text, "-")) {
    return read_decimal(text, request.depth);
  }
  return true;
}

bool read_request(const char*& text, graphics_request_record& request) {
  if (skip_prefix(text, "mode=")) {
    request.kind = request.by_number;
    request.number_or_width = parse_unsigned(text, detect_base);
  } else if (skip_prefix(text, "auto")) {
    request.kind = request.largest;
  } else if (skip_prefix(text, "list")) {
    request.kind = request.list;
  } else if (read_resolution(text, request)) {
    request.kind = request.by_resolution;
  } else {
    return false;
  }
  return is_list_item_end(text);
}

}  // namespace

void parse_framebuffer_options(const char* text) {
  for (; *text != '\0'; text = next_list_item(text)) {
    graphics_request_record request = graphics_request;
    if (read_request(text, request)) graphics_request = request;
  }
}
