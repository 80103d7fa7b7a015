#include "efi_stub/command_line.h"

#include "efi_stub/console/format.h"
#include "efi_stub/console/log.h"
#include "efi_stub/console/unicode.h"
#include "efi_stub/measurement.h"
#include "efi_stub/options.h"
#include "efi_stub/uefi/pool.h"
#include "support/text.h"

namespace {

// Steers the stub when the load options are empty. The kernel never sees it.
constexpr char builtin_command_line[] = "";

// The UTF-8 size of the options' first line. One that is too long is cut at its last white space
// outside quotes, so that the kernel gets no part of a parameter.
uint32_t line_length(std::u16string_view options) {
  uint32_t length = 0;
  uint32_t cut = 0;
  bool in_quotes = false;

  const char16_t* const end = options.data() + options.size();
  for (const char16_t* next = options.data(); next != end && *next != u'\0' && *next != u'\n';) {
    if (is_high_surrogate(*next) && next + 1 == end) break;
    const char32_t character = read_utf16(next);
    const uint32_t size = utf8_size(character);

    if (character == '"') in_quotes = !in_quotes;
    if (size == 1 && is_of_class(static_cast<char>(character), white_space) && !in_quotes) {
      cut = length;
    }
    length += size;
    if (length > longest_command_line) {
      log_message("Command line is too long: truncated to %d bytes\n"_error, cut);
      return cut;
    }
  }
  return length;
}

pool_ptr<char> load_options_to_utf8(const loaded_image_protocol& image) {
  if (image.options_size() != 0) {
    ignore(measure_into_pcr(image.LoadOptions, image.options_size(), load_options_event));
  }
  const uint32_t length = line_length(image.options());
  pool_ptr<char> line;
  if (!failed(line.allocate(EfiLoaderData, length + 1))) {
    format_string(line.get(), length + 1, "%.*ls", length, image.LoadOptions);
  }
  return line;
}

}  // namespace

efi_status acquire_command_line(const loaded_image_protocol& image, const char*& command_line) {
  pool_ptr<char> line = load_options_to_utf8(image);
  if (!line) {
    log_message("getting command line via LOADED_IMAGE_PROTOCOL\n"_error);
    return EFI_OUT_OF_RESOURCES;
  }

  efi_status status = *line == '\0' ? apply_boot_options(builtin_command_line) : EFI_SUCCESS;
  if (!failed(status)) status = apply_boot_options(line.get());
  if (failed(status)) {
    log_message("Failed to parse options\n"_error);
    return status;
  }
  command_line = line.keep();
  return EFI_SUCCESS;
}
