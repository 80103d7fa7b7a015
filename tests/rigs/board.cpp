/*
 * Runs a packed image on an emulated ARM core and checks it against rules that the emulator itself
 * doesn't enforce. Unicorn executes the ordinary instructions, while a hook before each one looks
 * for the marks that end a run and carries out coprocessor accesses, HYP calls and status reads on
 * the board's own state. A second hook, on data accesses, records which cache lines are dirty, and
 * the first refuses to fetch from these. Both report through `ending_` and `failure_`, which `run`
 * turns into a result or an exception.
 */
#include "tests/rigs/board.h"

#include <array>

namespace {

constexpr uint32_t kernel_mark = 0xe7f4b1fe;  // permanently undefined
constexpr uint32_t return_mark = 0xe7f4b2fe;
constexpr uint32_t branch_to_itself = 0xeafffffe;
constexpr uint32_t mode_bits = 0x1f;
constexpr uint32_t zero_flag = 1U << 30;
constexpr uint32_t data_cache_bit = 1U << 2;
// Bounds a run, so that code stuck in a longer loop is reported as "no end".
constexpr size_t most_instructions = 20'000'000;

// Keyed by CRn, opc1, CRm, opc2. A protection unit has its own registers in some of these places.
const std::map<std::array<uint32_t, 4>, std::string> coprocessor_names = {
    {{0, 0, 0, 0}, "MIDR"},      {{0, 0, 0, 1}, "CTR"},         {{0, 0, 0, 5}, "MPIDR"},
    {{0, 0, 1, 1}, "ID_PFR1"},   {{0, 0, 1, 4}, "ID_MMFR0"},    {{0, 0, 1, 5}, "ID_MMFR1"},
    {{1, 0, 0, 0}, "SCTLR"},     {{2, 0, 0, 0}, "c2"},          {{2, 0, 0, 1}, "c2.i"},
    {{2, 0, 0, 2}, "TTBCR"},     {{3, 0, 0, 0}, "c3"},          {{5, 0, 0, 0}, "c5"},
    {{5, 0, 0, 1}, "c5.i"},      {{6, 0, 7, 0}, "region7"},     {{6, 0, 7, 1}, "region7.i"},
    {{7, 0, 0, 0}, "inv-cache"}, {{7, 0, 5, 0}, "inv-I"},       {{7, 0, 5, 4}, "CP15ISB"},
    {{7, 0, 5, 6}, "BPIALL"},    {{7, 0, 6, 0}, "inv-D"},       {{7, 0, 7, 0}, "inv-both"},
    {{7, 0, 10, 4}, "drain"},    {{7, 0, 14, 0}, "clean-D"},    {{7, 0, 14, 1}, "clean-line"},
    {{7, 0, 14, 2}, "clean-at"}, {{7, 0, 14, 3}, "test-clean"}, {{7, 0, 15, 0}, "clean-unified"},
    {{8, 0, 7, 0}, "TLBIALL"},   {{0, 4, 0, 0}, "VPIDR"},       {{0, 4, 0, 5}, "VMPIDR"},
    {{1, 4, 0, 0}, "HSCTLR"},    {{1, 4, 1, 0}, "HCR"},         {{1, 4, 1, 1}, "HDCR"},
    {{1, 4, 1, 2}, "HCPTR"},     {{1, 4, 1, 3}, "HSTR"},        {{12, 4, 0, 0}, "HVBAR"},
    {{12, 4, 9, 5}, "ICC_HSRE"}, {{12, 4, 11, 0}, "ICH_HCR"},   {{0, 0, 2, 4}, "ID_ISAR4"},
};

void check(uc_err error) {
  if (error != UC_ERR_OK) throw std::runtime_error(uc_strerror(error));
}

int register_id(int number) {
  // Unicorn's ids for SP, LR and PC don't follow on from R12, so 13 to 15 are looked up: 14 gives
  // index 1, LR.
  constexpr int last_three[] = {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
  return number <= 12 ? UC_ARM_REG_R0 + number : last_three[number - 13];
}

uint32_t read_register(uc_engine* engine, int id) {
  uint32_t value = 0;
  check(uc_reg_read(engine, id, &value));
  return value;
}

}  // namespace

// Unicorn loses a bitmap for each page in which code has been overwritten.
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn"; }

// The first word is the mark at which `execute` ends the run, so reaching the kernel's entry is
// noticed. `size` must be at least 4.
bytes marked_kernel(size_t size) {
  return bytes_of_words({kernel_mark}) + sample_data(size - sizeof kernel_mark);
}

board::board(const packed_image& image, uint32_t ram_start, uint32_t load_address)
    : system_registers{{"MIDR", 0x412fc0f1},
                       {"CTR", 0x8444c004},
                       {"ID_MMFR0", 0x10201105},
                       {"ID_ISAR4", 0x10011142}},
      image_(image),
      ram_start_(ram_start),
      load_address_(load_address) {
  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine_));
  // The engine works directly on `ram_`, so `memory` sees what the code has stored without copying
  // it out.
  check(uc_mem_map_ptr(engine_, ram_start, ram_size, UC_PROT_ALL, ram_.data()));
  add_hooks();
  set_status(svc_mode);
  // Recognisable junk, such as 0xbad00300 in r3, shows up code that relies on a register nobody
  // has set.
  for (int number = 0; number <= 14; ++number) set_reg(number, 0xbad00000 + 0x100 * number);
  write(load_address, image.contents);
}

