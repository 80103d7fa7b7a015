// The real image under real firmware in QEMU, judged by what the probe kernel is handed.
#include <gmock/gmock.h>

#include "support/bytes.h"
#include "tests/probe/checksum.h"
#include "tests/rigs/fake_firmware.h"
#include "tests/rigs/machine.h"
#include "tests/rigs/packed_image.h"

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

// googletest makes a new fixture for each test, so each one packs its own image, around a probe
// kernel of 300 KiB.
class firmware : public testing::Test {
 protected:
  // The command line is quoted for the shell, but devices go in as they are, so callers quote the
  // paths in them.
  probe_report under_edk2(const std::string& command_line, const std::string& devices = "") {
    return run_machine("edk2 -kernel " + quote(image_.file) + " -append " + quote(command_line) +
                       " " + devices);
  }

  // A FAT disk with those files.
  static std::string disk_of(const std::map<std::string, bytes>& files) {
    const std::string disk = quote(temporary_path());
    const path folder = temporary_path();
    // Created even if no file goes there, because write_file() is given names such as boot/first.
    std::filesystem::create_directories(folder / "boot");
    for (const auto& [name, contents] : files) write_file(folder / name, contents);
    // mformat -C creates the image file, here with 32768 sectors of 512 bytes, or 16 MiB. mcopy -s
    // also copies the subfolder.
    run_command("mformat -C -T 32768 -i " + disk + " && mcopy -s -i " + disk + " " + quote(folder) +
                "/* ::");
    // The fixed slot makes the disk's device path known in advance: addr=5 is the Pci(0x5,0x0) by
    // which a test names a file.
    return " -drive if=none,id=disk,format=raw,file=" + disk +
           " -device virtio-blk-pci,drive=disk,addr=5";
  }

  const packed_image image_{probe_kernel(300 * KiB)};
};

// What holds after a start through UEFI whatever the firmware. The kernel must lie 0x8000 above a
// multiple of 2 MiB and begin with MMU and data cache off, although the stub itself ran with the
// MMU on. Registers r0 and r1 hold fixed values, because the tree is found by other means than an
// ATAGS-style machine number.
void expect_uefi_start(const probe_report& report, const std::string& mode) {
  EXPECT_EQ(report.number("probe address") % (2 * MiB), 0x8000);
  EXPECT_EQ(report["r0"], "0x0");
  EXPECT_EQ(report["r1"], "0xffffffff");
  EXPECT_EQ(report["mode"], mode);
  EXPECT_EQ(report["MMU"], "off");
  EXPECT_EQ(report["data cache"], "off");
  // Arm's mode numbers: 0x1a is HYP, 0x13 is SVC.
  EXPECT_EQ(report["processor mode"], mode == "HYP" ? "entry 0x1a MMU 1, exit 0x1a MMU 1"
                                                    : "entry 0x13 MMU 1, exit 0x13 MMU 1");
  // 32 hex digits are 16 zero bytes, the entry that ends the list, so the list is empty.
  EXPECT_EQ(report["reservation list"], std::string(32, '0'));
  EXPECT_THAT(report["kernel's region"], HasSubstr("type 2, "));

  // Joins the four properties with spaces, in the form in which the probe reports the map, to show
  // that both describe the same one.
  std::string map;
  for (const char* part : {"start", "size", "desc-size", "desc-ver"}) {
    map += (map.empty() ? "" : " ") + report[std::string("/chosen/osvar,uefi-mmap-") + part];
  }
  EXPECT_EQ(report["memory map"], map);
}

// Worded like the probe's own report, so that length and checksum can be compared as one string.
std::string disk_summary(const bytes& disk) {
  return std::to_string(disk.size()) + " bytes, CRC " + hex(checksum(disk));
}

// sha256sum prints 64 hex digits and then the file's name, which is cut off.
std::string sha256(const bytes& data) {
  return run_command("sha256sum " + quote(temporary_file(data))).substr(0, 64);
}

