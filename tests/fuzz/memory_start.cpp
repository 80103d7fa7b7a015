// Whatever the tree holds, the check must end, stay inside it and give a usable start.
#include "unpack/memory_start.h"

#include <libfdt.h>
#include <sys/mman.h>

#include "tests/fuzz/fuzzer.h"
#include "tests/rigs/fake_firmware.h"

bytes sample_input(uint32_t seed) {
  static const bytes samples[] = {
      compile_tree("/ { a { memory { device_type = \"memory\"; reg = <1 2 3 4>; }; }; };"),
      compile_tree("/ { #address-cells = <2>; #size-cells = <2>;"
                   "chosen { osvar,usable-memory-range = <0 0x1000 1 0>; };"
                   "m { device_type = \"memory\"; osvar,usable-memory = <0 0x800000 0 9>; }; };")};
  return samples[seed % std::size(samples)];
}

void repair_input(std::span<uint8_t> /*input*/) {}

// The sanitizer cannot see into libfdt, so the tree ends where memory does.
void test_input(const bytes& input) {
  constexpr size_t room = 1 * MiB;
  constexpr uint32_t guess = 0x98000000;
  static uint8_t* const end = [] {
    void* const space = mmap(nullptr, 2 * room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    require(mprotect(space, room, PROT_READ | PROT_WRITE) == 0, "the host has memory");
    return static_cast<uint8_t*>(space) + room;
  }();
  if (input.size() < sizeof(fdt_header) || input.size() > room) return;

  uint8_t* const tree = end - round_up(input.size(), 8);
  std::fill(std::copy(input.begin(), input.end(), tree), end, 0);
  fdt_set_totalsize(tree, end - tree);  // the one thing that the boot loader is trusted with

  const uint32_t start = resolve_memory_start(guess, tree);
  require(start % (2 * MiB) == 0, "RAM starts on a multiple of 2 MiB");
}
