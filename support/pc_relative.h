// The build puts this in front of all code that may run before the address table is raised. The
// compiler reaches a hidden symbol relative to the program counter, not through the table.
#pragma once

#pragma GCC visibility push(hidden)
