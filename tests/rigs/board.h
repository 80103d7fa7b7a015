// One core and its RAM in Unicorn, for what QEMU cannot show. The RAM starts dirty and nothing else
// is mapped but a UART. The test supplies the system registers and sees every write to them. A
// write-back data cache is modelled as far as knowing which lines are dirty, and HYP mode as far as
// the way in and out; "hvc" leaves the masks as the caller had them. A stray or unaligned access,
// or a fetch from a dirty line, throws.
#pragma once

#include <unicorn/unicorn.h>

#include <functional>
#include <optional>

#include "support/bytes.h"
#include "tests/rigs/packed_image.h"

constexpr uint32_t user_mode = 0x10;
constexpr uint32_t fiq_mode = 0x11;
constexpr uint32_t svc_mode = 0x13;
constexpr uint32_t hyp_mode = 0x1a;
constexpr uint32_t system_mode = 0x1f;

// A kernel at whose first instruction the board stops.
bytes marked_kernel(size_t size);

class board {
 public:
  static constexpr uint32_t ram_size = 4 * MiB;
  static constexpr uint8_t dirt = 0xd7;
  static constexpr uint32_t line_size = 64;

  enum class ending { entered_kernel, returned, halted };

  // A Cortex-A15 in SVC mode with everything off, and the image loaded at `load_address`.
  board(const packed_image& image, uint32_t ram_start, uint32_t load_address);
  board(const board&) = delete;
  ~board();

  ending run(uint32_t address);
  ending boot(uint32_t machine_id = 0, uint32_t parameters = 0);
  ending call(const std::string& routine, const std::vector<uint32_t>& arguments = {});

  uint32_t address_of(const std::string& symbol) const;
  uint32_t reg(int number) const;
  void set_reg(int number, uint32_t value);
  uint32_t status() const;
  void set_status(uint32_t status);

  std::span<uint8_t> memory(uint32_t address, size_t size);
  bytes read(uint32_t address, size_t size);
  uint32_t word(uint32_t address);
  void write(uint32_t address, const bytes& data);

  void make_dirty(uint32_t address, size_t size);
  size_t dirty_lines() const;

  // By name; those not listed read as 0. A write changes them, unless they are `read_only`.
  std::map<std::string, uint32_t> system_registers;
  std::optional<std::string> read_only;

  // "NAME=value" for each write, just "NAME" for an operation that is given 0, "read-back" for a
  // read of SCTLR right after its write, and "isb", "hvc", "eret" and "semihosting".
  std::vector<std::string> trace;
  std::string operations() const;

  std::string uart;
  std::function<void(uint32_t address)> on_instruction;
  std::function<void(uint32_t address)> on_read;

 private:
  void add_hooks();
  void execute(uint32_t address);
  bool emulate(uint32_t instruction, uint32_t& next);
  void access_coprocessor(uint32_t instruction, uint32_t address);
  void access_memory(bool is_write, uint32_t address, uint32_t size);
  bool data_cache_is_on();
  bool condition_holds(uint32_t instruction) const;
  void stop(ending how);
  void fail(const std::string& why);

  const packed_image& image_;
  const uint32_t ram_start_;
  const uint32_t load_address_;
  uc_engine* engine_ = nullptr;
  bytes ram_ = bytes(ram_size, dirt);
  std::vector<bool> dirty_ = std::vector<bool>(ram_size / line_size);

  bool in_hyp_mode_ = false;
  uint32_t hyp_return_address_ = 0;
  std::optional<uint32_t> status_before_hvc_;
  uint32_t last_control_write_ = 0;
  int clean_tests_ = 0;  // "test and clean" is done at each third try

  std::optional<ending> ending_;
  std::string failure_;
};
