// The copy of the event log, against a reader that knows where the input ends.
//
// Firmware gives no length with its log, so the stub has to trust that what a log describes is in
// memory. An input for which that is untrue is passed over; for any other, the stub must touch
// nothing outside it and make the record that the reader predicts.
#include "efi_stub/event_log.h"

#include "tests/fuzz/fuzzer.h"
#include "tests/rigs/fake_devices.h"

namespace {

// An input is this, the log, and the final-events table.
struct layout {
  uint16_t format, last_entry, log_size;
};

// Throws when the number is not inside `data`.
uint64_t number(const bytes& data, uint64_t offset, size_t size) {
  uint64_t value = 0;
  while (size-- != 0) value = value << 8 | data.at(offset + size);
  return value;
}

uint64_t event_size(const bytes& log, const bytes& events, uint64_t start) {
  const uint64_t algorithms = number(log, 56, 4);
  const uint64_t count = number(events, start + 8, 4);
  const bytes sound = agile_log_header();
  if (!std::equal(&log[0], &log[28], &sound[0]) || !std::equal(&log[32], &log[48], &sound[32]) ||
      algorithms == 0 || count != algorithms) {
    return 0;
  }
  uint64_t next = start + 12;
  for (uint64_t digest = 0; digest < count; ++digest) {
    uint64_t row = 0;
    while (number(log, 60 + 4 * row, 2) != number(events, next, 2)) {
      if (++row == algorithms) return 0;
    }
    next += 2 + number(log, 62 + 4 * row, 2);
  }
  const uint64_t data_size = number(events, next, 4);
  return data_size == 0 && number(events, start + 4, 4) == 0 ? 0 : next + 4 + data_size - start;
}

// Empty when no memory could hold it.
bytes predict_record(const layout& input, const bytes& log, const bytes& finals) {
  const bool is_agile = input.format == 2;
  const uint64_t size = input.last_entry + (is_agile ? event_size(log, log, input.last_entry)
                                                     : 32 + number(log, input.last_entry + 28, 4));
  if (size > 64 * MiB) return {};
  if (size > log.size()) throw std::out_of_range("the last event");

  uint64_t total = 0;
  for (uint64_t left = is_agile ? number(finals, 8, 8) & UINT32_MAX : 0; left != 0; --left) {
    const uint64_t more = event_size(log, finals, 16 + total);
    if (more == 0 || total + more > UINT32_MAX) break;
    total += more;
    if (16 + total > finals.size()) throw std::out_of_range("a final event");
  }
  return bytes_of_words({static_cast<uint32_t>(size), static_cast<uint32_t>(total)}) +
         bytes(1, input.format) + bytes(log.data(), log.data() + size) + bytes(3);
}

}  // namespace

bytes sample_input(uint32_t seed) {
  const uint16_t format = 1 + seed % 2;
  const bytes first = agile_log_header();
  const bytes event = format == 2 ? agile_event(1, noise(3)) : sha1_event(1, noise(3));
  return bytes_of_object(layout{format, static_cast<uint16_t>(first.size()),
                                static_cast<uint16_t>(first.size() + event.size())}) +
         first + event + bytes_of_words({1, 0, 2, 0}) + event + event;
}

void repair_input(std::span<uint8_t> /*input*/) {}

void test_input(const bytes& input) {
  if (input.size() < sizeof(layout)) return;
  const auto parts = *reinterpret_cast<const layout*>(input.data());
  if ((parts.format != 1 && parts.format != 2) || sizeof parts + parts.log_size > input.size()) {
    return;
  }
  const auto log_start = input.begin() + sizeof parts;
  const bytes log(log_start, log_start + parts.log_size);
  const bytes finals(log_start + parts.log_size, input.end());

  bytes expected;
  try {
    expected = predict_record(parts, log, finals);
  } catch (const std::out_of_range&) {
    return;
  }

  fake_firmware firmware;
  fake_measurer tpm(uefi::tcg2);
  const uint64_t start = address_of(firmware.place(log));
  tpm.logs[static_cast<event_log_format>(parts.format)] = {start, start + parts.last_entry};
  firmware.set_table(uefi::tcg2_final_events, firmware.place(finals));
  gather_measurement_log();
  require(firmware.table(osvar::event_log, uefi::acpi_reclaim_memory) == expected,
          "the record is as predicted");
}
