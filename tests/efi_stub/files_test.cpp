/*
 * Loads files named on the command line, and the initrd that comes either from them or from the
 * boot loader. The tests go through machine_with_files, whose load() copies the result and checks
 * that no pages, open files or pool blocks are left over. The initrd test uses the same machine
 * but calls acquire_initrd(), then reads the disk through the configuration table that describes
 * it.
 */
#include "efi_stub/files.h"

#include <gmock/gmock.h>

#include "efi_stub/initrd.h"
#include "efi_stub/options.h"
#include "tests/rigs/fake_devices.h"

namespace {

using namespace std::string_literals;

struct machine_with_files {
  explicit machine_with_files(std::u16string_view options) : firmware(options) {}

  // The checks run while block still owns its pages: those in use must be just what its size
  // needs, which after a failure is none.
  efi_status load(uint32_t soft_limit = UINT32_MAX) {
    page_block block;
    const efi_status status =
        load_files_named_by_option(firmware.image, u"initrd=", soft_limit, UINT32_MAX, block);
    loaded.assign(block.data(), block.data() + block.size());
    EXPECT_EQ(firmware.pages_in_use(), uefi::pages_for(block.size()));
    EXPECT_EQ(firmware.open_objects, 0);
    EXPECT_TRUE(firmware.pool_outside_tables().empty());
    return status;
  }

