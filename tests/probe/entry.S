#include "support/assembly.inc"

        .section .entry, "ax"

@ Passes r0-r2 on as they came. The stack goes below the program, where the page directory was.
routine entry
        adr         r3, entry
        mov         sp, r3
        b           run_program
end_routine entry
