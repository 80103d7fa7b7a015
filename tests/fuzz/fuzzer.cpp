#include "tests/fuzz/fuzzer.h"

#include <algorithm>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t room);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t room, unsigned seed) {
  constexpr unsigned mutations_per_sample = 200;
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
