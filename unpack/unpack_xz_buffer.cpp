#include "unpack/unpack_xz_buffer.h"

#include "unpack/xz/crc32.h"
#include "unpack/xz/xz.h"

namespace {

// Decodes the whole input into the whole output in one run and turns the verdict into 0 or a
// message for the callback. The CRC table is set up before the decoder is created and run.
xz_ret decode(std::span<const uint8_t> input, std::span<uint8_t> output) {
  xz_crc32_init();
  xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
  if (decoder == nullptr) return XZ_MEM_ERROR;

  xz_buf buffers{input.data(), 0, input.size(), output.data(), 0, output.size()};
  const xz_ret result = xz_dec_run(decoder, &buffers);
  // Reached after failures too, so the decoder is released whatever the result.
  xz_dec_end(decoder);
  return result;
}

const char* describe_failure(xz_ret result) {
  switch (result) {
    case XZ_MEM_ERROR: return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR: return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
      return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    // An output that is too small ends up here as well.
    case XZ_BUF_ERROR: return "XZ-compressed data is corrupt";
    default: return "Bug in the XZ decompressor";
  }
}

}  // namespace

int unpack_xz_buffer(std::span<const uint8_t> input, std::span<uint8_t> output,
                     void (*report_error)(const char* message)) {
  const xz_ret result = decode(input, output);
  // Any other result is a failure, even XZ_OK, which falls to the default message.
  if (result == XZ_STREAM_END) return 0;

  // The -1 is only seen if the callback returns, which halt_with_message does not.
  report_error(describe_failure(result));
  return -1;
}
