#pragma once

#include <stdint.h>

#define LAYOUT_CONSTANT(name, value) constexpr uint32_t name = value;
#include "image/layout.def"
#undef LAYOUT_CONSTANT
