// Where the run-time routines end when they cannot go on. The program that links them says how.
#pragma once

extern "C" {
[[noreturn]] void report_divide_by_zero();
[[noreturn]] void report_buffer_overflow();
}