board::~board() { uc_close(engine_); }

void board::add_hooks() {
  // Lambdas without captures convert to the C function pointers that Unicorn takes, so the board
  // comes in as `self`.
  const uc_cb_hookcode_t code = [](uc_engine*, uint64_t address, uint32_t, void* self) {
    static_cast<board*>(self)->execute(address);
  };
  const uc_cb_hookmem_t data = [](uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                                  void* self) {
    static_cast<board*>(self)->access_memory(type == UC_MEM_WRITE, address, size);
  };
  const uc_cb_mmio_read_t uart_is_ready = [](uc_engine*, uint64_t, unsigned, void*) {
    return uint64_t{0};
  };
  const uc_cb_mmio_write_t send = [](uc_engine*, uint64_t, unsigned, uint64_t value, void* self) {
    static_cast<board*>(self)->uart += static_cast<char>(value);
  };
  uc_hook hook = 0;
  // A range that begins at 1 and ends at 0 is Unicorn's way of saying every address.
  check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(code), this, 1, 0));
  check(uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void*>(data), this, 1, 0));
  check(uc_mmio_map(engine_, test_uart, 4 * KiB, uart_is_ready, this, send, this));
}

board::ending board::run(uint32_t address) {
  constexpr uint32_t never_reached = 2;
  ending_.reset();
  // Runs are meant to end in `stop` or `fail`; the end address is just an argument that Unicorn
  // requires.
  const uc_err error = uc_emu_start(engine_, address, never_reached, 0, most_instructions);
  if (!ending_) fail(error == UC_ERR_OK ? "no end" : uc_strerror(error));
  // A failure wins over an ending. `failure_` isn't cleared at the start of a run, so after one
  // failure later runs on the same board throw as well.
  if (!failure_.empty()) throw std::runtime_error(failure_);
  return *ending_;
}

board::ending board::boot(uint32_t machine_id, uint32_t parameters) {
  set_reg(1, machine_id);
  set_reg(2, parameters);
  return run(load_address_);
}

board::ending board::call(const std::string& routine, const std::vector<uint32_t>& arguments) {
  // The return address is the last word of RAM, which holds a mark, so the routine's return ends
  // the run as `returned`.
  const uint32_t caller = ram_start_ + ram_size - sizeof return_mark;
  write(caller, bytes_of_words({return_mark}));
  for (int i = 0; i < std::ssize(arguments); ++i) set_reg(i, arguments[i]);
  set_reg(13, address_of("start_up_stack_top"));
  set_reg(14, caller);
  return run(address_of(routine));
}

uint32_t board::address_of(const std::string& symbol) const {
  return load_address_ + image_.offset_of(symbol);
}

uint32_t board::reg(int number) const { return read_register(engine_, register_id(number)); }

void board::set_reg(int number, uint32_t value) {
  check(uc_reg_write(engine_, register_id(number), &value));
}

