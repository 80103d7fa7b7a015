#include "efi_stub/entropy.h"

#include <string.h>

#include <algorithm>

#include "efi_stub/console/log.h"
#include "efi_stub/uefi/pool.h"
#include "efi_stub/uefi/protocols.h"
#include "efi_stub/uefi/rng.h"
#include "support/bytes.h"

namespace {

constexpr uint32_t rng_seed_size = 32;
constexpr uint32_t largest_previous_seed = 512;
constexpr char16_t seed_variable[] = u"RandomSeed";

// The seed follows.
struct entropy_record {
  uint32_t seed_size;

  uint8_t* seed() { return after(*this); }
  uint8_t* seed_end() { return seed() + seed_size; }
};

// Volatile, because the compiler may drop stores to memory that nothing reads again.
void wipe(void* memory, uint32_t size) {
  std::fill_n(static_cast<volatile uint8_t*>(memory), size, 0);
}

efi_status read_seed_variable(uintn& size, void* data) {
  return runtime_services().GetVariable(seed_variable, &OSVAR_ENTROPY_RECORD_GUID, nullptr, &size,
                                        data);
}

efi_status add_from_rng(entropy_record& record, rng_protocol& rng) {
  efi_status status = rng.GetRNG(&rng, &EFI_RNG_ALGORITHM_RAW, rng_seed_size, record.seed_end());
  if (status == EFI_UNSUPPORTED) {
    status = rng.GetRNG(&rng, nullptr, rng_seed_size, record.seed_end());
  }
  if (!failed(status)) record.seed_size += rng_seed_size;
  return status;
}

// The bytes count only once the variable is gone: no two boots may have the same.
efi_status add_from_variable(entropy_record& record, uint32_t room) {
  uintn size = room;
  efi_status status = read_seed_variable(size, record.seed_end());
  if (!failed(status)) {
    status =
        runtime_services().SetVariable(seed_variable, &OSVAR_ENTROPY_RECORD_GUID, 0, 0, nullptr);
  }
  if (failed(status)) {
    wipe(record.seed_end(), std::min(size, room));
  } else {
    record.seed_size += size;
  }
  return status;
}

void warn(const char* failure, const entropy_record* previous) {
  log_message(failure);
  if (previous != nullptr) log_message("Retaining bootloader-supplied seed only"_warning);
}

}  // namespace

efi_status install_entropy_record() {
  auto* const rng = locate_protocol<rng_protocol>();
  uintn variable_size = 0;
  ignore(read_seed_variable(variable_size, nullptr));
  if (rng == nullptr && variable_size == 0) return EFI_NOT_FOUND;

  auto* const previous =
      static_cast<entropy_record*>(find_table_by_guid(OSVAR_ENTROPY_RECORD_GUID));
  const uint32_t taken_over =
      previous != nullptr && previous->seed_size <= largest_previous_seed ? previous->seed_size : 0;
  const uint32_t fixed_size =
      sizeof(entropy_record) + (rng != nullptr ? rng_seed_size : 0) + taken_over;
  const uint32_t size = fixed_size + std::min(variable_size, UINT32_MAX - fixed_size);

  pool_ptr<entropy_record> record;
  efi_status status = record.allocate(EfiACPIReclaimMemory, size);
  if (failed(status)) {
    warn("Failed to allocate memory for RNG seed.\n"_warning, previous);
    return status;
  }

  record->seed_size = 0;
  if (rng != nullptr) status = add_from_rng(*record, *rng);
  if (variable_size != 0) status = add_from_variable(*record, variable_size);
  const bool has_fresh_bytes = record->seed_size != 0;
  if (has_fresh_bytes) {
    if (taken_over != 0) memcpy(record->seed_end(), previous->seed(), taken_over);
    record->seed_size += taken_over;
    status = record.install(OSVAR_ENTROPY_RECORD_GUID);
  }
  if (!has_fresh_bytes || failed(status)) {
    wipe(record.get(), size);
    warn("Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable\n"_warning, previous);
    return status;
  }

  record.keep();
  if (taken_over != 0) {
    const pool_ptr<entropy_record> replaced(previous);
    wipe(replaced->seed(), taken_over);
  }
  return EFI_SUCCESS;
}
