#pragma once

#include <map>

#include "tests/rigs/shell.h"

// The PL011 of QEMU's `virt`, which the Unicorn board has too.
constexpr uint32_t test_uart = 0x09000000;
constexpr const char* with_uart = "UART=0x09000000";

// The real image, made by the real packer.
struct packed_image {
  explicit packed_image(const bytes& kernel_to_pack, const std::string& settings = "");

  uint32_t offset_of(const std::string& symbol) const { return symbols.at(symbol); }
  uint32_t word_at(uint32_t offset) const;

  bytes kernel;
  path file = temporary_path();
  bytes contents;
  std::map<std::string, uint32_t> symbols;
};

std::string pack_command(const path& kernel, const path& out, const path& elf);

// The probe kernel, grown by `filler` bytes.
bytes probe_kernel(size_t filler = 0);
