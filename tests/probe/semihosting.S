#include "support/assembly.inc"

        .text

@ r0 = the operation, r1 = its argument.
routine call_semihost
        push        {lr}
        svc         #0x123456
        pop         {pc}
end_routine call_semihost
