// Whatever the source holds, rebuilding it must end, leave it as it is and stay inside both
// buffers.
#include "efi_stub/devicetree/kernel_tree.h"

#include <libfdt.h>

#include "tests/fuzz/fuzzer.h"
#include "tests/rigs/fake_firmware.h"

namespace {

// So small that some inputs outgrow it.
constexpr size_t room = 4 * KiB;

void rebuild(std::span<const uint8_t> source) {
  static const std::span<uint8_t> buffer = guarded_pages(room);
  std::fill(buffer.begin(), buffer.end(), fake_firmware::dirt);
  const bytes before(source.begin(), source.end());

  if (build_kernel_tree(buffer, source, "hello=world")) {
    require(fdt_check_header(buffer.data()) == 0 && fdt_totalsize(buffer.data()) <= room,
            "the new tree lies inside its buffer");
    require(fdt_num_mem_rsv(buffer.data()) == 0, "it has no reservations");
    firmware_memory_map_record map{};
    write_memory_map_properties(buffer.data(), map);
  }
  require(std::equal(before.begin(), before.end(), source.begin()), "the source is only read");
}

}  // namespace

bytes sample_input(uint32_t seed) {
  static const bytes samples[] = {
      compile_tree("/memreserve/ 1 2; / {};"),
      compile_tree("/memreserve/ 1 2; /memreserve/ 3 4; / { a = <1>; b { c; };"
                   "chosen { bootargs = \"old\"; osvar,uefi-mmap-start = <1>; }; };"),
      compile_tree("/ { a = \"" + std::string(room - 400, 'a') + "\"; };")};
  return samples[seed % std::size(samples)];
}

void repair_input(std::span<uint8_t> /*input*/) {}

// The source lies against the guard above it, and then against the one below.
void test_input(const bytes& input) {
  const fake_firmware firmware;
  static const std::span<uint8_t> space = guarded_pages(2 * room);
  if (input.size() < sizeof(fdt_header) || input.size() > space.size()) return;

  rebuild(place_tree_at_end(space, input));
  std::copy(input.begin(), input.end(), space.begin());
  rebuild(space.first(input.size()));
}
