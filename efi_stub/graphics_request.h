// What "video=efifb:..." asks for.
#pragma once

#include <stdint.h>

struct graphics_request_record {
  enum kind_of_request : uint32_t { none, by_number, by_resolution, largest, list };
  static constexpr int32_t any_format = -1;
  static constexpr uint8_t any_depth = 0;

  kind_of_request kind;
  uint32_t number_or_width;
  uint32_t height;
  int32_t pixel_format;
  uint8_t depth;
};
static_assert(sizeof(graphics_request_record) == 20);

extern graphics_request_record graphics_request;

// Takes a list of "mode=N", "WxH", "WxH-rgb", "WxH-bgr", "WxH-DEPTH", "auto" and "list". The last
// item that is well formed wins.
void parse_framebuffer_options(const char* text);
