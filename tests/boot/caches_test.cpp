/*
 * Calls the cache routines of the start-up code one at a time on a simulated board, and compares
 * the operations that the board records with the expected text. Each test sets system registers to
 * pose as a core; `run` then seeds the general registers, makes the call and hands back the trace.
 * Two tests look past the trace, at the page directory in memory and at the reads that evict a
 * cache.
 */
#include <gmock/gmock.h>

#include "tests/rigs/board.h"

namespace {

constexpr uint32_t ram = 0x80000000;
constexpr uint32_t destination = ram + 0x8000;
constexpr uint32_t directory = ram + 0x4000;
constexpr uint32_t cortex_a7 = 0x410fc075;
constexpr uint32_t sa1110 = 0x6901b119;

using register_values = std::map<std::string, uint32_t>;

class caches : public testing::Test {
 protected:
  // Runs an operation, checks the registers that it must keep, and returns what it did.
  std::string run(const std::string& operation, const register_values& system, uint32_t r4,
                  uint32_t first = 0x1234, uint32_t end = 0x1240) {
    board_.system_registers = system;
    // `insert` leaves keys that are there already, so a test's own CTR or ID_ISAR4 wins over these
    // defaults.
    board_.system_registers.insert({{"CTR", 0x8444c004}, {"ID_ISAR4", 0x00010000}});
    board_.trace.clear();
    board_.set_reg(4, r4);
    // Each register holds its own number, so that a stray write shows. The check below lets r6
    // change in enable_caches.
    for (int number = 5; number <= 8; ++number) board_.set_reg(number, number);

    EXPECT_EQ(board_.call(operation, {first, end}), board::ending::returned);
    EXPECT_EQ(board_.reg(4), r4);
    for (int number = 5; number <= 8; ++number) {
      if (number != 6 || operation != "enable_caches") EXPECT_EQ(board_.reg(number), number);
    }
    EXPECT_EQ(board_.reg(13), board_.address_of("start_up_stack_top"));
    return board_.operations();
  }

