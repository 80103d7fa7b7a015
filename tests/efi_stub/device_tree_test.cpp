/*
 * Boots the stub on a fake firmware and inspects what the kernel would receive: the device tree,
 * and through its /chosen node the memory map with the virtual addresses of the runtime regions.
 * The helpers read the tree that the boot left in firmware.joined, so they need a boot that got as
 * far as the kernel. Other tests make the boot fail and look at the console and the pages still in
 * use. The last one calls the PCI code by itself, without a boot.
 */
#include <gmock/gmock.h>
#include <libfdt.h>

#include "efi_stub/devicetree/pci_bus_masters.h"
#include "tests/rigs/fake_devices.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;

// Gives empty bytes for a missing node, a missing property and a property without a value alike:
// fdt_path_offset() then returns a negative offset, or fdt_getprop() null.
bytes property(const fake_firmware& firmware, const char* node, const char* name) {
  const void* tree = firmware.joined.value().tree;
  int size = 0;
  const auto* value =
      static_cast<const uint8_t*>(fdt_getprop(tree, fdt_path_offset(tree, node), name, &size));
  return value == nullptr ? bytes{} : bytes(value, value + size);
}

// Device tree numbers are big-endian, so the first byte ends up highest: 00 00 00 30 becomes 48.
// The size is checked too, since a kernel reading 8 bytes can't use a property of 4.
uint64_t chosen_number(const fake_firmware& firmware, const char* name, size_t size) {
  const bytes value = property(firmware, "/chosen", name);
  EXPECT_EQ(value.size(), size) << name;
  uint64_t number = 0;
  for (const uint8_t byte : value) number = number << 8 | byte;
  return number;
}

std::vector<uint64_t> virtual_starts(std::span<const uint8_t> map) {
  std::vector<uint64_t> starts;
  // Steps by the firmware's descriptor size, not by sizeof, because UEFI lets descriptors be
  // larger than the structure.
  for (size_t offset = 0; offset < map.size(); offset += fake_firmware::descriptor_size) {
    starts.push_back(reinterpret_cast<const efi_memory_descriptor*>(&map[offset])->VirtualStart);
  }
  return starts;
}

// Follows the address and size in /chosen, so it sees the map just as the kernel would.
std::vector<uint64_t> virtual_starts_for_kernel(const fake_firmware& firmware) {
  return virtual_starts({at_address(chosen_number(firmware, "osvar,uefi-mmap-start", 8)),
                         chosen_number(firmware, "osvar,uefi-mmap-size", 4)});
}

TEST(device_tree, is_the_firmware_s_without_reservations_and_with_chosen_filled_in) {
  // The old osvar,uefi-mmap-start has 4 bytes and must be replaced by one of 8, while "kept" must
  // survive. Without load options the tree's own bootargs stay.
  const bytes source = compile_tree(
      "/memreserve/ 1 2; /memreserve/ 3 4;"
      "/ { chosen { bootargs = \"old\"; kept = [07]; osvar,uefi-mmap-start = <1>; }; };");
  for (const auto& [options, bootargs] : {std::pair{u"", "old"}, {u"a new line", "a new line"}}) {
    fake_firmware firmware(options);
    firmware.set_table(uefi::device_tree, firmware.place(source));
    ASSERT_EQ(firmware.boot(), uefi::success);

    const auto [destination, tree, size] = *firmware.joined;
    EXPECT_EQ(destination, 0x40008000);
    EXPECT_EQ(fdt_check_full(tree, size), 0);
    EXPECT_LT(size, 1 * KiB) << "it is packed";
    EXPECT_EQ(fdt_num_mem_rsv(tree), 0);
    EXPECT_EQ(property(firmware, "/chosen", "kept"), bytes{7});
    EXPECT_EQ(property(firmware, "/chosen", "bootargs"), bytes_of(bootargs) + bytes(1));
    EXPECT_EQ(chosen_number(firmware, "osvar,uefi-system-table", 8),
              address_of(saved_system_table));
    EXPECT_EQ(chosen_number(firmware, "osvar,uefi-mmap-desc-size", 4), 48);
    EXPECT_EQ(chosen_number(firmware, "osvar,uefi-mmap-desc-ver", 4), 1);
    EXPECT_EQ(chosen_number(firmware, "osvar,uefi-mmap-start", 8),
              address_of(find_table_by_guid(osvar::memory_map)) + 24);
    // A header of 24 bytes, then the two descriptors of the fake map and room for 32 more: 24 + 34
    // * 48 = 1656 bytes.
    EXPECT_EQ(firmware.table(osvar::memory_map, uefi::acpi_reclaim_memory).size(),
              24 + (2 + 32) * 48);
  }
}

