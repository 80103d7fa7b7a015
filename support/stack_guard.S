@ What libfdt's stack protector needs. Assembly, since C++ cannot name a word of the address table.
#include "support/assembly.inc"

        .text

@ See stack_guard.h. Changes r0 and r1.
routine locate_stack_guard
        address_of  r0, __stack_chk_guard
        ldr         r1, 2f
1:      str         r0, [pc, r1]
        return
2:      .word       __stack_chk_guard(GOT_PREL) + (2b - (1b + PC_AHEAD))
end_routine locate_stack_guard

routine __stack_chk_fail
        b           report_buffer_overflow
end_routine __stack_chk_fail

        .section .rodata

@ No source of randomness exists this early. The guard is made of bytes that end a string instead.
object __stack_chk_guard
        .byte       0, '\r', '\n', 0xff
end_object __stack_chk_guard
