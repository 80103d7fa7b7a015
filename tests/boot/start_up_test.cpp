/*
 * Runs the start-up code on a simulated board, from its normal entry or from the one for UEFI,
 * until it enters the kernel. `boot_from` does one boot at a chosen distance between image and
 * kernel, and reports whether the image moved itself and whether the caches came on early; some
 * tests sweep that distance or aim at its limits. Others vary the mode, the boot parameters and
 * the state that the firmware leaves. They share expect_kernel_entered for what the kernel must
 * find.
 */
#include <gmock/gmock.h>

#include "tests/rigs/board.h"

namespace {

using testing::Contains;
using testing::Not;

constexpr uint32_t ram = 0x80000000;
constexpr uint32_t destination = ram + 0x8000;
constexpr uint32_t machine_id = 0x8e0;
constexpr uint32_t tree_address = ram + 3 * MiB;
constexpr uint32_t masks = 0xc0;  // I and F
constexpr uint32_t abort_mask = 0x100;

void expect_kernel_entered(board& board, const packed_image& image, uint32_t at, uint32_t r1,
                           uint32_t r2) {
  EXPECT_EQ(hex(board.reg(15)), hex(at));
  EXPECT_EQ(board.reg(0), 0);
  EXPECT_EQ(board.reg(1), r1);
  EXPECT_EQ(board.reg(2), r2);
  EXPECT_TRUE(board.read(at, image.kernel.size()) == image.kernel);
  // The kernel starts with the data cache off, and would read old contents wherever a written line
  // had not reached memory.
  EXPECT_EQ(board.dirty_lines(), 0);
  EXPECT_EQ(board.system_registers["SCTLR"] & 5, 0) << "MMU and data cache";
  EXPECT_EQ(board.system_registers["HSCTLR"] & 5, 0) << "HYP MMU and data cache";
}

struct course {
  bool relocated = false;
  bool early_caches = false;
};

// The start of RAM comes from a device tree, 2 MiB above the guess, so that the image can stand far
// below the kernel as well.
course boot_from(const packed_image& image, int32_t offset_from_kernel, uint32_t mode) {
  SCOPED_TRACE("loaded at kernel + " + std::to_string(offset_from_kernel));
  // Static, since the sweeps come here many times with the same tree.
  static const bytes tree =
      compile_tree("/ { memory { device_type = \"memory\"; reg = <0x80200000 0x200000>; }; };");
  constexpr uint32_t kernel = destination + 2 * MiB;

  board board(image, ram, kernel + offset_from_kernel);
  board.write(tree_address, tree);
  board.set_status(mode);

  course taken;
  int restarts = 0;
  const uint32_t restart = board.address_of("restart_point");
  const uint32_t relocation = board.address_of("relocate_above_kernel");
  board.on_instruction = [&](uint32_t address) {
    // Both addresses belong to the image as loaded, and code copied over them could hit them
    // again. So the first arrival at the restart point counts, and what follows before a second.
    // Bit 2 of SCTLR tells whether the data cache is on by then.
    if (address == restart && ++restarts == 1) {
      taken.early_caches = board.system_registers["SCTLR"] & 4;
    }
    if (address == relocation && restarts == 1) taken.relocated = true;
  };
  EXPECT_EQ(board.boot(machine_id, tree_address), board::ending::entered_kernel);
  expect_kernel_entered(board, image, kernel, machine_id, tree_address);
  // The mask takes in the Thumb bit, which must be clear. SVC mode ends as 0xd3, and HYP mode,
  // with aborts masked as well, as 0x1da.
  EXPECT_EQ(board.status() & 0x1ff, mode | masks | (mode == hyp_mode ? abort_mask : 0));
  return taken;
}

class start_up_in_mode : public testing::TestWithParam<uint32_t> {};

TEST_P(start_up_in_mode, reaches_the_kernel_from_every_load_address) {
  const packed_image image(marked_kernel(0x4fe1));
  const auto size = static_cast<int32_t>(image.kernel.size());
  // HVBAR needs vectors aligned to 32 bytes, so load addresses in HYP mode stay multiples of 32;
  // the coarse step 0x1fe0 is one too.
  const int32_t step = GetParam() == hyp_mode ? 32 : 8;

  for (int32_t offset = -0x30000; offset < size + 0x8000; offset += 0x1fe0) {
    boot_from(image, offset, GetParam());
  }
  // The kernel's end crosses the start-up code.
  const auto crossing = static_cast<int32_t>(round_down<uint32_t>(size, 32) - 0x1000);
  // At `crossing` the kernel's end lies size % 32 bytes past offset 0x1000 of the image; the sweep
  // moves it from about 0x1300 down to 0xfc0.
  for (int32_t offset = crossing - 0x300; offset < crossing + 0x40; offset += step) {
    boot_from(image, offset, GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(, start_up_in_mode, testing::Values(svc_mode, hyp_mode),
                         [](const auto& test) { return test.param == hyp_mode ? "hyp" : "svc"; });

TEST(start_up, moves_and_defers_the_caches_exactly_when_it_must) {
  const packed_image image(marked_kernel(0x4000));
  const auto at = [&](const char* symbol) { return static_cast<int32_t>(image.offset_of(symbol)); };
  // Each of these three offsets sits exactly on a limit, and the cases try it and the word beside
  // it. Here the kernel ends where fixup_address_table begins; with the image 4 bytes lower it
  // would cover the table's first word, so the image moves.
  const int32_t kernel_ends_at_fixup = 0x4000 - at("fixup_address_table");
  // 0x14000 is the 64 KiB heap above the stack plus the 16 KiB page directory below the kernel.
  // They just fit; 4 bytes higher the image must move.
  const int32_t heap_clears_kernel = -at("start_up_stack_top") - 0x14000;
  // Here zeroed_data_end + 0x103ff8 meets the kernel. The caches come on early at this offset, and
  // wait when the image is 4 bytes higher.
  const int32_t bound_at_kernel = -at("zeroed_data_end") - 0x103ff8;

  const std::tuple<int32_t, bool, bool> cases[] = {
      // offset, relocated, early caches
      {kernel_ends_at_fixup, false, true},
      {kernel_ends_at_fixup - 4, true, true},
      {-0x1000, true, true},
      {-0x1200, true, false},
      {heap_clears_kernel + 4, true, false},
      {heap_clears_kernel, false, false},
      {bound_at_kernel + 4, false, false},
      {bound_at_kernel, false, true},
  };
  for (const auto& [offset, relocated, early_caches] : cases) {
    const course taken = boot_from(image, offset, svc_mode);
    EXPECT_EQ(taken.relocated, relocated) << offset;
    EXPECT_EQ(taken.early_caches, early_caches) << offset;
  }
}

TEST(start_up, runs_at_its_link_address_and_without_boot_parameters) {
  const packed_image image(marked_kernel(0x101));
  board board(image, 0, 0);
  EXPECT_EQ(board.boot(machine_id, 0), board::ending::entered_kernel);
  expect_kernel_entered(board, image, 0x8000, machine_id, 0);
}

TEST(start_up, enters_the_kernel_in_svc_mode_from_any_other) {
  const packed_image image(marked_kernel(0x100));
  for (const uint32_t entry : {user_mode, fiq_mode, system_mode, svc_mode | abort_mask}) {
    SCOPED_TRACE(hex(entry));
    board board(image, ram, ram + 1 * MiB);
    board.set_status(entry);
    EXPECT_EQ(board.boot(machine_id, tree_address), board::ending::entered_kernel);
    expect_kernel_entered(board, image, destination, machine_id, tree_address);
    // The abort mask stays as it came, set or clear, while IRQ and FIQ end up masked.
    EXPECT_EQ(board.status() & 0x1ff, (entry & abort_mask) | masks | svc_mode);
    // User mode cannot change its own mode, so the way out is a semihosting call, which must come
    // first.
    EXPECT_EQ(board.trace.front() == "semihosting", entry == user_mode);
  }
}

TEST(start_up, stays_within_its_stack_and_its_heap) {
  const packed_image image(marked_kernel(0x10000), with_uart);
  board board(image, ram, ram + 1 * MiB);
  board.write(tree_address, compile_tree("/ { chosen {}; m { device_type = \"memory\"; }; };"));

  const uint32_t top = board.address_of("start_up_stack_top");
  uint32_t lowest = top;
  board.set_reg(13, top);
  board.on_instruction = [&](uint32_t) {
    // Values below RAM cannot be this stack and are passed over.
    if (board.reg(13) >= ram) lowest = std::min(lowest, board.reg(13));
  };
  ASSERT_EQ(board.boot(0, tree_address), board::ending::entered_kernel);
  EXPECT_EQ(board.uart, "Uncompressing Osvar... done, booting the kernel.\n");

  // Untouched memory holds `dirt`, so what remains after trimming ends at the highest byte that
  // was visibly written.
  bytes above_stack = board.read(top, 1 * MiB);
  while (above_stack.back() == board::dirt) above_stack.pop_back();
  std::cout << "peak use: stack " << top - lowest << " bytes, heap " << above_stack.size() << "\n";
  EXPECT_LE(top - lowest, 4 * KiB);
  EXPECT_LE(above_stack.size(), 64 * KiB);
}

TEST(re_entry, keeps_the_firmware_s_mapping_and_masks_and_cleans_what_outlives_them) {
  constexpr uint32_t mmu_and_cache = 0x25;
  constexpr uint32_t thumb_exceptions = 1U << 30;
  // One byte past 4 KiB, so that a clean which drops the partly filled last line leaves it dirty.
  constexpr uint32_t tree_size = 0x1001;
  const packed_image image(marked_kernel(0x1000));

  for (const uint32_t mode : {svc_mode, hyp_mode}) {
    const char* control = mode == hyp_mode ? "HSCTLR" : "SCTLR";
    board board(image, ram, ram + 1 * MiB);
    board.set_status(mode);
    board.system_registers[control] = mmu_and_cache | thumb_exceptions;
    board.make_dirty(tree_address, tree_size);
    board.make_dirty(board.address_of("address_table"), 0x200);  // with the stub's data
    board.make_dirty(board.address_of("scratch_heap"), 64 * KiB);

    EXPECT_EQ(board.call("join_start_up_from_uefi", {destination, tree_address, tree_size}),
              board::ending::entered_kernel);
    expect_kernel_entered(board, image, destination, 0xffffffff, tree_address);
    EXPECT_EQ(board.status() & 0x1ff, mode);
    // MMU and data cache go off and bit 5 stays. Bit 30 is kept in SVC mode but cleared in HYP
    // mode.
    EXPECT_EQ(board.system_registers[control], mode == hyp_mode ? 0x20 : 0x20 | thumb_exceptions);
    EXPECT_THAT(board.trace, Not(Contains(testing::StartsWith("c2=")))) << "no map of its own";
    // Code that runs after the caches go off is fetched from memory, so its lines must have been
    // written back before.
    for (const char* code : {"find_cpu_cache_ops", "leave_for_kernel", "clean_device_tree"}) {
      const uint32_t line = round_down(board.address_of(code), board::line_size);
      EXPECT_THAT(board.trace, Contains("clean-line=" + hex(line))) << code;
    }
  }
}

TEST(re_entry, turns_the_caches_on_when_the_firmware_had_the_mmu_off) {
  const packed_image image(marked_kernel(0x1000));
  for (const uint32_t mode : {svc_mode, hyp_mode}) {
    board board(image, ram, ram + 1 * MiB);
    board.set_status(mode);
    EXPECT_EQ(board.call("join_start_up_from_uefi", {destination, tree_address, 0x100}),
              board::ending::entered_kernel);
    expect_kernel_entered(board, image, destination, 0xffffffff, tree_address);
    // No exception was masked on entry. SVC mode keeps it so, while HYP mode ends with them
    // masked.
    EXPECT_EQ(board.status() & 0x1ff, mode | (mode == hyp_mode ? masks | abort_mask : 0));
    // The start-up code makes its own map this time, 16 KiB below the kernel.
    EXPECT_THAT(board.trace, Contains("c2=" + hex(ram + 0x4000)));
    EXPECT_THAT(board.trace, Not(Contains("clean-line=" + hex(tree_address))));
  }
}

}  // namespace
