/*
 * Connects libFuzzer's entry points to the sample, repair and test functions that a fuzzer
 * defines, and supplies the guarded memory in which inputs and trees are placed.
 */
#include "tests/fuzz/fuzzer.h"

#include <libfdt.h>
#include <sys/mman.h>

#include <algorithm>

#include "tests/rigs/fake_firmware.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t room);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t room, unsigned seed) {
  constexpr unsigned mutations_per_sample = 200;
  // Seeds that are multiples of 200 start afresh from a sample, so seed 400 asks for sample 2, cut
  // to `room`.
  if (seed % mutations_per_sample == 0) {
    const bytes sample = sample_input(seed / mutations_per_sample);
    size = std::min(sample.size(), room);
    std::copy_n(sample.begin(), size, data);
    return size;
  }
  size = LLVMFuzzerMutate(data, size, room);
  repair_input({data, size});
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test_input({data, data + size});
  return 0;
}

std::span<uint8_t> guarded_pages(size_t size) {
  constexpr size_t guard = size_t{1} << 32;  // as far as an offset in a tree reaches
  void* const space =
      mmap(nullptr, guard + size + guard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  require(space != MAP_FAILED, "the host has address space");
  uint8_t* const pages = static_cast<uint8_t*>(space) + guard;
  // Opens just the middle, so an access that strays into the space on either side faults.
  require(mprotect(pages, size, PROT_READ | PROT_WRITE) == 0, "the host has memory");
  return {pages, size};
}

std::span<uint8_t> place_tree_at_end(std::span<uint8_t> space, const bytes& tree) {
  // A tree of 45 bytes takes 48, so it starts on a multiple of 8 if `space` ends on one.
  const std::span<uint8_t> placed = space.last(round_up(tree.size(), 8));
  std::fill(std::copy(tree.begin(), tree.end(), placed.begin()), placed.end(), 0);
  fdt_set_totalsize(placed.data(), placed.size());
  return placed;
}
