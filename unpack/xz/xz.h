// A decoder for the .xz format that works in a single call, with the output as its dictionary.
//
// It reads LZMA2, alone or behind the ARM branch converter, with the checks None and CRC32. It
// stops at the end of the first stream, and touches no byte outside its two buffers.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum xz_mode { XZ_SINGLE };

enum [[nodiscard]] xz_ret{
    XZ_OK,                 // one step went well; never the result of a whole run
    XZ_STREAM_END,         // the stream has been decoded and verified
    XZ_UNSUPPORTED_CHECK,  // not given: an unknown check is an XZ_OPTIONS_ERROR
    XZ_MEM_ERROR,          // the scratch heap has no room for the decoder
    XZ_MEMLIMIT_ERROR,     // not given: no dictionary is allocated
    XZ_FORMAT_ERROR,       // the input does not begin as an xz stream does
    XZ_OPTIONS_ERROR,      // the stream may be sound, but uses what this decoder lacks
    XZ_DATA_ERROR,         // the stream is damaged or cut short
    XZ_BUF_ERROR,          // the stream holds more than the output does
};

struct xz_buf {
  const uint8_t* in;
  size_t in_pos;
  size_t in_size;
  uint8_t* out;
  size_t out_pos;
  size_t out_size;
};

struct xz_dec;

// Takes the decoder from the scratch heap; null when there is no room. A single call needs no
// dictionary of its own, so the limit binds nothing.
xz_dec* xz_dec_init(xz_mode mode, uint32_t dictionary_limit);

// Decodes one whole stream. The two positions move only on success. xz_crc32_init comes first.
xz_ret xz_dec_run(xz_dec* decoder, xz_buf* buffers);

void xz_dec_end(xz_dec* decoder);
