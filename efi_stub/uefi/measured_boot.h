// A TPM's protocol, and its twin for confidential computing.
#pragma once

#include "efi_stub/uefi/types.h"

constexpr efi_guid EFI_TCG2_PROTOCOL_GUID = "607f766c-7455-42be-930b-e4d76db2720f"_guid;
constexpr efi_guid EFI_TCG2_FINAL_EVENTS_TABLE_GUID = "1e2ed096-30e2-4254-bd89-863bbef82325"_guid;
constexpr efi_guid EFI_CC_MEASUREMENT_PROTOCOL_GUID = "96751a3d-72f4-41a6-a794-ed5d0e67ae6b"_guid;
constexpr efi_guid EFI_CC_FINAL_EVENTS_TABLE_GUID = "dd4a4648-2de7-4665-964d-21d9ef5fb446"_guid;

enum event_log_format : uint32_t {
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1,  // SHA-1 only
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2,    // crypto-agile
  EFI_CC_EVENT_LOG_FORMAT_TCG_2 = 2,
};

enum tcg_event_type : uint32_t { EV_NO_ACTION = 3, EV_EVENT_TAG = 6 };

// What is to be logged with a measurement. The event's data follows.
struct [[gnu::packed]] efi_tcg2_event {
  static constexpr uint16_t header_version = 1;

  uint32_t Size;
  struct [[gnu::packed]] {
    uint32_t HeaderSize;
    uint16_t HeaderVersion;
    uint32_t PCRIndex;  // for confidential computing: MrIndex
    tcg_event_type EventType;
  } Header;
};
static_assert(sizeof(efi_tcg2_event) == 18);

// What both protocols begin with.
struct measured_boot_protocol {
  unused_member GetCapability;
  efi_status (*GetEventLog)(measured_boot_protocol*, event_log_format, uint64_t* start,
                            uint64_t* last_entry, uint8_t* truncated);
  efi_status (*HashLogExtendEvent)(measured_boot_protocol*, uint64_t flags, uint64_t address,
                                   uint64_t size, const efi_tcg2_event* event);
};
static_assert(on_target(sizeof(measured_boot_protocol) == 0x0c));

struct tcg2_protocol : measured_boot_protocol {
  static constexpr efi_guid guid = EFI_TCG2_PROTOCOL_GUID;
};

struct cc_measurement_protocol : measured_boot_protocol {
  static constexpr efi_guid guid = EFI_CC_MEASUREMENT_PROTOCOL_GUID;

  efi_status (*MapPcrToMrIndex)(cc_measurement_protocol*, uint32_t pcr, uint32_t* index);
};
static_assert(on_target(sizeof(cc_measurement_protocol) == 0x10));

// The events of a log follow each other without padding.

// Each event of a SHA-1 log, and the first of a crypto-agile one. Its data follows.
struct [[gnu::packed]] tcg_pcr_event {
  uint32_t PCRIndex;
  uint32_t EventType;
  uint8_t Digest[20];
  uint32_t EventSize;
};
static_assert(sizeof(tcg_pcr_event) == 32);

// The first event of a crypto-agile log. One tcg_digest_size follows for each algorithm.
struct [[gnu::packed]] tcg_log_header {
  tcg_pcr_event event;
  char signature[16];
  uint8_t unused[8];
  uint32_t numberOfAlgorithms;
};
static_assert(sizeof(tcg_log_header) == 60);

struct [[gnu::packed]] tcg_digest_size {
  uint16_t algorithmId;
  uint16_t digestSize;
};

// Each later event. There follow the digests, each after its algorithmId; the 32-bit EventSize; and
// the data.
struct [[gnu::packed]] tcg_pcr_event2 {
  uint32_t PCRIndex;
  uint32_t EventType;
  uint32_t digest_count;
};

// The events follow, in the form of tcg_pcr_event2.
struct [[gnu::packed]] final_events_table {
  uint64_t Version;
  uint64_t NumberOfEvents;
};
