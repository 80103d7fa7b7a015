// Whole machines in QEMU, with the probe as their kernel.
#pragma once

#include <map>

#include "tests/rigs/shell.h"

struct probe_report {
  std::string console;
  std::multimap<std::string, std::string> values;

  // All values of that name, joined by "; ".
  std::string operator[](const std::string& name) const;
  uint64_t number(const std::string& name) const { return std::stoull((*this)[name], nullptr, 0); }
};

// Takes the arguments of the script `qemu`. Throws unless the probe ran and found itself intact.
probe_report run_machine(const std::string& arguments);

// QEMU's arguments for placing a file in RAM.
std::string load_at(uint32_t address, const path& file);

// ... and for a boot loader of three instructions, which sits at `address` and jumps to `entry`.
std::string jump_from(uint32_t address, uint32_t entry, uint32_t r0, uint32_t r1, uint32_t r2);
