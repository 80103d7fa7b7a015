#include "efi_stub/secure_boot.h"

#include "efi_stub/console/log.h"
#include "efi_stub/uefi/system_table.h"

namespace {

constexpr efi_guid MOK_STATE_VENDOR_GUID = "605dab50-e046-4300-abb6-3dd810dd8b23"_guid;

efi_status read_byte(const char16_t* name, const efi_guid& vendor, uint8_t& value,
                     uint32_t* attributes = nullptr) {
  uintn size = sizeof value;
  return runtime_services().GetVariable(name, &vendor, attributes, &size, &value);
}

// Whether a first-stage loader says that it verifies nothing. Anyone may have stored a non-volatile
// variable during an earlier boot; a volatile one comes from this boot's loader.
bool is_verification_off() {
  uint8_t state = 0;
  uint32_t attributes = 0;
  return !failed(read_byte(u"MokSBStateRT", MOK_STATE_VENDOR_GUID, state, &attributes)) &&
         (attributes & EFI_VARIABLE_NON_VOLATILE) == 0 && state == 1;
}

}  // namespace

secure_boot_state evaluate_secure_boot() {
  uint8_t secure_boot = 0;
  const efi_status status = read_byte(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
  if (status == EFI_NOT_FOUND) return secure_boot_disabled;
  if (failed(status)) {
    log_message("Could not determine UEFI Secure Boot status.\n"_error);
    return secure_boot_undetermined;
  }

  uint8_t setup_mode = 0;
  ignore(read_byte(u"SetupMode", EFI_GLOBAL_VARIABLE, setup_mode));
  if (secure_boot == 0 || setup_mode == 1 || is_verification_off()) return secure_boot_disabled;

  log_message("UEFI Secure Boot is enabled.\n"_info);
  return secure_boot_enabled;
}
