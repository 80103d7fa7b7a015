/*
 * Runs the HYP set-up routine and the service vectors on a simulated board. The first test
 * compares the register writes for several cores; the second issues hvc from SVC mode and checks
 * what comes back. Both make sure that the general registers they do not exempt survive.
 */
#include <gmock/gmock.h>

#include "tests/rigs/board.h"

namespace {

class hyp : public testing::Test {
 protected:
  std::vector<uint32_t> registers_but(const std::vector<int>& changing) const {
    std::vector<uint32_t> values;
    for (int number = 0; number <= 12; ++number) values.push_back(board_.reg(number));
    // Zeroed so that these compare equal whatever the call did to them.
    for (const int number : changing) values[number] = 0;
    return values;
  }

  const packed_image image_{marked_kernel(4)};
  board board_{image_, 0, 1 * MiB};
};

TEST_F(hyp, is_prepared_as_far_as_the_core_allows) {
  const std::string common = "HVBAR=" + hex(board_.address_of("hyp_service_vectors")) +
                             " HCR=0x0 HCPTR=0x0 HSTR=0x0 HSCTLR=0x0 HDCR=0x1f SCTLR=0xffe7fe7f"
                             " VPIDR=0x412fc0f1 VMPIDR=0x80000003";
  // The interrupt controller's registers are written where the top digit of ID_PFR1 is not 0. In
  // the last case ICC_HSRE ignores the write and keeps 6, so bit 0 reads as clear and ICH_HCR is
  // left alone.
  const struct {
    uint32_t mode, id_pfr1;
    const char* read_only;
    std::string operations;
  } cases[] = {
      {svc_mode, 0x10000000, "", ""},
      {hyp_mode, 0x0fffffff, "", common},
      {hyp_mode, 0x10000000, "", common + " ICC_HSRE=0xf isb ICH_HCR=0x0"},
      {hyp_mode, 0x30000000, "ICC_HSRE", common + " ICC_HSRE=0xf isb"},
  };
  for (const auto& [mode, id_pfr1, read_only, operations] : cases) {
    board_.system_registers = {{"MIDR", 0x412fc0f1},  {"MPIDR", 0x80000003}, {"HDCR", 0xffffffff},
                               {"SCTLR", 0xffffffdf}, {"ID_PFR1", id_pfr1},  {"ICC_HSRE", 6}};
    board_.read_only = read_only;
    board_.trace.clear();
    board_.set_status(mode);
    const auto before = registers_but({4, 7});
    EXPECT_EQ(board_.call("prepare_hyp_mode"), board::ending::returned);
    EXPECT_EQ(board_.operations(), operations);
    EXPECT_EQ(registers_but({4, 7}), before);
  }
}

TEST_F(hyp, service_answers_its_three_kinds_of_request) {
  constexpr uint32_t caller = 0x1000;
  constexpr uint32_t target = 0x2000;
  board_.write(caller, bytes_of_words({0xe1400070, 0xeafffffe}));  // hvc #0; b .
  board_.write(target, marked_kernel(4));

  const auto request = [&](uint32_t number) {
    board_.system_registers["HVBAR"] = board_.address_of("hyp_service_vectors");
    board_.trace.clear();
    board_.set_status(svc_mode);
    board_.set_reg(0, number);
    board_.set_reg(1, target);
    const auto before = registers_but({0});
    board_.run(caller);
    EXPECT_EQ(registers_but({0}), before);
    return board_.operations() + ", r0=" + hex(board_.reg(0)) + " pc=" + hex(board_.reg(15));
  };
  // Request 0 moves the vectors to r1. Request 1 goes to r1 without an eret, and so stays in HYP
  // mode. The unknown number 2 returns an error value.
  EXPECT_EQ(request(0), "hvc HVBAR=0x2000 eret, r0=0x0 pc=0x1004");
  EXPECT_EQ(request(1), "hvc, r0=0x1 pc=0x2000");
  EXPECT_EQ(request(2), "hvc eret, r0=0xbadca11 pc=0x1004");
}

}  // namespace