TEST(device_tree, is_generated_when_the_firmware_s_is_unsound) {
  fake_firmware firmware;
  // 64 zero bytes lack the magic number, so the tree is dropped with a message and the boot goes
  // on with a new one.
  firmware.set_table(uefi::device_tree, firmware.place(bytes(64)));
  ASSERT_EQ(firmware.boot(), uefi::success);
  EXPECT_THAT(firmware.console(),
              HasSubstr("ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n"
                        "EFI stub: Generating empty DTB\n"));
  EXPECT_EQ(fdt_check_full(firmware.joined->tree, firmware.joined->tree_size), 0);
  EXPECT_EQ(property(firmware, "/", "#address-cells"), (bytes{0, 0, 0, 2}));
  EXPECT_EQ(property(firmware, "/", "#size-cells"), (bytes{0, 0, 0, 2}));
  EXPECT_EQ(property(firmware, "/chosen", "bootargs"), bytes{});
}

bytes big_endian(std::vector<uint32_t> words) {
  for (uint32_t& word : words) word = cpu_to_fdt32(word);
  return bytes_of_words(words);
}

TEST(device_tree, a_bad_file_ends_the_boot) {
  const bytes tree = compile_tree("/ { a; };");
  const bytes huge =
      compile_tree("/ { a = /incbin/(\"" + temporary_file(bytes(2 * MiB)).string() + "\"); };");
  // The smallest structure block: begin node, an empty name, end node, end; 16 bytes.
  const bytes bare_root = big_endian({1, 0, 2, 9});
  // The reservation list starts at 0x28 and the structure block at 0x38, which leaves room for one
  // entry of 16 bytes. That entry isn't zero, so the list has no terminator before the structure
  // block begins.
  const bytes endless_reservations =
      big_endian({0xd00dfeed, 0x48, 0x38, 0x48, 0x28, 17, 16, 0, 0, 0x10, 0, 0x1000, 0, 0x1000}) +
      bare_root;
  // The list starts at 0x2a, which isn't a multiple of 8. Its zero terminator still fits, as 0x2a
  // + 16 = 0x3a lies below the structure block at 0x3c, so the alignment is all that is wrong.
  const bytes misaligned_reservations =
      big_endian({0xd00dfeed, 0x4c, 0x3c, 0x4c, 0x2a, 17, 16, 0, 0, 0x10}) + bytes(20) + bare_root;

  const std::string not_built = "EFI stub: ERROR: Unable to construct new device tree.\n";
  // Trees that pass the checks on header and length fail later, after this message has been
  // printed.
  const std::string not_copied = "Exiting boot services...\n" + not_built;
  const std::map<std::u16string, fake_volume::file> files = {
      {u"text", {bytes_of("text")}},
      {u"cut", {{tree.begin(), tree.end() - 1}}},
      {u"endless", {with_property_length(tree, "a", -12)}},
      {u"endless-reservations", {endless_reservations}},
      {u"misaligned-reservations", {misaligned_reservations}},
      {u"huge", {huge}}};
  const std::pair<std::u16string, std::string> cases[] = {
      {u"missing",
       "ERROR: Failed to open file: missing\nEFI stub: ERROR: Failed to load device tree!\n"},
      {u"text", "ERROR: Device Tree header not valid!\n" + not_built},
      {u"cut", "ERROR: Truncated device tree! foo!\n" + not_built},
      {u"endless", not_copied},
      {u"misaligned-reservations", not_copied},
      {u"endless-reservations", not_copied},
      {u"huge", not_copied},
  };
  for (const auto& [name, complaint] : cases) {
    fake_firmware firmware(u"dtb=" + name);
    fake_volume volume(fake_volume::of_the_image, files);
    EXPECT_EQ(firmware.boot(), uefi::load_error);
    EXPECT_THAT(
        firmware.console(),
        EndsWith(complaint + "EFI stub: ERROR: Failed to update FDT and exit boot services\n"));
    EXPECT_EQ(firmware.pages_in_use(), 0);
  }
}

