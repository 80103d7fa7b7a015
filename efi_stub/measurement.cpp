#include "efi_stub/measurement.h"

#include <string.h>

#include "efi_stub/console/log.h"
#include "efi_stub/uefi/measured_boot.h"
#include "efi_stub/uefi/pool.h"
#include "efi_stub/uefi/protocols.h"
#include "support/bytes.h"

namespace {

constexpr uint32_t measurement_pcr = 9;
constexpr uint32_t initrd_measurement_id = 0x8f3b22ec;
constexpr uint32_t load_options_measurement_id = 0x8f3b22ed;

struct measured_event_descriptor {
  uint32_t pcr_index;
  uint32_t event_id;
  uint32_t description_size;  // with the NUL
  char description[52];
};

constexpr measured_event_descriptor measured_event_table[] = {
    {measurement_pcr, initrd_measurement_id, sizeof "Osvar initrd", "Osvar initrd"},
    {measurement_pcr, load_options_measurement_id, sizeof "LOADED_IMAGE::LoadOptions",
     "LOADED_IMAGE::LoadOptions"},
};

// The description follows.
struct [[gnu::packed]] tagged_event {
  efi_tcg2_event event;
  uint32_t id;
  uint32_t description_size;
};
static_assert(sizeof(tagged_event) == 26);

efi_status extend(measured_boot_protocol& protocol, uint32_t register_index,
                  const measured_event_descriptor& row, const void* data, uint32_t size) {
  const uint32_t record_size = sizeof(tagged_event) + row.description_size;
  pool_ptr<tagged_event> record;
  if (auto status = record.allocate(EfiLoaderData, record_size); failed(status)) return status;

  *record = {{record_size,
              {sizeof efi_tcg2_event::Header, efi_tcg2_event::header_version, register_index,
               EV_EVENT_TAG}},
             row.event_id,
             row.description_size};
  memcpy(after(*record), row.description, row.description_size);
  return protocol.HashLogExtendEvent(&protocol, 0, address_of(data), size, &record->event);
}

}  // namespace

efi_status measure_into_pcr(const void* data, uint32_t size, measured_event event) {
  const measured_event_descriptor& row = measured_event_table[event];

  efi_status status = EFI_SUCCESS;
  if (auto* tpm = locate_protocol<tcg2_protocol>()) {
    status = extend(*tpm, row.pcr_index, row, data, size);
  } else if (auto* cc = locate_protocol<cc_measurement_protocol>()) {
    uint32_t register_index = 0;
    status = cc->MapPcrToMrIndex(cc, row.pcr_index, &register_index);
    if (!failed(status)) status = extend(*cc, register_index, row, data, size);
  } else {
    return EFI_UNSUPPORTED;
  }

  if (failed(status)) {
    log_message("Failed to measure data for event %d: 0x%lx\n"_warning, event, status);
  }
  return status;
}
