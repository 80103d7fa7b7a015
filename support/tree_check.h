// What libfdt takes on trust in a device tree. fdt_check_header sees only that the blocks begin
// inside the tree, and that those with a size end there.
#pragma once

// For reading nodes: the structure is aligned, and no property has a negative length. Given one,
// the library may walk in a circle or hand it on.
bool is_safe_for_libfdt(const void* tree);

// For copying a tree with a sound header, besides: the reservation block is aligned, and has its
// end. fdt_open_into takes the error code for a missing end as the number of entries.
bool has_sound_reservations(const void* tree);