  const packed_image image_{marked_kernel(4)};
  board board_{image_, ram, ram + 1 * MiB};
};

std::string by_segment_and_index() {
  std::string operations;
  for (int segment = 7; segment >= 0; --segment) {
    for (int index = 63; index >= 0; --index) {
      // The segment goes in at bit 5 and the index at bit 26: segment 7, index 63 gives
      // 0xfc0000e0, the first of 512. The last is 0, which the trace shows without a value.
      const uint32_t entry = static_cast<uint32_t>(index) << 26 | segment << 5;
      operations += entry == 0 ? "clean-at " : "clean-at=" + hex(entry) + " ";
    }
  }
  return operations;
}

// The rows stand in the order of cpu_cache_ops_table, since the last check finds each entry by its
// row's number. An empty string means that the core gets no operation.
TEST_F(caches, each_row_of_the_table_runs_its_family_s_operations) {
  // Enables start from SCTLR = 0x10000002, disables from all ones, cleans from 0.
  const std::string map = "c2=0x80004000 c3=0xffffffff ";
  const std::string on_v4 = "drain TLBIALL " + map + "SCTLR=0x1000503f read-back TLBIALL";
  const std::string off_v4 = "SCTLR=0xfffffff2 inv-both TLBIALL";
  const std::string clean_v4 = "inv-I inv-D drain";
  const std::string clean_v5 = "test-clean test-clean test-clean inv-I drain";
  const struct {
    uint32_t midr;
    std::string enable, disable, clean, deferred_clean;
  } rows[] = {
      {0x41560610, "", "", "", ""},
      {0x41057100, "", "", "", ""},
      {0x41807200, on_v4, off_v4, "", ""},
      {0x41807400, "region7=0x3f c2=0x80 c3=0x80 c5=0xc000 inv-cache SCTLR=0x1000000f inv-cache",
       "SCTLR=0xfffffff2 inv-cache", "inv-cache", ""},
      {0x41059461,
       "region7=0x3f region7.i=0x3f c2=0x80 c2.i=0x80 c3=0x80 c5.i=0xc000 c5=0xc000 "
       "drain inv-I inv-D SCTLR=0x1000102f inv-I inv-D",
       "SCTLR=0xfffffff2 drain inv-D inv-I", by_segment_and_index() + "inv-I drain", ""},
      {0x41069265, on_v4, off_v4, clean_v5, ""},
      {0x41027700, "", "", "", ""},
      {0x4401a11b, on_v4, off_v4, clean_v4, ""},
      {sa1110, on_v4, off_v4, clean_v4, ""},
      {0x56056935, on_v4, off_v4, clean_v4, ""},
      {0x56158400, on_v4, off_v4, clean_v5, ""},
      {0x56156000, on_v4, off_v4, clean_v5, ""},
      {0x66015261, "inv-both drain TLBIALL " + map + "SCTLR=0x1000100f read-back TLBIALL", off_v4,
       "clean-D inv-I drain", ""},
      {0x41129200, on_v4, off_v4, clean_v4, ""},
      {0x69052100, on_v4, off_v4, clean_v4, ""},
      {0x4106a262, on_v4, off_v4, clean_v5, ""},
      {0x4107b364, "SCTLR=0x10400000 drain TLBIALL " + map + "SCTLR=0x1040503d read-back TLBIALL",
       off_v4, "clean-D inv-I clean-unified drain", "inv-I drain"},
      {cortex_a7,
       "SCTLR=0x10000022 isb drain TLBIALL c2=0x80004000 c3=0xfffffffd TTBCR=0x7fffffe8 "
       "CP15ISB SCTLR=0x40503d read-back CP15ISB",
       "SCTLR=0xfffffffa TLBIALL BPIALL drain CP15ISB",
       "SCTLR=0x20 isb clean-line=0x1200 drain inv-I drain CP15ISB",
       "SCTLR=0x20 isb drain inv-I drain CP15ISB"},
      {0x00000000, "", "", "", ""},
  };
  for (uint32_t row = 0; const auto& [midr, enable, disable, clean, deferred_clean] : rows) {
    SCOPED_TRACE("MIDR " + hex(midr));
    // TTBCR starts as all ones to show which bits are cleared: the result 0x7fffffe8 lacks bits
    // 31, 4, 2, 1 and 0.
    const register_values off = {
        {"MIDR", midr}, {"SCTLR", 0x10000002}, {"ID_MMFR0", 3}, {"TTBCR", ~0U}};
    EXPECT_EQ(run("enable_caches", off, destination), enable);
    EXPECT_EQ(run("clean_caches_range", {{"MIDR", midr}}, destination), clean);
    // Bit 0 of r4 is a flag beside the address, for deferred caches. On the Cortex-A7 it drops the
    // clean of the line at 0x1200 and keeps the rest.
    EXPECT_EQ(run("clean_caches_range", {{"MIDR", midr}}, destination | 1), deferred_clean);
    EXPECT_EQ(run("disable_caches", {{"MIDR", midr}, {"SCTLR", ~0U}}, destination), disable);
    // r12 is left at the entry that matched, and an entry takes 20 bytes: the third row is found
    // at offset 40.
    EXPECT_EQ(board_.reg(12), board_.address_of("cpu_cache_ops_table") + 20 * row++);
  }
}

TEST_F(caches, a_core_without_an_mmu_gets_only_its_caches) {
  // A low digit of 0 in ID_MMFR0, where the table's test has 3, means no MMU. So no directory is
  // set up, and SCTLR ends as 0x40503c instead of 0x40503d, with bit 0 clear.
  EXPECT_EQ(
      run("enable_caches", {{"MIDR", cortex_a7}, {"SCTLR", 0x20}, {"ID_MMFR0", 0x30}}, destination),
      "drain CP15ISB SCTLR=0x40503c read-back CP15ISB");
  EXPECT_THAT(board_.read(directory, 16 * KiB), testing::Each(board::dirt));
}

TEST_F(caches, a_core_without_the_isb_instruction_is_not_given_one) {
  // Bits 16 to 19 of ID_ISAR4 are 0 and the others 1, so a look at another field would bring the
  // isb back.
  const register_values armv6 = {{"MIDR", 0x410fb022}, {"ID_ISAR4", 0xfff0ffff}};
  EXPECT_EQ(run("enable_caches", armv6, destination),
            "SCTLR=0x20 drain CP15ISB SCTLR=0x40503c read-back CP15ISB");
  EXPECT_EQ(run("clean_caches_range", armv6, destination | 1),
            "SCTLR=0x20 drain inv-I drain CP15ISB");
}

// Each entry maps 1 MiB to itself. The window is 256 entries from the kernel's own: a kernel at
// 0x80308000 starts it at 0x803. Where it would pass the top of the address space it is left out,
// and just the two entries for the code are cached.
TEST_F(caches, the_page_directory_caches_the_window_and_the_running_code) {
  const struct {
    uint32_t midr, ram, kernel, inside, window_start, window_end;
  } cases[] = {
      {cortex_a7, ram, destination, 0xc0e, 0x800, 0x900},
      {sa1110, ram, destination, 0xc1e, 0x800, 0x900},
      {cortex_a7, ram, destination + 3 * MiB + 1, 0xc0e, 0x803, 0x903},  // the code is outside
      {cortex_a7, 0xf0000000, 0xf0008000, 0xc0e, 0, 0},                  // the window wraps
  };
  for (const auto& test : cases) {
    board board(image_, test.ram, test.ram + 1 * MiB);
    board.system_registers["MIDR"] = test.midr;
    board.set_reg(4, test.kernel);
    board.call("enable_caches");

    const uint32_t code = (test.ram >> 20) + 1;
    for (uint32_t i = 0; i < 4096; ++i) {
      // The subtraction is unsigned, so entries below `code` wrap to large numbers, and one
      // comparison picks out `code` and `code + 1`.
      const bool cached = (i >= test.window_start && i < test.window_end) || i - code < 2;
      ASSERT_EQ(hex(board.word((test.kernel & ~1U) - 0x4000 + 4 * i)),
                hex(i << 20 | (cached ? test.inside : 0xc12)));
    }
    // The 4096 entries fill the 16 KiB below the kernel exactly; its first byte must be untouched.
    EXPECT_EQ(board.memory(test.kernel & ~1U, 1)[0], board::dirt);
  }
}

// The line size is 4 bytes shifted by bits 16 to 19 of CTR: 4 gives 64 bytes, 3 gives 32. The
// start is rounded down to a line and the end is exclusive, so 0x1241 adds the line at 0x1240. An
// end of 0 stands for the top of the address space. The field at bit 16 of ID_MMFR1 can call for
// the whole cache instead.
TEST_F(caches, armv7_cleans_each_line_of_the_range_once_or_the_whole_cache) {
  const struct {
    uint32_t ctr, id_mmfr1, first, end;
    const char* cleans;
  } cases[] = {
      {0x40000, 0, 0x1200, 0x1240, "clean-line=0x1200"},
      {0x40000, 0, 0x1200, 0x1241, "clean-line=0x1200 clean-line=0x1240"},
      {0x30000, 0, 0x1210, 0x1240, "clean-line=0x1200 clean-line=0x1220"},
      {0x40000, 0, 0x7fffffff, 0x80000001, "clean-line=0x7fffffc0 clean-line=0x80000000"},
      {0x40000, 0, 0xffffff80, 0, "clean-line=0xffffff80 clean-line=0xffffffc0"},
      {0x40000, 0x20000, 0x1200, 0x9000, "clean-D"},
  };
  for (const auto& [ctr, id_mmfr1, first, end, cleans] : cases) {
    const register_values core = {
        {"MIDR", cortex_a7}, {"SCTLR", 0x20}, {"CTR", ctr}, {"ID_MMFR1", id_mmfr1}};
    EXPECT_EQ(run("clean_caches_range", core, destination, first, end),
              cleans + std::string(" drain inv-I drain CP15ISB"));
  }
}

// The span is twice the size that CTR gives: 0x1d152152 means 16 KiB, hence 32 KiB in steps of 32.
// In the first case CTR reads the same as MIDR, and 64 KiB in steps of 32 is the default.
TEST_F(caches, armv4_evicts_by_reading_twice_the_cache) {
  const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
      // CTR, span, stride
      {sa1110, 64 * KiB, 32},     {0x1d152152, 32 * KiB, 32}, {0x1d156152, 48 * KiB, 32},
      {0x1d153152, 32 * KiB, 64}, {0x1d150152, 32 * KiB, 8},  {0x1d352152, 32 * KiB, 32},
  };
  const uint32_t routine = board_.address_of("clean_caches_armv4_mmu");
  for (const auto& [ctr, span, stride] : cases) {
    std::vector<uint32_t> reads;
    board_.on_read = [&](uint32_t address) {
      if (address >= round_down(routine, 64)) reads.push_back(address);
    };
    run("clean_caches_range", {{"MIDR", sa1110}, {"CTR", ctr}}, destination);

    // For 32 KiB in steps of 32 this is 1024 reads, the last one 0x7fe0 above the first.
    ASSERT_EQ(reads.size(), span / stride) << hex(ctr);
    EXPECT_EQ(reads[0] % 64, 0);
    EXPECT_LT(reads[0], board_.address_of("clean_caches_armv5tej"));
    EXPECT_EQ(reads.back(), reads[0] + span - stride);
  }
}

}  // namespace
