#include "efi_stub/processor.h"

#include "efi_stub/console/log.h"
#include "efi_stub/system_registers.h"
#include "efi_stub/uefi/pool.h"

struct processor_mode_record {
  uint32_t entry_cpsr;
  uint32_t entry_sctlr;
  uint32_t exit_cpsr;
  uint32_t exit_sctlr;
};

[[gnu::used]] constinit efi_guid OSVAR_PROCESSOR_MODE_RECORD_GUID =
    "ef79e4aa-3c3d-4989-b902-07a943e550d2"_guid;
processor_mode_record* processor_mode_pointer = nullptr;

efi_status check_processor_support() {
  constexpr uint32_t first_vmsa_with_lpae = 5;
  constexpr uint32_t last_vmsa_with_lpae = 7;

  log_message("Entering in %s mode with MMU %sabled\n"_info, is_in_hyp_mode() ? "HYP" : "SVC",
              is_mmu_on() ? "en" : "dis");

  pool_ptr<processor_mode_record> record;
  if (auto status = record.allocate(EfiLoaderData); failed(status)) {
    log_message("allocate_pool() failed\n"_error);
    return status;
  }
  record->entry_cpsr = read_cpsr();
  record->entry_sctlr = read_control_register();
  if (auto status = record.install(OSVAR_PROCESSOR_MODE_RECORD_GUID); failed(status)) {
    log_message("install_configuration_table() failed\n"_error);
    return status;
  }

  const uint32_t vmsa = read_vmsa_support();
  if (vmsa < first_vmsa_with_lpae || vmsa > last_vmsa_with_lpae) {
    log_message("This LPAE kernel is not supported by your CPU\n"_error);
    return EFI_UNSUPPORTED;
  }
  processor_mode_pointer = record.keep();
  return EFI_SUCCESS;
}

void record_exit_processor_mode() {
  processor_mode_pointer->exit_cpsr = read_cpsr();
  processor_mode_pointer->exit_sctlr = read_control_register();
}
