#pragma once

#include "unpack/xz/byte_reader.h"
#include "unpack/xz/lzma.h"
#include "unpack/xz/xz.h"

// Decodes the chunks of one block into the window, and reads their end marker.
xz_ret decode_lzma2(lzma_decoder& lzma, byte_reader& input, lzma_window& window);
