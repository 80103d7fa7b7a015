// The decoder must agree with liblzma. Half of the samples have no check on their data, and the
// other CRCs are mended, so that mutations get past them.
#include <random>

#include "tests/fuzz/fuzzer.h"
#include "tests/rigs/fake_firmware.h"
#include "tests/rigs/xz_streams.h"

bytes sample_input(uint32_t seed) {
  std::mt19937 random(seed);
  xz_settings settings{.dictionary_size = 4 * KiB};
  if (random() % 2 == 0) settings.check = LZMA_CHECK_NONE;
  if (random() % 2 == 0) settings.arm_filter_start.reset();
  if (random() % 4 == 0) settings.block_size = 200 + random() % 999;
  settings.lc = random() % 5;
  settings.lp = random() % (5 - settings.lc);
  settings.pb = random() % 5;
  const size_t size = random() % (1U << random() % 14);
  return encode_xz(random() % 8 == 0 ? noise(size / 4, seed) : sample_data(size, seed), settings);
}

void repair_input(std::span<uint8_t> input) { reseal(input); }

void test_input(const bytes& input) {
  const std::string difference = disagreement_with_liblzma(input, 6 * KiB);
  require(difference.empty(), difference);
}
