@ The road from a boot loader's jump to the unpacked kernel. Each step runs on into the next.
#include "boot/start_up.inc"

SEMIHOSTING_CALL = 0x123456
SEMIHOSTING_ENTER_SVC = 0x17

RAM_GUESS_MASK = 0xf8000000                     @ RAM tends to start on a multiple of 128 MiB
EARLY_CACHE_MARGIN = 0x100000 + page_directory_size - 8
COPY_STEP = 32
COPY_ALIGNMENT = 256

        .section .start_up, "ax"

@ r1 = machine type number, r2 = boot parameters; MMU and data cache off. Never returns.
routine boot_loader_entry
        entry_status    .req r5                 @ FIQ mode has its own r8-r12, so these two wait
        parameters      .req r6                 @ in registers that outlast the change of mode

        mrs         entry_status, cpsr
        bl          prepare_hyp_mode
        mov         machine_id, r1
        mov         parameters, r2

        tst         entry_status, #MODE_PRIVILEGED
        moveq       r0, #SEMIHOSTING_ENTER_SVC
        svceq       #SEMIHOSTING_CALL

        test_for_hyp_mode r0, cpsr
        bne         1f
        leave_hyp_mode
1:      mrs         r0, cpsr
        bic         r0, r0, #PSR_MODE
        orr         r0, r0, #MODE_SVC | PSR_I | PSR_F
        msr         cpsr_c, r0
        msr         spsr_cxsf, entry_status
        mov         boot_parameter_pointer, parameters

find_kernel_destination:
        address_of  sp, start_up_stack_top
        and         r0, pc, #RAM_GUESS_MASK
        mov         r1, boot_parameter_pointer
        bl          resolve_memory_start
        add         kernel_destination, r0, #kernel_load_offset

@ The page directory goes just below the kernel. If that might be inside this image, the caches wait
@ until the image has moved. So they do where the cached window would wrap, and be empty: only the
@ code at its present place could then be executed, and not a later copy of it.
decide_on_early_caches:
        address_of  r1, zeroed_data_end + EARLY_CACHE_MARGIN
        adr         r0, .
        cmp         r0, kernel_destination
        cmplo       kernel_destination, r1
        orrlo       kernel_destination, kernel_destination, #caches_deferred
        cmn         kernel_destination, #CACHED_WINDOW_SIZE
        orrcs       kernel_destination, kernel_destination, #caches_deferred
        tst         kernel_destination, #caches_deferred
        bleq        enable_caches
end_routine boot_loader_entry

@ A relocated copy resumes here. The image stays if the kernel and its page directory begin above
@ the heap, or if the kernel ends below the code that is still needed.
routine restart_point
        kernel_end      .req r9

        address_of  sp, start_up_stack_top
        bl          read_payload_size
        add         kernel_end, kernel_destination, r0

        add         r0, sp, #scratch_heap_size + page_directory_size
        cmp         kernel_destination, r0
        bhs         fixup_address_table
        adr         r0, fixup_address_table
        cmp         kernel_end, r0
        bls         fixup_address_table
end_routine restart_point

@ Copies the image, from the restart point on, to above the kernel's end and continues there. The
@ two may overlap: the copy is made from the end downwards, and begins above all running code.
routine relocate_above_kernel
        source_start    .req r5
        new_base        .req r10
        from            .req r6
        to              .req r9
        offset          .req r6

        add         new_base, kernel_end, #relocation_gap + COPY_ALIGNMENT
        bic         new_base, new_base, #COPY_ALIGNMENT - 1
        adr         source_start, restart_point
        bic         source_start, source_start, #COPY_STEP - 1

        test_for_hyp_mode r0, spsr
        bne         1f
        address_of  r0, hyp_service_vectors
        sub         r0, r0, source_start
        add         r0, r0, new_base
        bl          request_hyp_vector_base

1:      address_of  from, loaded_image_end + COPY_STEP - 1
        bic         from, from, #COPY_STEP - 1
        sub         r0, from, source_start
        add         to, new_base, r0
2:      ldmdb       from!, {r0-r3, r10-r12, lr}
        stmdb       to!, {r0-r3, r10-r12, lr}
        cmp         from, source_start
        bhi         2b

        sub         offset, to, source_start
        mov         r0, to
        add         r1, sp, offset
        bl          clean_caches_range
        adr         r0, restart_point
        add         pc, r0, offset
end_routine relocate_above_kernel

@ The re-entry from UEFI joins here. The kernel may overwrite everything below this point.
routine fixup_address_table
        load_offset     .req r0                 @ the image is linked at 0

        address_of  load_offset, boot_image_header
        address_of  r1, address_table
        address_of  r2, address_table_end
1:      ldr         r3, [r1]
        add         r3, r3, load_offset
        str         r3, [r1], #4
        cmp         r1, r2
        blo         1b

clear_zeroed_data:
        address_of  r1, zeroed_data
        address_of  r2, zeroed_data_end
        mov         r0, #0
1:      .rept clear_step / 4
        str         r0, [r1], #4
        .endr
        cmp         r1, r2
        blo         1b

enable_deferred_caches:
        tst         kernel_destination, #caches_deferred
        bic         kernel_destination, kernel_destination, #caches_deferred
        blne        enable_caches

unpack_kernel:
        mov         r0, kernel_destination
        mov         r1, sp
        add         r2, sp, #scratch_heap_size
        bl          unpack_payload

        bl          read_payload_size
        add         r1, kernel_destination, r0
        mov         r0, kernel_destination
        bl          clean_caches_range

@ The kernel may reuse this memory, and a dirty line would later undo what it wrote there.
clean_own_data:
        address_of  r0, address_table
        add         r1, sp, #scratch_heap_size
        bl          clean_caches_range
        b           leave_for_kernel
end_routine fixup_address_table

@ Returns r0 = the size of the unpacked kernel. The word lies at any alignment. Changes r1 and r2.
routine read_payload_size
        address_of  r1, payload_size_word
        ldrb        r0, [r1]
        .irp byte, 1, 2, 3
        ldrb        r2, [r1, #\byte]
        orr         r0, r0, r2, lsl #8 * \byte
        .endr
        return
end_routine read_payload_size
