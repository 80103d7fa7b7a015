#include "efi_stub/event_log.h"

#include <string.h>

#include "efi_stub/console/log.h"
#include "efi_stub/uefi/measured_boot.h"
#include "efi_stub/uefi/pool.h"
#include "efi_stub/uefi/protocols.h"
#include "support/bytes.h"

namespace {

// The log follows at log_offset, inside what would be padding.
struct measurement_log_record {
  static constexpr size_t log_offset = 9;

  uint32_t log_size;
  uint32_t final_events_size;  // those that the copy holds too
  uint8_t log_format;
};
static_assert(sizeof(measurement_log_record) == 12);

struct firmware_log {
  event_log_format format;
  uint64_t start = 0;
  uint64_t last_entry = 0;  // 0: the log is empty
  const final_events_table* final_events = nullptr;

  const tcg_log_header& header() const {
    return *at_address<tcg_log_header>(static_cast<uint32_t>(start));
  }
};

bool is_agile_header(const tcg_log_header& header) {
  static constexpr char signature[sizeof header.signature] = "Spec ID Event03";
  static constexpr uint8_t no_digest[sizeof header.event.Digest] = {};
  return header.event.PCRIndex == 0 && header.event.EventType == EV_NO_ACTION &&
         memcmp(header.event.Digest, no_digest, sizeof no_digest) == 0 &&
         memcmp(header.signature, signature, sizeof signature) == 0 &&
         header.numberOfAlgorithms != 0;
}

const tcg_digest_size* find_algorithm(const tcg_log_header& header, uint16_t id) {
  for (uint32_t i = 0; i < header.numberOfAlgorithms; ++i) {
    const tcg_digest_size* algorithm = after<tcg_digest_size>(header) + i;
    if (algorithm->algorithmId == id) return algorithm;
  }
  return nullptr;
}

// 0 when the event or the header is malformed.
uint64_t agile_event_size(const uint8_t* start, const tcg_log_header& header) {
  const auto& event = *reinterpret_cast<const tcg_pcr_event2*>(start);
  if (!is_agile_header(header) || event.digest_count != header.numberOfAlgorithms) return 0;

  const uint8_t* next = after(event);
  for (uint32_t i = 0; i < event.digest_count; ++i) {
    const tcg_digest_size* algorithm = find_algorithm(header, load_le16(next));
    if (algorithm == nullptr) return 0;
    next += sizeof algorithm->algorithmId + algorithm->digestSize;
  }
  const uint32_t data_size = load_le32(next);
  if (event.EventType == 0 && data_size == 0) return 0;
  return static_cast<uint64_t>(next - start) + sizeof data_size + data_size;
}

uint64_t size_of_log(const firmware_log& log) {
  if (log.last_entry == 0) return 0;

  const uint8_t* last = at_address(static_cast<uint32_t>(log.last_entry));
  const uint64_t before_last = static_cast<uint32_t>(log.last_entry - log.start);
  if (log.format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2) {
    return before_last + agile_event_size(last, log.header());
  }
  return before_last + sizeof(tcg_pcr_event) +
         reinterpret_cast<const tcg_pcr_event*>(last)->EventSize;
}

// Up to the first event that is malformed, or too long to be in memory.
uint32_t size_of_final_events(const firmware_log& log) {
  if (log.final_events == nullptr) return 0;

  const uint8_t* const events = after(*log.final_events);
  uint32_t total = 0;
  for (auto left = static_cast<uint32_t>(log.final_events->NumberOfEvents); left != 0; --left) {
    const uint64_t size = agile_event_size(events + total, log.header());
    if (size == 0 || size > UINT32_MAX - address_of(events + total)) break;
    total += size;
  }
  return total;
}

void copy_measurement_log(const firmware_log& log) {
  const uint64_t log_size = size_of_log(log);
  const uint64_t record_size = sizeof(measurement_log_record) + log_size;
  pool_ptr<measurement_log_record> record;
  if (record_size > UINT32_MAX || failed(record.allocate(EfiACPIReclaimMemory, record_size))) {
    log_message("Unable to allocate memory for event log\n"_error);
    return;
  }

  memset(record.get(), 0, record_size);
  record->log_size = log_size;
  record->final_events_size = size_of_final_events(log);
  record->log_format = log.format;
  memcpy(reinterpret_cast<uint8_t*>(record.get()) + record->log_offset, &log.header(), log_size);
  if (!failed(record.install(OSVAR_MEASUREMENT_LOG_GUID))) record.keep();
}

// Copies the log of that format, if the firmware keeps one. A truncated log is as good as any.
bool gather(measured_boot_protocol& protocol, event_log_format format,
            const efi_guid* final_events_key) {
  firmware_log log{.format = format};
  uint8_t truncated = 0;
  if (failed(protocol.GetEventLog(&protocol, format, &log.start, &log.last_entry, &truncated)) ||
      log.start == 0) {
    return false;
  }
  if (final_events_key != nullptr) {
    log.final_events = static_cast<final_events_table*>(find_table_by_guid(*final_events_key));
  }
  copy_measurement_log(log);
  return true;
}

}  // namespace

void gather_measurement_log() {
  if (auto* tpm = locate_protocol<tcg2_protocol>()) {
    if (!gather(*tpm, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, &EFI_TCG2_FINAL_EVENTS_TABLE_GUID)) {
      gather(*tpm, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, nullptr);
    }
  } else if (auto* cc = locate_protocol<cc_measurement_protocol>()) {
    gather(*cc, EFI_CC_EVENT_LOG_FORMAT_TCG_2, &EFI_CC_FINAL_EVENTS_TABLE_GUID);
  }
}
