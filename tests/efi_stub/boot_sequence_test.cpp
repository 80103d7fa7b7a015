/*
 * Boots the EFI stub against a fake firmware that records calls, console output and memory in use,
 * and that can be told to fail. The first tests pose single troubles and look at the tables that a
 * boot leaves behind. The largest fails one firmware call after another on a machine with much to
 * do, and checks that a refusal gives back what it took and that a boot keeps just what the kernel
 * needs. The last turns to the fake's own rules.
 */
#include <gmock/gmock.h>

#include "tests/rigs/fake_devices.h"

namespace {

using testing::EndsWith;

TEST(boot_sequence, stops_with_a_message_and_a_status_and_gives_the_kernel_s_region_back) {
  const std::string gave_up = "EFI stub: ERROR: Failed to update FDT and exit boot services\n";
  // The number after a status counts the calls let through before the failure: AllocatePool fails
  // at once for the command line, and after one success for the options. 0x21ff pages are one
  // short of 34 MiB, too few for the kernel's region. Two stale map keys defeat the exit from boot
  // services.
  const struct {
    std::function<void(fake_firmware&)> trouble;
    efi_status status;
    std::string last_words;
  } cases[] = {
      {[](auto& firmware) { firmware.system_table.Hdr.Signature ^= 1; }, uefi::invalid_parameter,
       ""},
      {[](auto& firmware) { firmware.fail("HandleProtocol", uefi::unsupported); },
       uefi::unsupported, "ERROR: Failed to get loaded image protocol\n"},
      {[](auto& firmware) { firmware.fail("AllocatePool", uefi::device_error); },
       uefi::out_of_resources, "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n"},
      {[](auto& firmware) { firmware.fail("AllocatePool", uefi::device_error, 1); },
       uefi::device_error, "ERROR: Failed to parse options\n"},
      {[](auto& firmware) { firmware.memory_map[0].NumberOfPages = 0x21ff; }, uefi::not_found,
       "ERROR: Unable to allocate memory for uncompressed kernel.\n"
       "EFI stub: ERROR: Failed to relocate kernel\n"},
      {[](auto& firmware) { firmware.fail("AllocatePool", uefi::device_error, 5); },
       uefi::device_error, "ERROR: Unable to retrieve UEFI memory map.\n" + gave_up},
      {[](auto& firmware) { firmware.fail("AllocatePages", uefi::device_error, 1); },
       uefi::load_error, "ERROR: Unable to allocate memory for new device tree.\n" + gave_up},
      {[](auto& firmware) { firmware.stale_keys = 2; }, uefi::load_error,
       "ERROR: Exit boot services failed.\n" + gave_up},
  };
  for (const auto& [trouble, status, last_words] : cases) {
    fake_firmware firmware(u"a");
    trouble(firmware);
    EXPECT_EQ(firmware.boot(), status);
    EXPECT_THAT(firmware.console(), EndsWith(last_words));
    // EndsWith accepts any console text when the ending is empty, so this adds that a bad
    // signature prints nothing.
    EXPECT_EQ(firmware.console().empty(), last_words.empty());
    EXPECT_EQ(firmware.pages_in_use(), 0);
  }
}

TEST(boot_sequence, refuses_a_processor_without_lpae_and_records_any_other) {
  for (const uint32_t vmsa : {4, 5, 7, 8}) {
    fake_firmware firmware;
    firmware.vmsa = vmsa;
    firmware.cpsr = 0x1da;
    firmware.control_register = 0x30;
    // The change during SetVirtualAddressMap tells the halves of the record apart: 0x30 was read
    // before the call took effect, 0x31 afterwards.
    firmware.interfere = [&](const std::string& service) {
      if (service == "SetVirtualAddressMap") firmware.control_register = 0x31;
      return uefi::success;
    };
    const efi_status status = firmware.boot();
    const bytes record = firmware.table(osvar::processor_mode, uefi::loader_data);
    if (vmsa == 5 || vmsa == 7) {
      EXPECT_EQ(record, bytes_of_words({0x1da, 0x30, 0x1da, 0x31}));
    } else {
      EXPECT_EQ(status, uefi::unsupported);
      EXPECT_EQ(record, bytes{});
      EXPECT_THAT(firmware.console(),
                  EndsWith("Entering in HYP mode with MMU disabled\n"
                           "EFI stub: ERROR: This LPAE kernel is not supported by your CPU\n"));
    }
  }
}

TEST(boot_sequence, leaves_the_kernel_an_empty_reservation_list) {
  fake_firmware firmware;
  ASSERT_EQ(firmware.boot(), uefi::success);
  EXPECT_EQ(firmware.table(osvar::reservation_list, uefi::loader_data), bytes(16));
}

// A machine on which every stage has work to do.
struct busy_machine {
  busy_machine(const efi_guid& measuring, const bytes& tree) : measurer(measuring) {
    measurer.set_log(uefi::agile_log, agile_log_header(), agile_event(1, {}));
    // With TCG2 the RAM disk can come from a loader, with the other protocol there is none and the
    // initrd= files remain, so the two rounds cover both sources.
    if (measuring == uefi::tcg2) loader.emplace(noise(5000));
    other_volume.files[u"tree"] = {tree};
    firmware.set_table(uefi::device_tree, firmware.place(tree));
    firmware.set_table(osvar::seed, firmware.hand_out(bytes_of_words({4, 0x5eed})));
    firmware.set_variable(u"RandomSeed", osvar::seed, {noise(8)});
    firmware.set_variable(u"SecureBoot", uefi::global_variable, {{1}});
    firmware.set_variable(u"SetupMode", uefi::global_variable, {{1}});
    // The first attempt to exit meets a stale map key and has to be repeated.
    firmware.stale_keys = 1;
  }

