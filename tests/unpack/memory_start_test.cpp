#include "unpack/memory_start.h"

#include <gmock/gmock.h>
#include <libfdt.h>

#include "tests/rigs/board.h"

namespace {

// Checks when resolve_memory_start takes the start of RAM from a device tree and when it keeps the
// guess. Small helpers put together device tree source, which is compiled and given both to the
// function on the host and to the one in the image. The later tests run on the host alone, with
// pointers and trees that have to be turned down.
constexpr uint32_t guess = 0x98000000;

// The last property is passed without its semicolon, which is added here. The name is free, since
// the code under test goes by device_type.
std::string memory(const std::string& name, const std::string& properties) {
  return name + " { device_type = \"memory\"; " + properties + "; };";
}

std::string banks(const std::string& cells) { return memory("memory", "reg = <" + cells + ">"); }

std::string usable_range(const std::string& cells) {
  return "chosen { osvar,usable-memory-range = <" + cells + ">; };";
}

// Has to come before any node when the pieces are joined, because device tree source wants
// properties ahead of subnodes.
std::string cell_counts(uint32_t address, uint32_t size) {
  return "#address-cells = <" + hex(address) + ">; #size-cells = <" + hex(size) + ">;";
}

TEST(memory_start, comes_from_the_tree_or_stays_the_guess) {
  const std::string low = banks("0x40000000 0x20000000");
  // Ends are exclusive: 0x90000000 + 0x08000000 is the guess itself, so that bank does not contain
  // it and its own start wins. Starts are rounded up to 2 MiB, as from 0x60100000 to 0x60200000,
  // and 0xffe00001 has no such start above it in 32 bits. With one address cell and two size
  // cells, "0x80000000 1 0" is a bank of 4 GiB that holds the guess. Usable memory that is present
  // but too short still hides reg, whereas a short range is ignored.
  const std::tuple<const char*, std::string, uint32_t> cases[] = {
      {"no memory node", "", guess},
      {"the guess in a bank", banks("0x10000000 0x1000 0x90000000 0x10000000"), guess},
      {"the guess at a bank's end", banks("0x90000000 0x08000000"), 0x90000000},
      {"the lowest of two nodes", memory("a", "reg = <0x50000000 1>") + low, 0x40000000},
      {"rounded up", banks("0x60100000 0x10000000"), 0x60200000},
      {"RAM at 0", banks("0 0x10000000"), 0},
      {"the highest start", banks("0xffe00000 0x1000"), 0xffe00000},
      {"no start above it", banks("0xffe00001 0x1000"), guess},
      {"an empty bank", banks("0x98000000 0 0x20000000 0 0x40000000 1"), 0x40000000},
      {"half an entry", banks("0x60000000 1 0x40000000 1 0x20000000"), 0x40000000},
      {"a deep node", "a { b { " + low + " }; };", 0x40000000},
      {"the root as the node", "device_type = \"memory\"; reg = <0x40000000 1>;", 0x40000000},
      {"another type", "a { device_type = \"memory-x\"; reg = <0 1>; };", guess},
      {"an unterminated type", "a { device_type = [6d656d6f7279]; reg = <0 1>; };", guess},

      {"two cells each", cell_counts(2, 2) + banks("1 0 0 1  0 0x40000000 0 1"), 0x40000000},
      {"a bank past 4 GiB", cell_counts(1, 2) + banks("0x80000000 1 0"), guess},
      {"a size that would wrap", cell_counts(1, 2) + banks("0x80000000 0xffffffff 0xffffffff"),
       guess},
      {"three cells", cell_counts(3, 1) + banks("0 0 0x40000000 1"), guess},
      {"a huge count", cell_counts(1, 0xffffffff) + low, guess},
      {"no cells", cell_counts(0, 0) + low, guess},
      {"a short count", "#address-cells = [0002];" + low, 0x40000000},

      {"usable memory before reg",
       memory("a", "osvar,usable-memory = <0x50000000 1>; reg = <0 0x60000000>"), 0x50000000},
      {"usable memory too short", memory("a", "osvar,usable-memory; reg = <0 1>"), guess},
      {"a range in a bank", usable_range("0x48000000 0x8000000") + low, 0x48000000},
      {"a range beats the guess",
       usable_range("0x90000000 0x10000000") + banks("0x80000000 0x40000000"), 0x90000000},
      {"a range that only touches", usable_range("0x60000000 0x1000") + low, guess},
      {"an empty range", usable_range("0x48000000 0") + low, guess},
      {"a short range", usable_range("0x48000000") + low, 0x40000000},
      {"a range above 4 GiB",
       cell_counts(2, 1) + usable_range("1 0x48000000 1") + banks("0 0x40000000 0x20000000"),
       guess},
  };

  // On the host for the sanitizers, and in the image with nothing mapped at its link address.
  const packed_image image(marked_kernel(4));
  // A multiple of 8, without which the tree would be turned down before it is read.
  constexpr uint32_t tree_address = 0x80200000;
  for (const auto& [name, source, start] : cases) {
    const bytes tree = compile_tree("/ { " + source + " };");
    EXPECT_EQ(hex(resolve_memory_start(guess, tree.data())), hex(start)) << name;

    board board(image, 0x80000000, 0x80100000);
    board.write(tree_address, tree);
    board.call("resolve_memory_start", {guess, tree_address});
    EXPECT_EQ(hex(board.reg(0)), hex(start)) << name;
  }
}

TEST(memory_start, stays_the_guess_without_a_sound_tree) {
  const bytes tree = compile_tree("/ { " + banks("0x40000000 1") + " };");
  // The first word is not the magic number of a device tree.
  const bytes tagged_list = bytes_of_words({2, 0x54410001, 0, 0});
  // The extra byte in front moves a sound tree off its 8-byte boundary, so alignment is the only
  // reason to refuse it.
  const bytes misaligned = bytes(1) + tree;
  bytes too_new = tree;
  // The field is a big-endian word at offset 24, so byte 27 is its lowest and the field reads 99.
  too_new[27] = 99;  // the last compatible version

  EXPECT_EQ(resolve_memory_start(guess, nullptr), guess);
  EXPECT_EQ(resolve_memory_start(guess, tagged_list.data()), guess);
  EXPECT_EQ(resolve_memory_start(guess, &misaligned[1]), guess);
  EXPECT_EQ(resolve_memory_start(guess, too_new.data()), guess);
}

TEST(memory_start, stays_the_guess_when_the_tree_would_mislead_libfdt) {
  const bytes sound = compile_tree("/ { device_type = \"memory\"; reg = <0x40000000 1>; };");
  // Shows that the undamaged tree does give an answer, so the guesses below come from the damage.
  ASSERT_EQ(resolve_memory_start(guess, sound.data()), 0x40000000);

  // The first is handed on, and taken for a huge one; the second leads back to the property.
  for (const int32_t length : {-1, -12}) {
    // A property has 12 bytes ahead of its value: tag, length and name offset. Skipping a value of
    // length -12 therefore arrives at the same tag again.
    const bytes tree = with_property_length(sound, "reg", length);
    EXPECT_EQ(resolve_memory_start(guess, tree.data()), guess) << length;
  }

  bytes shifted = sound;
  // One byte is slipped in ahead of the structure block, and both offsets and the total size are
  // raised to match. The header stays consistent, and only the alignment of the block is wrong.
  shifted.insert(shifted.begin() + fdt_off_dt_struct(sound.data()), 0);
  fdt_set_off_dt_struct(shifted.data(), fdt_off_dt_struct(sound.data()) + 1);
  fdt_set_off_dt_strings(shifted.data(), fdt_off_dt_strings(sound.data()) + 1);
  fdt_set_totalsize(shifted.data(), shifted.size());
  EXPECT_EQ(resolve_memory_start(guess, shifted.data()), guess);
}

}  // namespace
