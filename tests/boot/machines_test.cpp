// The real image, started by a boot loader in QEMU.
#include <gmock/gmock.h>

#include "support/bytes.h"
#include "tests/rigs/machine.h"
#include "tests/rigs/packed_image.h"

namespace {

constexpr uint32_t virt_ram = 0x40000000;

// Checks the state in which the probe kernel says it was entered: r0 is 0, IRQ and FIQ are masked,
// MMU and data cache are off. The instruction cache is left to the caller, as are r1 and r2.
void expect_entry(const probe_report& report, uint32_t address, const char* mode) {
  EXPECT_EQ(report["probe address"], hex(address));
  EXPECT_EQ(report["r0"], "0x0");
  EXPECT_EQ(report["mode"], mode);
  EXPECT_EQ(report["masked"], "IF");
  EXPECT_EQ(report["MMU"], "off");
  EXPECT_EQ(report["data cache"], "off");
}

class kernel_of_size : public testing::TestWithParam<size_t> {};

TEST_P(kernel_of_size, arrives_intact_with_and_without_a_device_tree) {
  // Both parameters are odd, and adding the parity of the bare probe keeps the total odd: 1 + 0
  // for an even probe, 1 + 1 for an odd one. An odd size would show a length rounded to words.
  const packed_image image(probe_kernel(GetParam() + probe_kernel().size() % 2), with_uart);
  ASSERT_EQ(image.kernel.size() % 2, 1);

  const probe_report with_tree = run_machine("virt -kernel " + quote(image.file));
  expect_entry(with_tree, virt_ram + 0x8000, "SVC");
  EXPECT_THAT(with_tree.console,
              testing::StartsWith("Uncompressing Osvar... done, booting the kernel.\n"));
  EXPECT_EQ(with_tree.number("own bytes"), image.kernel.size());

  // On this board QEMU's loader passes a machine type and a tagged list.
  const probe_report with_tags = run_machine("bare -M versatilepb -audiodev none,id=none -kernel " +
                                             quote(packed_image(image.kernel).file));
  // RAM starts at 0 here, and r1 and r2 must come through as the loader set them.
  expect_entry(with_tags, 0x8000, "SVC");
  EXPECT_EQ(with_tags["r1"], "0x183");
  EXPECT_EQ(with_tags["r2"], "0x100");
}

// The larger one needs all four bytes of payload_size_word.
INSTANTIATE_TEST_SUITE_P(, kernel_of_size, testing::Values(1, 17'000'001),
                         testing::PrintToStringParamName());

class core : public testing::TestWithParam<const char*> {};

TEST_P(core, relocates_reads_the_tree_and_enters_the_kernel) {
  // The load address rounded down to 128 MiB would give 0, so an entry at 0x408000 shows that the
  // memory node was read.
  constexpr uint32_t ram = 4 * MiB;  // not what the image guesses
  constexpr uint32_t tree = 16 * MiB;
  const packed_image image(probe_kernel(200 * KiB));
  const path tree_file = temporary_file(
      compile_tree("/ { memory { device_type = \"memory\"; reg = <0x400000 0x3000000>; }; };"));

  // Caches deferred, and caches early.
  for (const uint32_t address : {ram, ram + 0x10000}) {
    // r0 goes in as 7 and must reach the kernel as 0, while r1 and r2 are handed on.
    const probe_report report =
        run_machine(std::string("bare -cpu ") + GetParam() + load_at(address, image.file) +
                    load_at(tree, tree_file) + jump_from(0x1000, address, 7, 0x8e0, tree));
    expect_entry(report, ram + 0x8000, "SVC");
    EXPECT_EQ(report["r1"], "0x8e0");
    EXPECT_EQ(report["r2"], hex(tree));
    EXPECT_EQ(report["instruction cache"], "on") << "the caches have been on";
  }
}

INSTANTIATE_TEST_SUITE_P(, core,
                         testing::Values("sa1100", "sa1110", "ti925t", "arm926", "arm946",
                                         "arm1026", "pxa255", "pxa270", "arm1136", "arm1136-r2",
                                         "arm1176", "arm11mpcore", "cortex-r5", "cortex-a7",
                                         "cortex-a8", "cortex-a9", "cortex-a15", "max"),
                         [](const auto& test) {
                           // GoogleTest takes letters, digits and underscores in a name:
                           // arm1136-r2 becomes arm1136_r2.
                           std::string name = test.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// With r2 at 0 there is no tree to read, and the load address has its low 27 bits cleared:
// 0x8fe00000 gives 0x88000000 and a kernel at 0x88008000.
TEST(machine_without_a_tree, has_its_ram_at_the_multiple_of_128_mib_below_the_image) {
  const packed_image image(probe_kernel(3 * MiB));
  const std::pair<uint32_t, uint32_t> cases[] = {
      // load address, start of RAM
      {0x8fe00000, 0x88000000},
      {0xf0010000, 0xf0000000},  // a relocation where the cached window wraps
  };
  for (const auto& [address, ram] : cases) {
    expect_entry(run_machine("bare -cpu cortex-a15 -m 4096" + load_at(address, image.file) +
                             jump_from(0x1000, address, 0, 0, 0)),
                 ram + 0x8000, "SVC");
  }
}

// The usable range, not the memory node, sets the start of RAM, so the kernel goes to 0x408000.
// The cached window of 256 MiB then ends far below 512 MiB, and the running code depends on the
// two sections that are mapped for it, one on each side of the boundary.
TEST(machine_with_the_image_outside_the_cached_window, runs_start_up_code_across_a_mib_boundary) {
  constexpr uint32_t tree = 16 * MiB;
  const packed_image image(probe_kernel());
  const path tree_file = temporary_file(
      compile_tree("/ { chosen { osvar,usable-memory-range = <0x400000 0x3000000>; };"
                   "memory { device_type = \"memory\"; reg = <0 0x40000000>; }; };"));

  // The boundary lies just above the first code, and just below the code that makes the map.
  for (const uint32_t boundary : {image.offset_of("boot_loader_entry") + 32,
                                  round_down(image.offset_of("build_section_map"), 32)}) {
    // Puts the byte at image offset `boundary` at exactly 512 MiB.
    const uint32_t address = 512 * MiB - boundary;
    expect_entry(run_machine("bare -cpu cortex-a15 -m 1024" + load_at(address, image.file) +
                             load_at(tree, tree_file) + jump_from(0x1000, address, 0, 0, tree)),
                 0x408000, "SVC");
  }
}

TEST(u_boot_machine, recognises_the_image_and_starts_it_as_a_boot_loader) {
  const packed_image image(probe_kernel());
  const probe_report report = run_machine("u-boot -kernel " + quote(image.file));
  expect_entry(report, virt_ram + 0x8000, "SVC");
  // The image can also start through its EFI stub; the stub's silence shows that U-Boot came in by
  // the other entry.
  EXPECT_THAT(report.console, testing::Not(testing::HasSubstr("EFI stub")));
}

TEST(hyp_machine, enters_the_kernel_in_hyp_mode) {
  const packed_image stays(probe_kernel());
  const packed_image moves(probe_kernel(200 * KiB));
  // The second option continues the -M list, hence its leading comma.
  for (const char* gic : {"", ",gic-version=3 -cpu max"}) {
    for (const packed_image* image : {&stays, &moves}) {
      const std::string machine = std::string("virt -M virtualization=on") + gic;
      expect_entry(run_machine(machine + " -kernel " + quote(image->file)), virt_ram + 0x8000,
                   "HYP");
    }
  }
}

TEST(re_entry_machine, enters_the_kernel_when_the_firmware_had_the_mmu_off) {
  constexpr uint32_t address = virt_ram + 64 * MiB;
  // The kernel goes 2 MiB up, and its page directory 16 KiB below it, clear of the tree at the
  // start of RAM.
  constexpr uint32_t kernel = virt_ram + 2 * MiB + 0x8000;
  const packed_image image(probe_kernel());
  // Execution starts inside the image, at the entry for UEFI, which takes the kernel's address,
  // the tree and the tree's size in r0 to r2.
  const uint32_t re_entry = address + image.offset_of("join_start_up_from_uefi");

  for (const auto& [options, mode] : {std::pair{"", "SVC"}, {" -M virtualization=on", "HYP"}}) {
    const probe_report report =
        run_machine(std::string("virt") + options + load_at(address, image.file) +
                    jump_from(address - 0x1000, re_entry, kernel, virt_ram, 0x1000));
    expect_entry(report, kernel, mode);
    // This entry is given no machine number, so the kernel gets all ones in its place.
    EXPECT_EQ(report["r1"], "0xffffffff");
    EXPECT_EQ(report["r2"], hex(virt_ram));
  }
}

}  // namespace
