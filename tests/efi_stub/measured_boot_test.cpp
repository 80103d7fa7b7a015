/*
 * Covers the two halves of measured boot: extending a register with an event, and copying the
 * firmware's event log into a table for the kernel. Fake measurers play the TPM and the
 * confidential-computing protocol, recording what they are given or offering a log. Expected
 * events and records are built byte by byte, so the tests also pin down their layout.
 */
#include <gmock/gmock.h>

#include "efi_stub/event_log.h"
#include "efi_stub/measurement.h"
#include "tests/rigs/fake_devices.h"

namespace {

// The fields before the text take 26 bytes, so the text and its NUL fill size - 26: "Osvar initrd"
// needs 13, hence 39.
bytes tagged_event(uint32_t size, uint32_t index, uint32_t id, const std::string& text) {
  return bytes_of_words({size, 14}) + bytes{1, 0} + bytes_of_words({index, 6, id, size - 26}) +
         bytes_of(text) + bytes(1);
}

TEST(measurement, goes_to_the_tpm_or_else_to_the_register_that_stands_for_its_pcr) {
  fake_firmware firmware;
  const bytes data = noise(99);
  const uint8_t* const placed = firmware.place(data);
  EXPECT_EQ(measure_into_pcr(placed, 99, initrd_event), uefi::unsupported);

  fake_measurer cc(uefi::cc_measurement);
  EXPECT_EQ(measure_into_pcr(placed, 99, initrd_event), uefi::success);
  // The other measurer still exists here, so this also shows that the TPM is preferred when both
  // are present.
  fake_measurer tpm(uefi::tcg2);
  EXPECT_EQ(measure_into_pcr(placed, 99, load_options_event), uefi::success);

  using testing::ElementsAre, testing::Pair;
  EXPECT_THAT(cc.measured,
              ElementsAre(Pair(data, tagged_event(39, 109, 0x8f3b22ec, "Osvar initrd"))));
  EXPECT_THAT(
      tpm.measured,
      ElementsAre(Pair(data, tagged_event(52, 9, 0x8f3b22ed, "LOADED_IMAGE::LoadOptions"))));
  EXPECT_EQ(firmware.console(), "");
}

// The log follows a nine-byte header directly, and three zero bytes follow the log, so the record
// is 12 bytes longer than its log.
bytes log_record(uint8_t format, const bytes& log, size_t final_events_size = 0) {
  return bytes_of_words(
             {static_cast<uint32_t>(log.size()), static_cast<uint32_t>(final_events_size)}) +
         bytes{format} + log + bytes(3);
}

bytes gather(const fake_firmware& firmware) {
  gather_measurement_log();
  return firmware.table(osvar::event_log, uefi::acpi_reclaim_memory);
}

bytes with_byte(bytes data, size_t offset, uint8_t value) {
  data.at(offset) = value;
  return data;
}

TEST(event_log, is_copied_up_to_its_last_sound_event) {
  const bytes header = agile_log_header();
  const bytes event = agile_event(1, noise(7));
  // Firmware points at the start of the last event, so its size has to be worked out from the
  // header's algorithm list. If that fails, the log is still published without that event. The
  // case with no algorithms zeroes both counts, so that they agree and only the zero itself can be
  // the reason.
  const std::tuple<const char*, bytes, bytes, bool> cases[] = {
      {"sound", header + event, event, true},
      {"the header's PCR", with_byte(header, 0, 1), event, false},
      {"the header's type", with_byte(header, 4, 4), event, false},
      {"the header's digest", with_byte(header, 27, 1), event, false},
      {"the signature's NUL", with_byte(header, 47, 1), event, false},
      {"no algorithms", with_byte(header, 56, 0), with_byte(event, 8, 0), false},
      {"another count", header, with_byte(event, 8, 1), false},
      {"an unknown algorithm", header, with_byte(event, 46, 5), false},
      {"neither type nor data", header, agile_event(0, {}), false},
  };
  for (const auto& [name, before_last, last, is_copied] : cases) {
    fake_firmware firmware;
    fake_measurer tpm(uefi::tcg2);
    tpm.set_log(uefi::agile_log, before_last, last);
    EXPECT_EQ(gather(firmware), log_record(2, is_copied ? before_last + last : before_last))
        << name;
  }
}

TEST(event_log, comes_with_the_size_of_its_protocol_s_final_events) {
  const bytes event = agile_event(1, noise(7));
  const bytes no_data = agile_event(1, {});
  // The last four bytes are the data size; 0xffffffc0 there takes the running total past 32 bits,
  // so counting stops before this event.
  const bytes too_long = bytes(no_data.begin(), no_data.end() - 4) + bytes_of_words({0xffffffc0});
  for (const auto& [protocol, final_events_size] :
       {std::pair{uefi::tcg2, 2 * event.size()}, {uefi::cc_measurement, event.size()}}) {
    fake_firmware firmware;
    fake_measurer measurer(protocol);
    measurer.set_log(uefi::agile_log, agile_log_header(), event);
    // The table announces two events though three are in memory, so the count must be what ends
    // the walk. The other table announces nine but only its first is usable.
    firmware.set_table(uefi::tcg2_final_events,
                       firmware.place(bytes_of_words({1, 0, 2, 0}) + event + event + event));
    firmware.set_table(uefi::cc_final_events,
                       firmware.place(bytes_of_words({1, 0, 9, 0}) + event + too_long));
    EXPECT_EQ(gather(firmware), log_record(2, agile_log_header() + event, final_events_size));
  }
}

TEST(event_log, falls_back_to_sha1_only_on_a_tpm) {
  const bytes event = sha1_event(1, noise(5));
  for (const efi_guid& protocol : {uefi::tcg2, uefi::cc_measurement}) {
    fake_firmware firmware;
    fake_measurer measurer(protocol);
    // Zero addresses mean that the protocol has no log in the newer format.
    measurer.logs[uefi::agile_log] = {0, 0};
    measurer.set_log(uefi::sha1_log, event, event);
    EXPECT_EQ(gather(firmware), protocol == uefi::tcg2 ? log_record(1, event + event) : bytes{});
  }
}

TEST(event_log, may_be_empty_but_not_so_long_that_its_size_wraps) {
  fake_firmware firmware;
  fake_measurer tpm(uefi::tcg2);
  // The event is 32 + 0xffffffd8 = 0xfffffff8 bytes long; the record's 12 extra bytes would wrap
  // that to 4 in 32 bits.
  tpm.set_log(uefi::sha1_log, {}, bytes(28) + bytes_of_words({0xffffffd8}));
  EXPECT_EQ(gather(firmware), bytes{});
  EXPECT_EQ(firmware.console(), "EFI stub: ERROR: Unable to allocate memory for event log\n");

  // No last entry means an empty log, which still gets a record with size 0.
  tpm.logs[uefi::sha1_log].last_entry = 0;
  EXPECT_EQ(gather(firmware), log_record(1, {}));
}

}  // namespace
