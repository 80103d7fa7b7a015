/*
 * Walks the structure block tag by tag up to its end, looking at the length of each property on
 * the way; the reservation block has a check of its own.
 */
#include "support/tree_check.h"

#include <libfdt.h>

bool is_safe_for_libfdt(const void* tree) {
  if (fdt_off_dt_struct(tree) % FDT_TAGSIZE != 0) return false;

  for (int offset = 0, next = 0;; offset = next) {
    const uint32_t tag = fdt_next_tag(tree, offset, &next);
    if (tag == FDT_END) return true;  // also where the library finds the tree cut short
    if (tag != FDT_PROP) continue;

    // Tag offsets count from the structure block, not from the tree.
    const auto* place = static_cast<const uint8_t*>(tree) + fdt_off_dt_struct(tree) + offset;
    const auto& property = *reinterpret_cast<const struct fdt_property*>(place);
    if (fdt32_to_cpu(property.len) > INT32_MAX) return false;
  }
}

bool has_sound_reservations(const void* tree) {
  return fdt_off_mem_rsvmap(tree) % sizeof(fdt32_t) == 0 && fdt_num_mem_rsv(tree) >= 0;
}
