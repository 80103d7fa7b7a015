#pragma once

// Debian's libfdt is built with a stack protector and finds the guard through a word of the address
// table. It runs before that table is raised, so each road calls this before its first library
// call: it points the one word at the guard's run address. The library must not be called again
// once the table has been raised.
extern "C" void locate_stack_guard();
