// A bounded printf that writes UTF-8.
//
// It knows the flags "-0+ #", widths and precisions (also as '*'), the modifiers hh, h, l and ll,
// and the conversions d, i, u, o, x, X, p, c and s. A long has 32 bits; %lc and %ls take UTF-16.
// Anything else ends the output.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// Stores at most size - 1 bytes and a NUL, and never a part of a UTF-16 argument's character.
// Returns the length of the whole text, whether it fitted or not.
int32_t format_to_buffer(char* buffer, uint32_t size, const char* format, va_list arguments);
int32_t format_string(char* buffer, uint32_t size, const char* format, ...);
