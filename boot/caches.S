@ The three cache operations of the start-up, and the table that picks a routine for the core.
@
@ None of them uses a stack or writes memory other than the page directory. Each may change r0-r3,
@ r9-r12, lr and the flags; enable_caches also r6.
#include "boot/caches.inc"

ROW_MATCH = 0
ROW_MASK = 4
ROW_ENABLE = 8
ROW_DISABLE = 12
ROW_CLEAN = 16
ROW_SIZE = 20

@ A slot is executed where it stands, with lr still that of the operation's caller.
.macro slot operation, family
        .ifc \family, none
        return
        .else
        b           \operation\()_caches_\family
        .endif
.endm

.macro cpu_cache_ops_entry match, mask, enable, disable, clean
        .word       \match, \mask
        slot        enable, \enable
        slot        disable, \disable
        slot        clean, \clean
.endm

        .section .caches.enable, "ax"

@ Turns the caches on, under a flat map if the core has an MMU. caches_deferred is clear.
routine enable_caches
        mov         r3, #ROW_ENABLE
        b           find_cpu_cache_ops
end_routine enable_caches

CACHED_WINDOW_ALIGNMENT = 0x40000

@ Writes a flat map just below the kernel. The 256 MiB from there on, and the two sections from
@ the image's first code on, get the attributes in ram_flags; the rest may be devices, and stays
@ uncached.
@ Returns page_directory. Changes r0-r2, r9 and r10.
routine build_section_map
        entry           .req r0
        section         .req r1
        window_start    .req r9
        window_end      .req r10

        sub         page_directory, kernel_destination, #page_directory_size
        change_bits page_directory, clear=(page_directory_size - 1)
        mov         window_start, page_directory
        change_bits window_start, clear=(CACHED_WINDOW_ALIGNMENT - 1)
        add         window_end, window_start, #CACHED_WINDOW_SIZE

        mov         entry, page_directory
        mov         section, #0
1:      cmp         section, window_start
        cmphs       window_end, section
        orrhi       r2, section, ram_flags
        orrls       r2, section, #SECTION | SECTION_XN
        orr         r2, r2, #SECTION_FULL_ACCESS
        str         r2, [entry], #4
        adds        section, section, #1 << SECTION_SHIFT
        bne         1b

        address_of  r2, boot_loader_entry
        lsr         r2, r2, #SECTION_SHIFT
        add         entry, page_directory, r2, lsl #2
        orr         r1, ram_flags, r2, lsl #SECTION_SHIFT
        orr         r1, r1, #SECTION_FULL_ACCESS
        add         r2, r1, #1 << SECTION_SHIFT
        stm         entry, {r1, r2}
        return
end_routine build_section_map

        .section .caches.lookup, "ax"

@ Jumps into slot r3 of the first row that fits this core, with main_id set and r12 = the row.
@ Changes r1 and r2.
routine find_cpu_cache_ops
        adr         r12, cpu_cache_ops_table
        read_cp15   main_id, MIDR
1:      ldr         r1, [r12, #ROW_MATCH]
        ldr         r2, [r12, #ROW_MASK]
        eor         r1, r1, main_id
        tst         r1, r2
        addeq       pc, r12, r3
        add         r12, r12, #ROW_SIZE
        b           1b
end_routine find_cpu_cache_ops

object cpu_cache_ops_table
@                   MIDR        mask        enable      disable     clean
cpu_cache_ops_entry 0x41000000, 0xff00f000, none,       none,       none        @ before ARM7
cpu_cache_ops_entry 0x41007000, 0xfff8fe00, none,       none,       none        @ ARM700, ARM710
cpu_cache_ops_entry 0x41807200, 0xffffff00, armv4_mmu,  armv4_mmu,  none        @ ARM720T
cpu_cache_ops_entry 0x41007400, 0xff00ff00, armv3_mpu,  armv3_mpu,  armv3_mpu   @ ARM74x
cpu_cache_ops_entry 0x41009400, 0xff00ff00, armv4_mpu,  armv4_mpu,  armv4_mpu   @ ARM94x
cpu_cache_ops_entry 0x41069260, 0xff0ffff0, armv4_mmu,  armv4_mmu,  armv5tej    @ ARM926
cpu_cache_ops_entry 0x00007000, 0x0000f000, none,       none,       none        @ any other ARM7
cpu_cache_ops_entry 0x4401a100, 0xffffffe0, armv4_mmu,  armv4_mmu,  armv4_mmu   @ SA-110, SA-1100
cpu_cache_ops_entry 0x6901b110, 0xfffffff0, armv4_mmu,  armv4_mmu,  armv4_mmu   @ SA-1110
cpu_cache_ops_entry 0x56056900, 0xffffff00, armv4_mmu,  armv4_mmu,  armv4_mmu   @ maker 0x56: 0x69x
cpu_cache_ops_entry 0x56158000, 0xfffff000, armv4_mmu,  armv4_mmu,  armv5tej    @ ... 0x8xx
cpu_cache_ops_entry 0x56050000, 0xff0f0000, armv4_mmu,  armv4_mmu,  armv5tej    @ ... other ARMv5TE
cpu_cache_ops_entry 0x66015261, 0xff01fff1, armv4_mmu_invalidate_first, armv4_mmu, armv4_whole_dcache
cpu_cache_ops_entry 0x00020000, 0x000f0000, armv4_mmu,  armv4_mmu,  armv4_mmu   @ ARMv4T
cpu_cache_ops_entry 0x00050000, 0x000f0000, armv4_mmu,  armv4_mmu,  armv4_mmu   @ ARMv5TE
cpu_cache_ops_entry 0x00060000, 0x000f0000, armv4_mmu,  armv4_mmu,  armv5tej    @ ARMv5TEJ
cpu_cache_ops_entry 0x0007b000, 0x000ff000, armv6,      armv4_mmu,  armv6       @ ARMv6
cpu_cache_ops_entry 0x000f0000, 0x000f0000, armv7,      armv7,      armv7       @ the CPUID scheme
cpu_cache_ops_entry 0x00000000, 0x00000000, none,       none,       none        @ all the rest
end_object cpu_cache_ops_table

        .section .caches.disable, "ax"

@ Turns the MMU and the data cache off; the instruction cache stays on.
routine disable_caches
        mov         r3, #ROW_DISABLE
        b           find_cpu_cache_ops
end_routine disable_caches

        .section .caches.clean, "ax"

@ Writes the bytes from r0 up to r1 back to memory, and makes them fit to be executed. The range is
@ not empty. The data cache is left alone while caches_deferred is set.
routine clean_caches_range
        mov         range_end, r1
        mov         r3, #ROW_CLEAN
        b           find_cpu_cache_ops
end_routine clean_caches_range