// Empty bytes stand for an absent variable. SecureBoot = 1 is overruled by SetupMode = 1, or by
// MokSBStateRT = 1 with attributes 6; attributes 7 add the non-volatile bit, and the state no
// longer counts. A status that can't be determined refuses the file just as an enabled one does.
TEST(secure_boot, lets_a_tree_file_be_opened_only_when_it_is_disabled) {
  const char* const enabled = "UEFI Secure Boot is enabled.\n";
  const struct {
    bytes secure_boot, setup_mode, loader_state;
    uint32_t loader_attributes;
    const char* refusal;
  } cases[] = {
      {{}, {}, {}, 0, nullptr},
      {{0}, {0}, {}, 0, nullptr},
      {{1}, {1}, {}, 0, nullptr},
      {{1}, {0}, {1}, 6, nullptr},
      {{1}, {}, {}, 0, enabled},
      {{2}, {2}, {2}, 6, enabled},
      {{1}, {0}, {1}, 7, enabled},
      {{0, 0}, {1}, {}, 0, "Could not determine UEFI Secure Boot status.\n"},
  };
  const bytes tree = compile_tree("/ { from-file = [01]; };");
  for (const auto& [secure_boot, setup_mode, loader_state, attributes, refusal] : cases) {
    fake_firmware firmware(u"dtb=tree");
    fake_volume volume(fake_volume::of_the_image, {{u"tree", {tree}}});
    firmware.set_variable(u"SecureBoot", uefi::global_variable, {secure_boot});
    firmware.set_variable(u"SetupMode", uefi::global_variable, {setup_mode});
    firmware.set_variable(u"MokSBStateRT", uefi::first_stage_loader, {loader_state, attributes});
    // The three variables were set above whatever their contents; those without data must go, to
    // be absent rather than empty.
    std::erase_if(firmware.variables, [](const auto& entry) { return entry.second.data.empty(); });

    ASSERT_EQ(firmware.boot(), uefi::success);
    EXPECT_EQ(firmware.count("Open"), refusal == nullptr ? 1 : 0);
    EXPECT_EQ(property(firmware, "/", "from-file").empty(), refusal != nullptr);
    // "enabled\n" is the end of the line about the processor mode, so this also shows that no
    // Secure Boot message came in between.
    EXPECT_THAT(
        firmware.console(),
        HasSubstr(refusal == nullptr
                      ? "enabled\nEFI stub: Using DTB from command line\n"
                      : refusal +
                            std::string("EFI stub: ERROR: Ignoring DTB from command line.\n")));
  }
}

void add_runtime_regions(fake_firmware& firmware) {
  // Keeps the first descriptor, which isn't a runtime region, and so gives the same six entries
  // however often it is called.
  firmware.memory_map.resize(1);
  for (const auto& [start, pages] : {std::pair{0x3f000000U, 16U},
                                     {0x3f010000U, 32U},
                                     {0x3e00c000U, 4U},
                                     {0x60000000U, 512U},
                                     {0x3ff0e000U, 1U}}) {
    firmware.memory_map.push_back({uefi::loader_data, start, 0, pages, uefi::memory_runtime});
  }
}

TEST(runtime_map, is_the_same_for_the_firmware_and_the_kernel_also_after_a_stale_key) {
  for (const int stale_keys : {0, 1}) {
    fake_firmware firmware;
    add_runtime_regions(firmware);
    firmware.stale_keys = stale_keys;
    ASSERT_EQ(firmware.boot(), uefi::success);

    // Regions are placed in map order from 0x20000000, each at the next multiple of 64 KiB plus
    // its own offset within 64 KiB. The third starts at 0x3e00c000 and the second ends at
    // 0x20030000, so it gets 0x2003c000. The fourth, 2 MiB long, moves up to a multiple of 2 MiB,
    // 0x20200000.
    std::vector<uint64_t> expected = {0x20000000, 0x20010000, 0x2003c000, 0x20200000, 0x2040e000};
    if (stale_keys != 0) {
      expected.push_back(0x20410000);
      EXPECT_THAT(std::vector(firmware.calls.end() - 4, firmware.calls.end() - 1),
                  testing::ElementsAre("ExitBootServices", "GetMemoryMap", "ExitBootServices"));
    }
    EXPECT_EQ(virtual_starts(firmware.virtual_map.value()), expected);
    // The kernel's map also holds the first descriptor, which has no virtual address; the firmware
    // gets the runtime regions alone.
    expected.insert(expected.begin(), 0);
    EXPECT_EQ(virtual_starts_for_kernel(firmware), expected);
  }
}

