#include "unpack/memory_start.h"

#include <libfdt.h>

#include <algorithm>
#include <span>

#include "support/bytes.h"
#include "support/stack_guard.h"
#include "support/tree_check.h"

namespace {

// Finds the lowest start of RAM that a device tree describes, or keeps the caller's guess. The
// tree first has to pass the tests of pointer, magic and soundness; only then are its cell counts,
// its optional usable range and its memory nodes read through libfdt. Each bank is cut down to the
// usable range before it counts, and the lowest start left is rounded up to 2 MiB.
constexpr uint32_t memory_start_alignment = 2 * MiB;
// This is 0xffe00000. Rounding up anything higher would wrap to 0.
constexpr uint32_t highest_memory_start = round_down(UINT32_MAX, memory_start_alignment);

// The whole cells of a property's value. data() is null when there is no such property.
using cell_list = std::span<const fdt32_t>;

// `end` is exclusive and has 64 bits, so that a bank may reach 4 GiB or beyond. A
// value-initialized range is empty.
struct memory_range {
  uint32_t base;
  uint64_t end;

  bool empty() const { return end <= base; }
  bool contains(uint32_t address) const { return base <= address && address < end; }

  // Ranges that do not meet give an end at or below the base, which empty() recognizes.
  memory_range overlap(const memory_range& other) const {
    return {std::max(base, other.base), std::min(end, other.end)};
  }
};

// A negative node, as from a failed path lookup, reads like a missing property. Bytes short of a
// whole cell are dropped: 20 bytes give five cells, 2 bytes give none but leave data() set.
cell_list read_cells(const void* tree, int node, const char* name) {
  int size = 0;
  const void* value = node < 0 ? nullptr : fdt_getprop(tree, node, name, &size);
  if (value == nullptr) return {};
  return {static_cast<const fdt32_t*>(value), size / sizeof(fdt32_t)};
}

// A property that is missing or shorter than a cell counts as 1.
uint32_t read_root_cell_count(const void* tree, const char* name) {
  const cell_list value = read_cells(tree, fdt_path_offset(tree, "/"), name);
  return value.empty() ? 1 : fdt32_to_cpu(value[0]);
}

// Cells are big-endian with the high one first, so the cells 1 and 0 give 0x100000000.
uint64_t read_dt_number(const fdt32_t* cells, uint32_t count) {
  const uint64_t first = fdt32_to_cpu(cells[0]);
  return count == 2 ? first << 32 | fdt32_to_cpu(cells[1]) : first;
}

// How the tree writes an (address, size) pair.
struct entry_format {
  uint32_t address_cells;
  uint32_t size_cells;

  // Also keeps cells() between 2 and 4. With a sum of 0, as from 0 + 0 or from 1 + 0xffffffff
  // wrapping, the walk over the banks would not advance.
  bool is_supported() const {
    return (address_cells == 1 || address_cells == 2) && (size_cells == 1 || size_cells == 2);
  }

  uint32_t cells() const { return address_cells + size_cells; }

  // An entry that starts at or above 4 GiB reads as empty.
  memory_range read(cell_list entry) const {
    const uint64_t base = read_dt_number(entry.data(), address_cells);
    const uint64_t size = read_dt_number(&entry[address_cells], size_cells);
    if (base > UINT32_MAX) return {};
    // The size is clipped so that the end cannot wrap below the base.
    return {static_cast<uint32_t>(base), base + std::min(size, UINT64_MAX - base)};
  }
};

// The alignment is tested here because libfdt's own test returns by an instruction that ARMv4
// lacks.
bool is_device_tree(const void* tree) {
  constexpr uint32_t tree_alignment = 8;
  return tree != nullptr && address_of(tree) % tree_alignment == 0 && fdt_magic(tree) == FDT_MAGIC;
}

bool is_memory_node(const void* tree, int node) {
  static constexpr char memory[] = "memory";
  int size = 0;
  const auto* type = static_cast<const char*>(fdt_getprop(tree, node, "device_type", &size));
  // `sizeof memory` is 7 and counts the terminator, so six bytes without one are refused. The
  // length test comes first because it bounds how far strcmp can read.
  return type != nullptr && size >= int{sizeof memory} && strcmp(type, memory) == 0;
}

cell_list read_banks(const void* tree, int node) {
  if (!is_memory_node(tree, node)) return {};
  const cell_list usable = read_cells(tree, node, "osvar,usable-memory");
  // Tests data() and not the size: usable memory that is present but empty means no banks, not a
  // return to reg.
  return usable.data() != nullptr ? usable : read_cells(tree, node, "reg");
}

}  // namespace

uint32_t resolve_memory_start(uint32_t guess, const void* tree) {
  if (!is_device_tree(tree)) return guess;
  locate_stack_guard();
  if (!is_safe_for_libfdt(tree)) return guess;

  const entry_format format{read_root_cell_count(tree, "#address-cells"),
                            read_root_cell_count(tree, "#size-cells")};
  if (!format.is_supported()) return guess;

  const cell_list limit =
      read_cells(tree, fdt_path_offset(tree, "/chosen"), "osvar,usable-memory-range");
  const bool is_limited = limit.size() >= format.cells();
  // A range too short for one entry sets no limit, while a whole but empty one ends in the guess
  // below.
  const memory_range usable = is_limited ? format.read(limit) : memory_range{0, UINT64_MAX};
  if (usable.empty()) return guess;

  uint32_t lowest = UINT32_MAX;
  // Starting from -1 visits the root first and then the nodes at any depth.
  for (int node = fdt_next_node(tree, -1, nullptr); node >= 0;
       node = fdt_next_node(tree, node, nullptr)) {
    for (cell_list banks = read_banks(tree, node); banks.size() >= format.cells();
         banks = banks.subspan(format.cells())) {
      const memory_range bank = format.read(banks).overlap(usable);
      // A bank around the guess settles it, even if another starts lower. Under a usable range the
      // guess has no such priority.
      if (!is_limited && bank.contains(guess)) return guess;
      if (!bank.empty()) lowest = std::min(lowest, bank.base);
    }
  }
  // Without any bank `lowest` is still UINT32_MAX, which this test also turns into the guess.
  return lowest > highest_memory_start ? guess : round_up(lowest, memory_start_alignment);
}
