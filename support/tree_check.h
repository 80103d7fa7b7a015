#pragma once

// What libfdt takes on trust in a device tree: that its structure is aligned, and that no property
// has a negative length. Given one, the library may walk in a circle or hand it on. The rest it
// checks by itself.
bool is_safe_for_libfdt(const void* tree);
