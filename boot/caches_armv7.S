@ Cores that describe themselves by the CPUID scheme: ARMv7 and the later ARMv6 cores. The barriers
@ are those of coprocessor 15, which both have.
#include "boot/caches.inc"

@ An ARMv6 core may show CP15BEN clear too, and has no isb instruction. Changes r1.
.macro allow_cp15_barriers
        read_cp15   r1, SCTLR
        tst         r1, #SCTLR_CP15BEN
        bne         .Lallowed\@
        orr         r1, r1, #SCTLR_CP15BEN
        write_cp15  r1, SCTLR
        read_cp15   r1, ID_ISAR4
        tst         r1, #ID_ISAR4_BARRIERS
        beq         .Lallowed\@
        armv7 isb
.Lallowed\@:
.endm

        .section .caches.enable, "ax"

routine enable_caches_armv7
        has_mmu         .req r11
        control         .req r1

        allow_cp15_barriers
        mov         caller, lr
        read_cp15   has_mmu, ID_MMFR0
        ands        has_mmu, has_mmu, #ID_MMFR0_VMSA
        movne       ram_flags, #SECTION | SECTION_B | SECTION_C
        blne        build_section_map
        maintain    CP15DSB
        cmp         has_mmu, #0
        beq         1f
        maintain    TLBIALL

1:      read_cp15   control, SCTLR
        change_bits control, clear=(SCTLR_TRE | SCTLR_A)
        change_bits control, set=(SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN)
        change_bits control, set=(SCTLR_I | SCTLR_RR | SCTLR_U)
        cmp         has_mmu, #0
        beq         2f

        orr         control, control, #SCTLR_M
        read_cp15   r2, TTBCR
        change_bits r2, clear=(TTBCR_EAE | TTBCR_PD0 | TTBCR_N)
        write_cp15  page_directory, TTBR0
        mov         r0, #DACR_FIRST_CLIENT
        write_cp15  r0, DACR
        write_cp15  r2, TTBCR

2:      maintain    CP15ISB
        write_cp15  control, SCTLR
        read_cp15   control, SCTLR
        maintain    CP15ISB
        return      caller
end_routine enable_caches_armv7

        .section .caches.disable, "ax"

@ An enable or a clean has always run before this, and has allowed the barriers.
routine disable_caches_armv7
        modify_cp15 r0, SCTLR, clear=(SCTLR_M | SCTLR_C)
        maintain    TLBIALL, BPIALL, CP15DSB, CP15ISB
        return
end_routine disable_caches_armv7

        .section .caches.clean, "ax"

routine clean_caches_armv7
        line            .req r0
        last_line       .req r11
        line_size       .req r2

        allow_cp15_barriers
        tst         kernel_destination, #caches_deferred
        bne         3f

        read_cp15   r1, ID_MMFR1
        tst         r1, #ID_MMFR1_L1HVD
        beq         1f
        maintain    DCCIALL
        b           3f

1:      read_cp15   r1, CTR
        extract_field r1, r1, CTR_DMINLINE
        mov         line_size, #4
        lsl         line_size, line_size, r1
        sub         r1, line_size, #1
        bic         line, range_start, r1
        sub         last_line, range_end, #1
        bic         last_line, last_line, r1
2:      write_cp15  line, DCCIMVAC
        cmp         line, last_line             @ before the step, which may wrap
        add         line, line, line_size
        blo         2b

3:      maintain    CP15DSB, ICIALLU, CP15DSB, CP15ISB
        return
end_routine clean_caches_armv7