// The region at 0x5f007000 keeps its offset 0x7000 and goes to 0x20007000. If the firmware refuses
// the map, the kernel finds UINT64_MAX. With efi=novamap, or without bit 0x80 in the supported
// services, the call isn't made and the physical address stays.
TEST(runtime_map, tells_the_kernel_when_the_firmware_has_none) {
  constexpr uint64_t physical = 0x5f007000;
  const std::tuple<const char16_t*, uint32_t, efi_status, uint64_t, size_t> cases[] = {
      // options, supported services, the firmware's answer; the address, the calls
      {u"", 0x80, uefi::success, 0x20007000, 1},
      {u"", 0x80, uefi::unsupported, UINT64_MAX, 1},
      {u"efi=novamap", 0x80, uefi::success, physical, 0},
      {u"", ~0x80U, uefi::success, physical, 0},
  };
  for (const auto& [options, supported, answer, address, calls] : cases) {
    fake_firmware firmware(options);
    firmware.set_table(uefi::runtime_properties, firmware.place(bytes_of_words({0, supported})));
    firmware.fail("SetVirtualAddressMap", answer);
    ASSERT_EQ(firmware.boot(), uefi::success);
    EXPECT_THAT(virtual_starts_for_kernel(firmware), testing::ElementsAre(0, address));
    EXPECT_EQ(firmware.count("SetVirtualAddressMap"), calls);
  }
}

TEST(runtime_map, that_has_outgrown_its_table_ends_the_boot) {
  fake_firmware firmware;
  // Changes the memory map in the middle of the boot: once GetMemoryMap has been called three
  // times, the next GetVariable puts five runtime regions into it. The boot must then stop before
  // ExitBootServices and withdraw its table.
  firmware.interfere = [&](const std::string& service) {
    if (service == "GetVariable" && firmware.count("GetMemoryMap") == 3) {
      add_runtime_regions(firmware);
    }
    return uefi::success;
  };
  EXPECT_EQ(firmware.boot(), uefi::load_error);
  EXPECT_EQ(firmware.count("ExitBootServices"), 0);
  EXPECT_EQ(find_table_by_guid(osvar::memory_map), nullptr);
}

TEST(pci, drivers_go_first_and_then_the_bridges_stop_mastering) {
  fake_firmware firmware;
  quiesce_pci_bus_masters();
  EXPECT_THAT(firmware.calls, testing::ElementsAre("LocateHandle")) << "there is no PCI";

  // Bit 2 of the command (value 4) is bus mastering, so 7 becomes 3 and 0x107 becomes 0x103. The
  // bridge "idle" has it clear already and isn't written, which leaves three writes. The first of
  // them fails, and the others must follow all the same.
  fake_pci_device stuck(0, 0x0604, 7), bridge(0, 0x0604, 7), idle(0, 0x0604, 3);
  fake_pci_device far_bridge(2, 0x0604, 0x107), vga(1, 0x0300, 7), other(1, 0x0380, 7);
  firmware.fail("Pci.Write", uefi::device_error);
  quiesce_pci_bus_masters();

  // Devices made with 0 as first argument keep their drivers, and so does the one of class 0x0300.
  EXPECT_THAT(firmware.disconnected, testing::ElementsAre(far_bridge.handle, other.handle));
  EXPECT_THAT((std::vector{stuck.command, bridge.command, far_bridge.command, other.command}),
              testing::ElementsAre(7, 3, 0x103, 7));
  EXPECT_EQ(firmware.count("Pci.Write"), 3);
  EXPECT_EQ(firmware.console(), "EFI stub: ERROR: Failed to disable PCI busmastering\n");
  const auto first_write = std::find(firmware.calls.begin(), firmware.calls.end(), "Pci.Write");
  EXPECT_EQ(std::count(firmware.calls.begin(), first_write, "DisconnectController"), 2);
}

}  // namespace
