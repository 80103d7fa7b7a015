@ Cores from before the CPUID scheme, with an MMU or a protection unit. Every clean routine here
@ works on the whole cache, whatever the range.
#include "boot/caches.inc"

RAM_FLAGS = SECTION | SECTION_B | SECTION_C | SECTION_XN
MEMORY_SYSTEM = SCTLR_M | SCTLR_C | SCTLR_W

.macro return_if_caches_deferred
        tst         kernel_destination, #caches_deferred
        return_if   ne
.endm

        .section .caches.enable, "ax"

routine enable_caches_armv6
        modify_cp15 r0, SCTLR, set=SCTLR_U, clear=SCTLR_A
        b           enable_caches_armv4_mmu
end_routine enable_caches_armv6

routine enable_caches_armv4_mmu
        mov         caller, lr
        mov         ram_flags, #RAM_FLAGS
        bl          build_section_map
        maintain    CP15DSB, TLBIALL
        read_cp15   r0, SCTLR
        change_bits r0, set=(SCTLR_P | SCTLR_D | SCTLR_I | SCTLR_RR)
        bl          finish_mmu_enable
        maintain    TLBIALL
        return      caller
end_routine enable_caches_armv4_mmu

routine enable_caches_armv4_mmu_invalidate_first
        mov         caller, lr
        mov         ram_flags, #RAM_FLAGS
        bl          build_section_map
        maintain    IDCIALL, CP15DSB, TLBIALL
        read_cp15   r0, SCTLR
        orr         r0, r0, #SCTLR_I
        bl          finish_mmu_enable
        maintain    TLBIALL
        return      caller
end_routine enable_caches_armv4_mmu_invalidate_first

@ Turns the MMU on, with r0 as the rest of SCTLR. Returns r0 = SCTLR; changes r1.
routine finish_mmu_enable
        orr         r0, r0, #MEMORY_SYSTEM
        write_cp15  page_directory, TTBR0
        mov         r1, #DACR_ALL_MANAGER
        write_cp15  r1, DACR
        b           1f

        .balign     32                          @ the switch happens within one cache line
1:      write_cp15  r0, SCTLR
        read_cp15   r0, SCTLR
        sub         pc, lr, r0, lsr #32         @ a return that has to wait for the read
end_routine finish_mmu_enable

routine enable_caches_armv4_mpu
        mov         r0, #MPU_ALL_MEMORY
        write_cp15  r0, MPU_D_REGION_7
        write_cp15  r0, MPU_I_REGION_7
        mov         r0, #MPU_ONLY_REGION_7
        write_cp15  r0, MPU_D_CACHEABLE
        write_cp15  r0, MPU_I_CACHEABLE
        write_cp15  r0, MPU_BUFFERABLE
        mov         r0, #MPU_ONLY_REGION_7_FULL_ACCESS
        write_cp15  r0, MPU_I_ACCESS
        write_cp15  r0, MPU_D_ACCESS

        maintain    CP15DSB, ICIALLU, DCIALL
        modify_cp15 r0, SCTLR, set=(MEMORY_SYSTEM | SCTLR_D | SCTLR_I)
        maintain    ICIALLU, DCIALL
        return
end_routine enable_caches_armv4_mpu

routine enable_caches_armv3_mpu
        mov         r0, #MPU_ALL_MEMORY
        write_cp15  r0, MPU_D_REGION_7
        mov         r0, #MPU_ONLY_REGION_7
        write_cp15  r0, MPU_D_CACHEABLE
        write_cp15  r0, MPU_BUFFERABLE
        mov         r0, #MPU_ONLY_REGION_7_FULL_ACCESS
        write_cp15  r0, MPU_D_ACCESS

        maintain    V3_IALL
        modify_cp15 r0, SCTLR, set=MEMORY_SYSTEM
        maintain    V3_IALL
        return
end_routine enable_caches_armv3_mpu

        .section .caches.disable, "ax"

routine disable_caches_armv4_mmu
        modify_cp15 r0, SCTLR, clear=MEMORY_SYSTEM
        maintain    IDCIALL, TLBIALL
        return
end_routine disable_caches_armv4_mmu

routine disable_caches_armv4_mpu
        modify_cp15 r0, SCTLR, clear=MEMORY_SYSTEM
        maintain    CP15DSB, DCIALL, ICIALLU
        return
end_routine disable_caches_armv4_mpu

routine disable_caches_armv3_mpu
        modify_cp15 r0, SCTLR, clear=MEMORY_SYSTEM
        maintain    V3_IALL
        return
end_routine disable_caches_armv3_mpu

        .section .caches.clean, "ax"

DEFAULT_SPAN = 0x10000
DEFAULT_LINE_SIZE = 32
LONGEST_LINE = 64

@ These cores share no operation that cleans. Reading twice the cache's size evicts every line.
routine clean_caches_armv4_mmu
        span            .req r2
        line_size       .req r3

        return_if_caches_deferred
        mov         span, #DEFAULT_SPAN
        mov         line_size, #DEFAULT_LINE_SIZE
        read_cp15   r0, CTR
        cmp         r0, main_id                 @ a core without CTR answers with MIDR
        beq         1f

        extract_field r1, r0, CTR_DSIZE
        mov         span, #2 * 512
        lsl         span, span, r1
        tst         r0, #CTR_DSIZE_M
        addne       span, span, span, lsr #1
        extract_field r1, r0, CTR_DLINE
        mov         line_size, #8
        lsl         line_size, line_size, r1

1:      bic         r1, pc, #LONGEST_LINE - 1
2:      ldr         r0, [r1], line_size
        subs        span, span, line_size
        bne         2b

        maintain    ICIALLU, DCIALL, CP15DSB
        return
end_routine clean_caches_armv4_mmu

routine clean_caches_armv5tej
        return_if_caches_deferred
1:      read_cp15   APSR_nzcv, DCCI_TEST
        bne         1b
        maintain    ICIALLU, CP15DSB
        return
end_routine clean_caches_armv5tej

routine clean_caches_armv4_whole_dcache
        return_if_caches_deferred
        maintain    DCCIALL, ICIALLU, CP15DSB
        return
end_routine clean_caches_armv4_whole_dcache

routine clean_caches_armv6
        tst         kernel_destination, #caches_deferred
        bne         1f
        maintain    DCCIALL, ICIALLU, UCCIALL, CP15DSB
        return
1:      maintain    ICIALLU, CP15DSB
        return
end_routine clean_caches_armv6

SEGMENTS = 8
SEGMENT_SHIFT = 5
INDICES = 64
INDEX_SHIFT = 26

routine clean_caches_armv4_mpu
        segment         .req r1

        return_if_caches_deferred
        mov         segment, #(SEGMENTS - 1) << SEGMENT_SHIFT
1:      orr         r0, segment, #(INDICES - 1) << INDEX_SHIFT
2:      write_cp15  r0, DCCISW
        subs        r0, r0, #1 << INDEX_SHIFT
        bhs         2b
        subs        segment, segment, #1 << SEGMENT_SHIFT
        bhs         1b
        maintain    ICIALLU, CP15DSB
        return
end_routine clean_caches_armv4_mpu

@ The cache writes through: there is nothing to write back.
routine clean_caches_armv3_mpu
        return_if_caches_deferred
        maintain    V3_IALL
        return
end_routine clean_caches_armv3_mpu