TEST_F(firmware, edk2_starts_it_with_a_tree_and_a_virtual_map) {
  const probe_report report = under_edk2("hello=world \"a b\" efi=debug");
  expect_uefi_start(report, "SVC");
  EXPECT_THAT(report.console,
              HasSubstr("EFI stub: Booting Osvar Kernel...\n"
                        "EFI stub: DEBUG: image addr == 0x40008000, reserve_addr == 0x40003000\n"
                        "EFI stub: Entering in SVC mode with MMU enabled\n"
                        "EFI stub: Using DTB from configuration table\n"
                        "EFI stub: Exiting boot services...\n"));
  // The quotes must arrive unchanged, since splitting the line for the stub's own options mustn't
  // alter what the kernel gets.
  EXPECT_EQ(report["/chosen/bootargs"], "hello=world \"a b\" efi=debug");
  EXPECT_NE(report["/chosen/stdout-path"], "");
  EXPECT_EQ(report["kernel's region"], "type 2, 0x40003000, 32768 KiB");
  // Virtual addresses start at 0x20000000, hence the leading 2 and seven more digits.
  EXPECT_THAT(report["runtime region"], MatchesRegex("(0x[0-9a-f]+ at 0x2[0-9a-f]{7}(; )?)+"));
  EXPECT_EQ(report["firmware's addresses"], "virtual");
}

TEST_F(firmware, edk2_starts_it_quietly_without_a_tree_or_a_virtual_map) {
  // EDK2 always offers a tree, so another application takes it off the list first.
  const bytes remove_tree = bytes_of_words({
                                0xe28f0008,  // add r0, pc, #8: the GUID that follows
                                0xe591203c,  // ldr r2, [r1, #BootServices]
                                0xe3a01000,  // mov r1, #0
                                0xe592f06c,  // ldr pc, [r2, #InstallConfigurationTable]
                            }) +
                            bytes_of_object(uefi::device_tree);
  // The code replaces the entry point of a copy of the image, so headers and sections stay
  // loadable. In Arm code pc reads 8 bytes ahead, so pc + 8 is 16 bytes from the first
  // instruction, where the GUID starts. A null table removes the entry from the list. The last
  // instruction jumps without touching lr, so the service returns straight to whoever started the
  // application.
  bytes remover = image_.contents;
  std::copy(remove_tree.begin(), remove_tree.end(),
            &remover[image_.offset_of("uefi_application_entry")]);

  // The shell runs startup.nsh by itself: first the remover, then the image under test in the same
  // session, where the tree is already gone.
  const probe_report report = run_machine(
      "edk2" + disk_of({{"remover.efi", remover},
                        {"osvar.efi", image_.contents},
                        {"startup.nsh",
                         bytes_of("fs0:\\remover.efi\r\nfs0:\\osvar.efi quiet efi=novamap\r\n")}}));
  expect_uefi_start(report, "SVC");
  EXPECT_THAT(report.console, Not(HasSubstr("EFI stub")));
  EXPECT_EQ(report["tree"], "no model, 2 address cells, 0 reservations");
  // Without a virtual map the region stays at its physical address, so both numbers are equal.
  EXPECT_THAT(report["runtime region"], HasSubstr("0x4000000 at 0x4000000")) << "the flash";
  EXPECT_EQ(report["firmware's addresses"], "physical");
}

// A flash with U-Boot's environment in it.
std::string u_boot_environment(const std::string& bootcmd) {
  // U-Boot keeps its settings as NUL-terminated strings, with an empty one at the end; the zeros
  // added by resize() provide it.
  bytes settings = bytes_of("bootdelay=0") + bytes(1) + bytes_of("bootcmd=" + bootcmd);
  settings.resize(256 * KiB - sizeof(uint32_t));
  // The checksum comes first and covers the padding as well, so it has to be computed after the
  // resize. U-Boot falls back to its built-in settings if it doesn't match.
  const path flash = temporary_file(bytes_of_words({checksum(settings)}) + settings);
  // Grows the file to the full size of the flash; the environment takes up just the first 256 KiB.
  std::filesystem::resize_file(flash, 64 * MiB);
  return " -drive if=pflash,unit=1,format=raw,file=" + quote(flash);
}

TEST_F(firmware, u_boot_starts_it_in_svc_and_in_hyp_mode) {
  // The image is started with U-Boot's own device tree, whose address is in fdtcontroladdr.
  // poweroff runs only if bootefi comes back, and then ends the machine instead of leaving it at a
  // prompt.
  const std::string setup =
      disk_of({{"osvar.efi", image_.contents}}) +
      u_boot_environment(
          "virtio scan; load virtio 0 0x44000000 osvar.efi; "
          "setenv bootargs from U-Boot; bootefi 0x44000000 $fdtcontroladdr; poweroff");
  // With virtualization=on the processor has HYP mode and U-Boot starts the image in it; the disk
  // and the environment are the same for both runs.
  for (const auto& [options, mode] : {std::pair{"", "SVC"}, {" -M virtualization=on", "HYP"}}) {
    const probe_report report = run_machine("u-boot" + setup + options);
    expect_uefi_start(report, mode);
    EXPECT_THAT(report.console,
                HasSubstr(std::string("Entering in ") + mode + " mode with MMU enabled"));
    EXPECT_EQ(report["/chosen/bootargs"], "from U-Boot");
    EXPECT_THAT(report["runtime region"], HasSubstr(" at 0x200"));
  }
}