// Unicorn runs HYP mode's code in SVC mode.
uint32_t board::status() const {
  const uint32_t status = read_register(engine_, UC_ARM_REG_CPSR);
  // Puts the HYP mode bits back in place of the SVC ones that the engine holds; `set_status` does
  // the reverse.
  return in_hyp_mode_ ? (status & ~mode_bits) | hyp_mode : status;
}

void board::set_status(uint32_t status) {
  in_hyp_mode_ = (status & mode_bits) == hyp_mode;
  if (in_hyp_mode_) status = (status & ~mode_bits) | svc_mode;
  check(uc_reg_write(engine_, UC_ARM_REG_CPSR, &status));
}

std::span<uint8_t> board::memory(uint32_t address, size_t size) {
  // `address` is in the core's address space, and the whole range has to lie inside RAM.
  return std::span(ram_).subspan(address - ram_start_, size);
}

bytes board::read(uint32_t address, size_t size) {
  const auto part = memory(address, size);
  return {part.begin(), part.end()};
}

uint32_t board::word(uint32_t address) { return load_le32(memory(address, 4).data()); }

void board::write(uint32_t address, const bytes& data) {
  check(uc_mem_write(engine_, address, data.data(), data.size()));
}

void board::make_dirty(uint32_t address, size_t size) {
  // Goes byte by byte, so a range that crosses a line's edge marks both lines. `at` throws for an
  // address outside RAM.
  for (size_t i = 0; i < size; ++i) dirty_.at((address + i - ram_start_) / line_size) = true;
}

size_t board::dirty_lines() const { return std::count(dirty_.begin(), dirty_.end(), true); }

std::string board::operations() const {
  std::string joined;
  for (const auto& operation : trace) joined += (joined.empty() ? "" : " ") + operation;
  return joined;
}

// Runs before each instruction. The test for a dirty line comes before the marks, so a kernel
// whose first line was never cleaned counts as a failure and not as entered.
void board::execute(uint32_t address) {
  if (on_instruction) on_instruction(address);
  if (dirty_[(address - ram_start_) / line_size]) return fail("a fetch from a dirty line");

  const uint32_t instruction = word(address);
  if (instruction == kernel_mark) return stop(ending::entered_kernel);
  if (instruction == return_mark) return stop(ending::returned);
  if (instruction == branch_to_itself) return stop(ending::halted);

  uint32_t next = address + 4;
  // Setting the pc from within the hook makes Unicorn go on from there and not execute the
  // instruction itself.
  if (emulate(instruction, next)) set_reg(15, next);
}

// Carries out an instruction that Unicorn must not see, and says whether it was one.
bool board::emulate(uint32_t instruction, uint32_t& next) {
  // Matches MRC and MCR on coprocessor 15 under any condition. If the condition fails, the
  // instruction is still taken as handled and has no effect. `next - 4` is its own address.
  if ((instruction & 0x0f000f10) == 0x0e000f10) {
    if (condition_holds(instruction)) access_coprocessor(instruction, next - 4);
  } else if ((instruction & 0x0fffffff) == 0x0f123456) {
    if (!condition_holds(instruction)) return true;
    if (reg(0) != 0x17) fail("an unknown semihosting request");
    trace.emplace_back("semihosting");
    // The request leaves the core in SVC mode and keeps the other status bits.
    set_status((status() & ~mode_bits) | svc_mode);
  } else if (instruction == 0xf57ff06f) {
    trace.emplace_back("isb");
  } else if ((instruction & 0xffff0fff) == 0xe10f0000) {  // mrs from cpsr
    set_reg(static_cast<int>(instruction >> 12 & 15), status());
  } else if ((instruction & 0xfffffff0) == 0xe12ef300) {  // msr to elr_hyp
    hyp_return_address_ = reg(static_cast<int>(instruction & 15));
  } else if (instruction == 0xe1400070) {
    trace.emplace_back("hvc");
    // Has to be saved before `in_hyp_mode_` changes, because `status` depends on it.
    status_before_hvc_ = status();
    hyp_return_address_ = next;
    // An HVC taken from HYP mode itself uses vector offset 0x08, and one from a lower mode 0x14.
    next = system_registers["HVBAR"] + (in_hyp_mode_ ? 0x08 : 0x14);
    in_hyp_mode_ = true;
  } else if (instruction == 0xe160006e) {
    trace.emplace_back("eret");
    // A return from an `hvc` restores the status saved there; otherwise the code has prepared SPSR
    // itself, as when it drops from HYP to SVC mode.
    set_status(status_before_hvc_.value_or(read_register(engine_, UC_ARM_REG_SPSR)));
    status_before_hvc_.reset();
    next = hyp_return_address_;
  } else {
    return false;
  }
  return true;
}