  // Members are built in this order and destroyed in reverse, so the firmware is there before the
  // volumes and the parser and outlives them.
  fake_firmware firmware;
  fake_volume own{fake_volume::of_the_image,
                  {{u"a", {bytes_of("A")}},
                   {u"boot\\b", {bytes_of("B")}},
                   {u"big", {noise(8191)}},
                   {u"empty", {}},
                   {u"short", {bytes(5), 6}},
                   {u"4GiB", {bytes(1), 0x100000001}},
                   {u"wraps", {bytes(9000), 0xffffffff}}}};
  fake_volume other{fake_volume::elsewhere, {{u"dir\\a", {bytes_of("other")}}}};
  fake_path_parser parser;
  bytes loaded;
};

TEST(files, are_loaded_back_to_back_from_wherever_their_names_lead) {
  // The option is found anywhere, even behind --, inside xinitrd= or after a NUL, but not as
  // Initrd=. Slashes count as backslashes, and several at the start do no harm. Files that still
  // fit into the last page need no new allocation: 8191 + 1 bytes fill two pages, whereas 2 + 8191
  // need a third and so a second allocation.
  const std::tuple<std::u16string, bytes, size_t> cases[] = {
      // options, what is loaded, allocations
      {u"initrd=a", bytes_of("A"), 1},
      {u"-- xinitrd=/\\boot/b\ninitrd=a\0initrd=a"s, bytes_of("BAA"), 1},
      {u"initrd=empty initrd=big initrd=a", noise(8191) + bytes_of("A"), 1},
      {u"initrd=a initrd=a initrd=big", bytes_of("AA") + noise(8191), 2},
      {u"initrd=Disk()/dir/a initrd=a initrd=", bytes_of("otherA"), 1},
      {u"initrd=empty Initrd=a", {}, 0},
  };
  for (const auto& [options, contents, allocations] : cases) {
    machine_with_files machine(options);
    EXPECT_EQ(machine.load(), contents.empty() ? uefi::not_ready : uefi::success);
    EXPECT_EQ(machine.loaded, contents);
    EXPECT_EQ(machine.firmware.count("AllocatePages"), allocations);
    EXPECT_EQ(machine.firmware.count("LocateProtocol"), 1);
    EXPECT_EQ(machine.firmware.console(), "");
  }
}

TEST(files, go_above_the_soft_limit_when_there_is_no_room_below) {
  machine_with_files machine(u"initrd=a");
  EXPECT_EQ(machine.load(0x40000000), uefi::success);
  // The limits are the last usable addresses: first one below the soft limit, then the hard limit.
  EXPECT_THAT(machine.firmware.page_limits, testing::ElementsAre(0x3fffffff, 0xffffffff));
}

TEST(files, a_failure_gives_back_what_was_loaded_before_it) {
  const std::string no_memory = "ERROR: Failed to allocate memory for files";
  // "big" is loaded first, so there is something to give back. "short" claims 6 bytes but has 5.
  // The sizes of the other two would look small in 32 bits: 0x100000001 becomes 1, and 8191 +
  // 0xffffffff becomes 8190. The raw nodes carry their length in bytes 2 and 3: 3 is shorter than
  // the header, 7 leaves an odd number of bytes for the name, and 0x206 leaves 514, or 257 units.
  const struct {
    std::u16string name;
    efi_status status;
    std::string complaint;
    std::optional<bytes> node = {};
  } cases[] = {
      {u"a\tb", uefi::not_found, "ERROR: Failed to open file: a\tb"},
      {u" ", uefi::not_found, "ERROR: Failed to open file: "},
      {u"short", uefi::load_error, "ERROR: Failed to read file"},
      {u"4GiB", uefi::out_of_resources, no_memory},
      {u"wraps", uefi::out_of_resources, no_memory},
      {u"Disk()/", uefi::load_error, "WARNING: Unexpected device path node type: (7f, ff)",
       bytes{}},
      {u"Disk()/", uefi::load_error, "", bytes{4, 4, 3, 0}},
      {u"Disk()/", uefi::load_error, "", bytes{4, 4, 7, 0, 'a', 0, 0}},
      {u"Disk()/", uefi::load_error, "", bytes{4, 4, 6, 2} + bytes(514)},
  };
  for (const auto& [name, status, complaint, node] : cases) {
    machine_with_files machine(u"initrd=big initrd=" + name);
    machine.parser.node_instead_of_name = node;
    EXPECT_EQ(machine.load(), status);
    EXPECT_EQ(machine.firmware.console(), complaint.empty() ? "" : "EFI stub: " + complaint + "\n");
    EXPECT_EQ(machine.loaded, bytes{});
  }
}

// The search resumes right behind the cut, so the second option is found although no space
// precedes it.
TEST(files, a_name_is_cut_after_255_units) {
  const std::u16string name(255, u'n');
  machine_with_files machine(u"initrd=" + name + u"initrd=a");
  machine.own.files[name] = {bytes_of("N")};
  EXPECT_EQ(machine.load(), uefi::success);
  EXPECT_EQ(machine.loaded, bytes_of("NA"));
}

TEST(initrd, comes_from_the_loader_or_else_from_files) {
  const std::string from_files = "EFI stub: Loaded initrd from command line option\n";
  const std::string from_loader =
      "EFI stub: Loaded initrd from OSVAR_EFI_INITRD_MEDIA_GUID device path\n";
  const std::string measured = "EFI stub: Measured initrd data into PCR 9\n";
  const std::string failure = "EFI stub: ERROR: Failed to load initrd: ";
  // "disk" is what the kernel should find. The loader is passed over for files when locating it or
  // allocating pages answers "not found"; the same answer from LoadFile is an error, as is a lack
  // of memory. A failed measurement merely warns, and if the table can't be installed, the pages
  // are given back.
  const struct {
    const char* failing;
    efi_status status;
    std::string disk, messages;
  } cases[] = {
      {"", uefi::success, "offered", from_loader + measured},
      {"HashLogExtendEvent", uefi::device_error, "offered",
       from_loader + "EFI stub: WARNING: Failed to measure data for event 0: 0x80000007\n"},
      {"LocateDevicePath", uefi::not_found, "A", from_files},
      {"AllocatePages", uefi::not_found, "A", from_files},
      {"AllocatePages", uefi::out_of_resources, "", failure + "0x80000009\n"},
      {"LoadFile", uefi::not_found, "", failure + "0x80000001\n"},
      {"InstallConfigurationTable", uefi::device_error, "",
       from_loader + measured + failure + "0x80000007\n"},
      {"noinitrd", uefi::success, "", ""},
  };
  for (const auto& [failing, status, disk, messages] : cases) {
    machine_with_files machine(u"initrd=a");
    fake_initrd_loader loader(bytes_of("offered"));
    fake_measurer tpm(uefi::tcg2);
    // No service has this name, so fail() has no effect in that case and just the flag matters.
    noinitrd_flag = failing == "noinitrd"s;
    machine.firmware.fail(failing, status);

    EXPECT_EQ(failed(acquire_initrd(machine.firmware.image, UINT32_MAX, UINT32_MAX)),
              messages.find(failure) != std::string::npos);
    EXPECT_EQ(machine.firmware.console(), messages);
    EXPECT_EQ(machine.firmware.pages_in_use(), uefi::pages_for(disk.size()));
    const bytes record = machine.firmware.table(osvar::initrd, uefi::loader_data);
    // Must stop the test on a wrong size, as the record is indexed below: a 32-bit address, then a
    // 32-bit length.
    ASSERT_EQ(record.size(), disk.empty() ? 0 : 8);
    if (record.empty()) continue;
    EXPECT_EQ(std::string(at_address<char>(load_le32(record.data())), load_le32(&record[4])), disk);
  }
}

}  // namespace
