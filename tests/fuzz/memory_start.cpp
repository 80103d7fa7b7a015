// Whatever the tree holds, the check must end, stay inside it and give a usable start.
#include "unpack/memory_start.h"

#include <libfdt.h>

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

// The tree's size is the one thing that the boot loader is trusted with.
void test_input(const bytes& input) {
  constexpr uint32_t guess = 0x98000000;
  static const std::span<uint8_t> space = guarded_pages(1 * MiB);
  if (input.size() < sizeof(fdt_header) || input.size() > space.size()) return;

  const uint32_t start = resolve_memory_start(guess, place_tree_at_end(space, input).data());
  require(start % (2 * MiB) == 0, "RAM starts on a multiple of 2 MiB");
}