void board::access_coprocessor(uint32_t instruction, uint32_t address) {
  const uint32_t crn = instruction >> 16 & 15;
  const uint32_t opc1 = instruction >> 21 & 7;
  // The key has the order of the table above: CRn, opc1, CRm, opc2.
  const auto found = coprocessor_names.find({crn, opc1, instruction & 15, instruction >> 5 & 7});
  if (found == coprocessor_names.end()) return fail("an unknown coprocessor access");
  if (opc1 == 4 && !in_hyp_mode_) return fail("a HYP register outside HYP mode");
  const std::string& name = found->second;
  const int number = static_cast<int>(instruction >> 12 & 15);

  if (name == "test-clean") {
    trace.push_back(name);
    // Sets the zero flag on every third call, so code that loops until the cache is clean has to
    // go round more than once.
    return set_status(++clean_tests_ % 3 == 0 ? status() | zero_flag : status() & ~zero_flag);
  }
  // Bit 20 tells a read from a write. Reads aren't traced, except one of SCTLR in the instruction
  // right after its write. A register that was never set reads as 0.
  if ((instruction & 1U << 20) != 0) {
    if (name == "SCTLR" && address == last_control_write_ + 4) trace.emplace_back("read-back");
    return set_reg(number, system_registers[name]);
  }

  const uint32_t value = reg(number);
  const bool is_operation = crn == 7 || crn == 8;
  // An operation with a zero operand is traced by name alone, as "inv-I"; other writes show their
  // value, as "SCTLR=" and a hex number.
  trace.push_back(is_operation && value == 0 ? name : name + "=" + hex(value));
  // A write to the register that `read_only` names is traced but doesn't stick.
  if (name != read_only) system_registers[name] = value;
  if (name == "SCTLR") last_control_write_ = address;

  // A clean that comes after the cache has gone off counts as too late.
  if (name == "clean-line" && data_cache_is_on() && value - ram_start_ < ram_size) {
    dirty_[(value - ram_start_) / line_size] = false;
  }
}

void board::access_memory(bool is_write, uint32_t address, uint32_t size) {
  // Checked even when the address is outside RAM: a word at 0x1002 fails, as 0x1002 % 4 is 2.
  if (address % size != 0) return fail("an unaligned access at " + hex(address));
  // Addresses below RAM wrap round to large numbers, so this leaves out both sides, the UART among
  // them.
  if (address - ram_start_ >= ram_size) return;

  if (!is_write) {
    if (on_read) on_read(address);
  } else if (data_cache_is_on()) {
    // With the cache on, a store may stay in the cache, where an instruction fetch can't see it.
    // With the cache off it marks nothing.
    make_dirty(address, size);
  }
}

bool board::data_cache_is_on() {
  // HYP mode has a control register of its own, so the cache can be on in one mode and off in the
  // other.
  return (system_registers[in_hyp_mode_ ? "HSCTLR" : "SCTLR"] & data_cache_bit) != 0;
}

bool board::condition_holds(uint32_t instruction) const {
  constexpr uint32_t equal = 0x0;
  constexpr uint32_t always = 0xe;
  const uint32_t condition = instruction >> 28;
  // Aborts on other conditions, so that they can't be misjudged unnoticed.
  if (condition != equal && condition != always) std::abort();  // teach it the others when needed
  return condition == always || (status() & zero_flag) != 0;
}

void board::stop(ending how) {
  ending_ = how;
  uc_emu_stop(engine_);
}

void board::fail(const std::string& why) {
  // Keeps the first reason, since later ones may just follow from it.
  if (failure_.empty()) failure_ = why + ", with pc = " + hex(reg(15));
  uc_emu_stop(engine_);
}