TEST_F(firmware, an_offered_disk_arrives_and_is_measured_after_the_load_options) {
  // An odd length, so that a size rounded to words or pages would change the summary.
  const bytes disk = sample_data(5'000'001);
  const path tpm = temporary_path();
  std::filesystem::create_directory(tpm);
  // With --daemon the command returns while the emulator goes on in the background; --terminate
  // ends it when the machine closes the connection, so the test needn't stop it.
  run_command("swtpm socket --tpm2 --daemon --terminate --tpmstate dir=" + quote(tpm) +
              " --ctrl type=unixio,path=" + quote(tpm / "socket"));

  const probe_report report =
      under_edk2("a", "-initrd " + quote(temporary_file(disk)) +
                          " -chardev socket,id=tpm,path=" + quote(tpm / "socket") +
                          " -tpmdev emulator,id=tpm,chardev=tpm -device tpm-tis-device,tpmdev=tpm");
  EXPECT_EQ(report["initrd"], disk_summary(disk));
  EXPECT_THAT(report.console, HasSubstr("Measured initrd data into PCR 9"));
  EXPECT_THAT(report["event log"], HasSubstr("format 2"));
  EXPECT_EQ(report["event log's end"], "exact");

  // The digest covers the UTF-16 text with its terminator, and also the " initrd=initrd" that the
  // firmware appends to the "a" given above.
  const bytes options = terminated(u"a initrd=initrd");  // as EDK2 makes them
  EXPECT_EQ(report["logged in PCR 9"],
            sha256(options) + "; type 6, id 0x8f3b22ed, LOADED_IMAGE::LoadOptions");
  // The disk is looked for among the final events, where TCG2 firmware records what is measured
  // after the event log has been fetched.
  EXPECT_THAT(report["final in PCR 9"],
              HasSubstr(sha256(disk) + "; type 6, id 0x8f3b22ec, Osvar initrd"));
}

