#include "support/assembly.inc"

        .section .entry, "ax"

@ A kernel whose first instruction reads the clock.
routine entry
        armv7 mrrc  p15, 1, r0, r1, c14         @ CNTVCT
        adr         sp, entry
        b           run_program
end_routine entry
