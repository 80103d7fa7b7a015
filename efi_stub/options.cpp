#include "efi_stub/options.h"

#include <string.h>

#include "efi_stub/console/log.h"
#include "efi_stub/graphics_request.h"
#include "efi_stub/uefi/pool.h"
#include "support/text.h"

bool noinitrd_flag = false;
bool novamap_flag = false;
bool disable_early_pci_dma_flag = false;

namespace {

bool option_list_contains(const char* list, const char* word) {
  for (; *list != '\0'; list = next_list_item(list)) {
    if (skip_prefix(list, word) && is_list_item_end(list)) return true;
  }
  return false;
}

void apply_efi_options(const char* list) {
  if (option_list_contains(list, "novamap")) novamap_flag = true;
  if (option_list_contains(list, "disable_early_pci_dma")) disable_early_pci_dma_flag = true;
  if (option_list_contains(list, "no_disable_early_pci_dma")) disable_early_pci_dma_flag = false;
  if (option_list_contains(list, "debug")) log_threshold = debug_log_threshold;
}

void apply_option(const char* name, const char* value) {
  if (strcmp(name, "quiet") == 0) log_threshold = quiet_log_threshold;
  if (strcmp(name, "noinitrd") == 0) noinitrd_flag = true;
  if (value == nullptr) return;
  if (strcmp(name, "efi") == 0) apply_efi_options(value);
  if (strcmp(name, "video") == 0 && skip_prefix(value, "efifb:")) parse_framebuffer_options(value);
}

}  // namespace

char* split_next_parameter(char* text, const char*& name, const char*& value) {
  char* end = text;
  char* equals = nullptr;
  for (bool in_quotes = false; *end != '\0' && (in_quotes || !is_of_class(*end, white_space));
       ++end) {
    if (*end == '"') in_quotes = !in_quotes;
    if (*end == '=' && equals == nullptr) equals = end;
  }
  char* const next = advance_past_white_space(end);

  // A quote that opens the parameter or its value goes, and takes a closing one with it.
  const auto unquote = [end](char* start) {
    if (*start != '"') return start;
    if (end[-1] == '"') end[-1] = '\0';
    return start + 1;
  };
  value = equals == nullptr ? nullptr : unquote(equals + 1);
  name = unquote(text);
  if (equals != nullptr) *equals = '\0';
  *end = '\0';
  return next;
}

efi_status apply_boot_options(const char* line) {
  if (line == nullptr) return EFI_SUCCESS;

  // Splitting writes into the text, and the kernel gets the line as it came.
  const size_t length = strnlen(line, longest_command_line);
  pool_ptr<char> copy;
  if (auto status = copy.allocate(EfiLoaderData, length + 1); failed(status)) return status;
  memcpy(copy.get(), line, length);
  copy.get()[length] = '\0';

  for (char* rest = advance_past_white_space(copy.get()); *rest != '\0';) {
    const char* name = nullptr;
    const char* value = nullptr;
    rest = split_next_parameter(rest, name, value);
    if (value == nullptr && strcmp(name, "--") == 0) break;
    apply_option(name, value);
  }
  return EFI_SUCCESS;
}