TEST_F(firmware, files_on_a_fat_disk_become_the_ram_disk_and_the_tree) {
  // The odd length makes the second file start at an odd offset, so padding between the two would
  // change the checksum. Different seeds make a swap visible.
  const bytes first = noise(70'001, 1);
  const bytes second = noise(200'000, 2);
  // One file is named by a path on the image's own disk, the other by a full device path. The tree
  // has one address cell and a reservation: the first shows that it is the file's tree, the second
  // must be gone.
  const probe_report report = run_machine(
      "edk2" +
      disk_of({{"osvar.efi", image_.contents},
               {"boot/first", first},
               {"second", second},
               {"tree.dtb",
                compile_tree("/memreserve/ 1 2; / { model = \"a file\"; #address-cells = <1>; };")},
               {"startup.nsh", bytes_of("fs0:\\osvar.efi initrd=/boot/first dtb=tree.dtb "
                                        "initrd=PciRoot(0x0)/Pci(0x5,0x0)/second\r\n")}}));
  expect_uefi_start(report, "SVC");
  EXPECT_EQ(report["initrd"], disk_summary(first + second));
  EXPECT_EQ(report["tree"], "a file, 1 address cells, 0 reservations");
}

TEST_F(firmware, the_seed_is_made_of_the_rng_s_bytes) {
  // The machine's random numbers come from a known file, so the seed can be looked up in it.
  const path source = temporary_file(noise(64 * KiB));
  const probe_report report = under_edk2("", "-object rng-random,id=rng,filename=" + quote(source) +
                                                 " -device virtio-rng-pci,rng=rng");
  // Two hex digits for each of the 32 bytes. An empty seed would be found in any text, so the test
  // must end here if the length is wrong.
  ASSERT_EQ(report["seed"].size(), 2 * 32);
  // The whole file as one string of hex digits; -v keeps od from replacing repeated lines with an
  // asterisk. The seed may lie at any offset, as others can have read from the device earlier.
  EXPECT_THAT(run_command("od -An -v -tx1 " + quote(source) + " | tr -d ' \n'"),
              HasSubstr(report["seed"]));
}

TEST_F(firmware, the_graphics_mode_follows_the_command_line) {
  // A line is the width times 4 bytes at depth 32: 800 * 4 = 3200. Without a request the mode
  // stays at 800x600, while auto picks 1024x768.
  const std::pair<const char*, const char*> cases[] = {
      {"", "800x600, depth 32, line 3200"},
      {"video=efifb:640x480", "640x480, depth 32, line 2560"},
      {"video=efifb:1024x768", "1024x768, depth 32, line 4096"},
      {"video=efifb:auto", "1024x768, depth 32, line 4096"},
  };
  for (const auto& [request, described] : cases) {
    EXPECT_EQ(under_edk2(request, "-device ramfb")["framebuffer"], described) << request;
  }
}

TEST_F(firmware, a_bridge_stops_mastering_the_bus_on_request) {
  // The network of devices is minimal: a bridge with one device behind it, for whose sake the
  // firmware turns on bus mastering in the bridge.
  const std::string devices =
      "-device pci-bridge,id=bridge,chassis_nr=1 -device virtio-rng-pci,bus=bridge,addr=1";
  EXPECT_EQ(under_edk2("", devices)["bridge's bus mastering"], "1");
  EXPECT_EQ(under_edk2("efi=disable_early_pci_dma", devices)["bridge's bus mastering"], "0");
}

// A fresh key and its self-signed certificate in temporary files. The paths are initialised before
// the constructor's body runs, so the command can already use them.
struct signing_key {
  signing_key() {
    run_command("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=test -keyout " + quote(key) +
                " -out " + quote(certificate));
  }

  // Leaves the given image alone and returns the path of a signed copy. The tool must not print a
  // warning about the image.
  path sign(const path& image) const {
    path signed_image = temporary_path();
    EXPECT_THAT(run_command("sbsign --key " + quote(key) + " --cert " + quote(certificate) +
                            " --output " + quote(signed_image) + " " + quote(image)),
                Not(HasSubstr("warning")));
    return signed_image;
  }

  // An EFI_SIGNATURE_LIST with one certificate. The head is a GUID of 16 bytes and three 32-bit
  // sizes: the whole list, an extra header (none) and one entry. An entry is a 16-byte owner and
  // the certificate, so 800 bytes of DER give an entry of 816 and a list of 844.
  bytes signature_list() const {
    constexpr uint32_t head_size = 28;
    const bytes owner(16);
    const bytes entry =
        owner + bytes_of(run_command("openssl x509 -outform DER -in " + quote(certificate)));
    const uint32_t size = entry.size();
    return bytes_of_object(uefi::x509_signature) + bytes_of_words({head_size + size, 0, size}) +
           entry;
  }

  const path key = temporary_path();
  const path certificate = temporary_path();
};

TEST_F(firmware, a_signed_image_verifies_and_still_starts_both_ways) {
  const signing_key key;
  const std::string signed_image = quote(key.sign(image_.file));
  run_command("sbverify --cert " + quote(key.certificate) + " " + signed_image);

  // Signing changes the file's headers and appends data, so the signed image is started both
  // through UEFI and directly as a kernel without firmware.
  expect_uefi_start(run_machine("edk2 -kernel " + signed_image), "SVC");
  EXPECT_EQ(run_machine("virt -kernel " + signed_image)["probe address"], "0x40008000");
}

// As EDK2 keeps a variable in its flash.
bytes stored_variable(std::u16string_view name, const efi_guid& vendor, uint32_t attributes,
                      const bytes& data) {
  constexpr uint32_t is_in_use = 0x3f55aa;
  const bytes count_time_and_key_index(28);
  const bytes stored_name = terminated(name);
  // Both sizes are in bytes, and the name's includes its terminator: u"db" counts as 6.
  bytes variable = bytes_of_words({is_in_use, attributes}) + count_time_and_key_index +
                   bytes_of_words({static_cast<uint32_t>(stored_name.size()),
                                   static_cast<uint32_t>(data.size())}) +
                   bytes_of_object(vendor) + stored_name + data;
  // The next variable must start at a multiple of 4. The padding isn't part of the data size
  // recorded above.
  variable.resize(round_up(variable.size(), 4));
  return variable;
}

// Replaces the variables of a flash that EDK2 has formatted.
void write_variables(const path& flash, bytes variables) {
  // The bytes before start are what EDK2 wrote when it formatted the flash, and they are kept.
  constexpr size_t start = 0x64, end = 256 * KiB;
  constexpr uint8_t erased = 0xff;
  // Filling up with the erased value also wipes what an earlier run stored, so the next run sees
  // just the variables given here.
  variables.resize(end - start, erased);
  bytes contents = read_file(flash);
  std::copy(variables.begin(), variables.end(), &contents.at(start));
  write_file(flash, contents);
}

// For a file on any disk.
bytes boot_option(std::u16string_view file, std::u16string_view load_options) {
  constexpr uint32_t active = 1;
  // A path of two nodes, the file and the end marker. For \signed.efi the name has 12 units with
  // its terminator, so the nodes take 4 + 24 + 4 = 32 bytes, the number that goes into the 16-bit
  // length.
  const bytes nodes = device_node(4, 4, terminated(file)) + device_node(0x7f, 0xff, {});
  // The order is that of a UEFI load option: attributes, length of the path, description, path,
  // and the load options up to the end. The file's name serves as the description too.
  return bytes_of_object(active) + bytes_of_object(static_cast<uint16_t>(nodes.size())) +
         terminated(file) + nodes + terminated(load_options);
}

// Through boot options: with keys enrolled EDK2 has no shell, and still starts any -kernel.
TEST_F(firmware, secure_boot_starts_only_the_signed_image_which_ignores_a_tree_file) {
  // 0x07 makes a variable non-volatile and visible both to boot services and at run time; 0x20 in
  // addition marks it as one with time-based authentication.
  constexpr uint32_t lasting = 0x07, authenticated = 0x27;
  const signing_key key;
  // The same certificate serves as platform key, as key exchange key and in the list of permitted
  // signers, so an image signed with this key is accepted.
  const bytes trusted = key.signature_list();
  const bytes keys = stored_variable(u"PK", uefi::global_variable, authenticated, trusted) +
                     stored_variable(u"KEK", uefi::global_variable, authenticated, trusted) +
                     stored_variable(u"db", uefi::signature_database, authenticated, trusted);
  // Both options name the tree file, and their first words tell which one was started. BootOrder
  // is a list of little-endian 16-bit numbers: 1, then 2.
  const bytes unsigned_then_signed =
      stored_variable(u"Boot0001", uefi::global_variable, lasting,
                      boot_option(u"\\unsigned.efi", u"first dtb=tree.dtb")) +
      stored_variable(u"Boot0002", uefi::global_variable, lasting,
                      boot_option(u"\\signed.efi", u"second dtb=tree.dtb")) +
      stored_variable(u"BootOrder", uefi::global_variable, lasting, {1, 0, 2, 0});

  // A private copy, since the test changes it.
  const path flash = temporary_file(read_file("/usr/share/AAVMF/AAVMF32_VARS.fd"));
  // snapshot=off lets what the machine writes reach the file; otherwise the formatting would be
  // lost when the first run ends.
  const std::string machine =
      "edk2 -set drive.variables.snapshot=off -set drive.variables.file=" + quote(flash) +
      disk_of({{"unsigned.efi", image_.contents},
               {"signed.efi", read_file(key.sign(image_.file))},
               {"tree.dtb", compile_tree("/ { model = \"a file\"; };")}});
  run_machine(machine + " -kernel " + quote(image_.file));  // formats the flash

  // Without keys the first option must start, unsigned as it is, and use the file. This shows that
  // the tree and the boot options work, so that their absence below is due to Secure Boot.
  write_variables(flash, unsigned_then_signed);
  const probe_report without_keys = run_machine(machine);
  EXPECT_EQ(without_keys["/chosen/bootargs"], "first dtb=tree.dtb");
  EXPECT_THAT(without_keys["tree"], HasSubstr("a file"));

  // Writes the whole store anew, so nothing from the previous run remains. Now the first option is
  // denied, and the firmware goes on to the second.
  write_variables(flash, unsigned_then_signed + keys);
  const probe_report report = run_machine(machine);
  expect_uefi_start(report, "SVC");
  EXPECT_THAT(report.console, HasSubstr("unsigned.efi: Access Denied"));
  EXPECT_EQ(report["/chosen/bootargs"], "second dtb=tree.dtb");
  EXPECT_THAT(report.console, HasSubstr("EFI stub: UEFI Secure Boot is enabled.\n"
                                        "EFI stub: ERROR: Ignoring DTB from command line.\n"));
  EXPECT_THAT(report["tree"], Not(HasSubstr("a file")));
}

}  // namespace