  // The command line, the reservation list if it could not be installed, and the initial RAM disk.
  void expect_only_what_may_stay(size_t more_pool, size_t more_pages) const {
    size_t pool = 0;
    // Blocks are told apart by content: 16 zero bytes are the reservation list, and the command
    // line starts with "initrd=".
    for (const bytes& block : firmware.pool_outside_tables()) {
      if (block != bytes(16) && !std::string(block.begin(), block.end()).starts_with("initrd=")) {
        ++pool;
      }
    }
    const bytes disk = firmware.table(osvar::initrd, uefi::loader_data);
    EXPECT_EQ(pool, more_pool);
    // The disk's size is the table's second word, at offset 4. A disk of 5000 bytes takes two
    // pages.
    EXPECT_EQ(firmware.pages_in_use(),
              more_pages + (disk.empty() ? 0 : uefi::pages_for(load_le32(&disk[4]))));
    EXPECT_EQ(firmware.open_objects, 0);
  }

  // Declared first, so it is built before the fakes below and outlives them.
  fake_firmware firmware{
      u"initrd=a initrd=b dtb=Disk()/tree efi=debug,disable_early_pci_dma video=efifb:list"};
  // Each file fits into a 4 KiB page, but their 4400 bytes together do not.
  fake_volume own_volume{fake_volume::of_the_image, {{u"a", {noise(3500)}}, {u"b", {noise(900)}}}};
  fake_volume other_volume{fake_volume::elsewhere, {}};
  fake_path_parser parser;
  std::optional<fake_initrd_loader> loader;
  fake_measurer measurer;
  fake_rng rng;
  fake_display display{{{0, 640, 480, uefi::pixel_bgr, {}, 640}}, 0};
  fake_pci_device bridge{1, 0x0604, 7};
};

TEST(boot_sequence, ends_in_the_kernel_or_a_clean_failure_whichever_firmware_call_fails) {
  const bytes tree = compile_tree("/ {};");
  for (const efi_guid& measuring : {uefi::tcg2, uefi::cc_measurement}) {
    std::map<bool, int> boots_that_failed;
    // `calls` grows to the longest boot seen so far, so calls that are made only after a failure
    // get their turn as well. It starts at 1 to let the first round run.
    for (size_t failing = 1, calls = 1; failing <= calls; ++failing) {
      busy_machine machine(measuring, tree);
      fake_firmware& firmware = machine.firmware;
      firmware.interfere = [&](const std::string&) {
        // The count already includes the call being asked about, so exactly the one numbered
        // `failing` fails.
        return firmware.calls.size() == failing ? uefi::device_error : uefi::success;
      };
      const efi_status status = firmware.boot();
      ++boots_that_failed[failed(status)];
      calls = std::max(calls, firmware.calls.size());
      SCOPED_TRACE("call " + std::to_string(failing) + ":\n" + firmware.console());

      if (failed(status)) {
        machine.expect_only_what_may_stay(0, 0);
        EXPECT_EQ(find_table_by_guid(osvar::framebuffer), nullptr);
        EXPECT_THAT(firmware.console(), testing::HasSubstr("ERROR: "));
      } else {
        // The remap table; the kernel's region, the new tree and the file that it came from.
        machine.expect_only_what_may_stay(
            1, uefi::pages_for(34 * MiB) + machine.other_volume.names_asked_for.size());
      }
    }
    std::cout << boots_that_failed[false] << " boots, " << boots_that_failed[true] << " refusals\n";
    // Unless both outcomes occur, one of the branches above has tested nothing.
    EXPECT_GT(boots_that_failed[false], 0);
    EXPECT_GT(boots_that_failed[true], 0);
  }
}

TEST(fake_firmware, ends_the_test_when_a_rule_is_broken) {
  fake_firmware firmware;
  const efi_boot_services& services = boot_services();
  void* const block = firmware.hand_out({1});
  firmware.set_table(osvar::processor_mode, block);
  // EXPECT_DEATH runs its statement in a child process, so the firmware here is unharmed and can
  // still boot below.
  EXPECT_DEATH(ignore(services.FreePool(block)), "no table points at freed memory");
  EXPECT_DEATH(ignore(services.FreePool(&firmware)), "only pool in use is freed");
  ASSERT_EQ(firmware.boot(), uefi::success);
  // 0x2001 pages are 32 MiB and one page more, which takes in pages that are not in use.
  EXPECT_DEATH(ignore(services.FreePages(0x40003000, 0x2001)), "only pages in use are freed");
  EXPECT_DEATH(ignore(services.Stall(1)), "no Stall after the exit");
}

}  // namespace
