/*
 * Runs install_entropy_record() against combinations of a random number protocol, a stored
 * variable and a seed from an earlier loader. Each source has its own fill byte, so the resulting
 * record shows which ones were joined and in what order, and freed memory can be searched for
 * remains. One service may be made to fail, to show which seed is then kept and whether the
 * variable survives.
 */
#include "efi_stub/entropy.h"

#include <gmock/gmock.h>

#include "tests/rigs/fake_devices.h"

namespace {

// A record is a 32-bit length followed by the seed.
bytes record_of(const bytes& seed) {
  return bytes_of_words({static_cast<uint32_t>(seed.size())}) + seed;
}

TEST(entropy, joins_its_sources_uses_the_variable_once_and_frees_no_seed) {
  // 512 bytes are the most that is accepted from an earlier record; one of 513 is ignored.
  const bytes raw(32, 0xa1), fallback(32, 0xa2), stored(9, 0xa3), earlier(512, 0xa4),
      too_long(513, 0xa4);
  const std::string no_seed =
      "EFI stub: WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable\n";
  const std::string retained = "EFI stub: WARNING: Retaining bootloader-supplied seed only";
  const struct {
    bool has_rng;
    bytes variable, previous;
    const char* failing;
    efi_status status;
    bytes seed;
    bool variable_stays;
    std::string warnings;
  } cases[] = {
      {true, stored, earlier, "", uefi::success, raw + stored + earlier, false, ""},
      {true, {}, too_long, "", uefi::success, raw, false, ""},
      {false, stored, {}, "", uefi::success, stored, false, ""},
      {false, {}, earlier, "", uefi::success, earlier, false, ""},
      {true, {}, {}, "GetRNG", uefi::unsupported, fallback, false, ""},
      {true, stored, {}, "GetRNG", uefi::not_ready, stored, false, ""},
      {true, {}, {}, "GetRNG", uefi::not_ready, {}, false, no_seed},
      {true, stored, {}, "SetVariable", uefi::device_error, raw, true, ""},
      {false, stored, earlier, "SetVariable", uefi::device_error, earlier, true,
       no_seed + retained},
      {true, stored, earlier, "InstallConfigurationTable", uefi::device_error, earlier, false,
       no_seed + retained},
      {true, stored, earlier, "AllocatePool", uefi::out_of_resources, earlier, true,
       "EFI stub: WARNING: Failed to allocate memory for RNG seed.\n" + retained},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    fake_firmware firmware;
    std::optional<fake_rng> rng;
    if (test.has_rng) rng.emplace();
    if (!test.variable.empty()) {
      firmware.set_variable(u"RandomSeed", osvar::seed, {test.variable});
    }
    if (!test.previous.empty()) {
      firmware.set_table(osvar::seed, firmware.hand_out(record_of(test.previous)));
    }
    firmware.fail(test.failing, test.status);

    // Tells which record to expect: a new one lies in ACPI reclaim memory, the earlier one stays
    // where the loader put it.
    const bool is_new = !failed(install_entropy_record());
    bytes record =
        firmware.table(osvar::seed, is_new ? uefi::acpi_reclaim_memory : uefi::loader_data);
    // A variable that couldn't be deleted would be used again at the next boot, so its bytes
    // mustn't appear anywhere in the record, not even behind the seed. Hence this comes before the
    // record is shortened.
    if (test.variable_stays) EXPECT_THAT(record, testing::Not(testing::Contains(stored[0])));
    record.resize(std::min(record.size(), 4 + test.seed.size()));
    EXPECT_EQ(record, test.seed.empty() ? bytes{} : record_of(test.seed));
    EXPECT_EQ(firmware.variables.size(), test.variable_stays ? 1 : 0);
    EXPECT_EQ(firmware.console(), test.warnings);
    // A replaced record is freed, except the one that is too long.
    EXPECT_EQ(firmware.pool_outside_tables().size(), test.previous == too_long ? 1 : 0);
    // Pool memory must be wiped before it is freed.
    EXPECT_THAT(firmware.freed_pool,
                testing::Each(testing::Not(testing::AnyOf(0xa1, 0xa2, 0xa3, 0xa4))));
  }
}

}  // namespace
