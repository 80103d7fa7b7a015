// What the portable code calls and the host has no use for.
#include "support/stack_guard.h"

void locate_stack_guard() {}
