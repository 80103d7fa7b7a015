@ The way into the kernel, and the re-entry from the EFI stub.
#include "boot/hyp.inc"

NO_MACHINE_ID = 0xffffffff

        .section .hand_over, "ax"

hyp_vectors kernel_launch_vectors, call_in_hyp=launch_from_hyp, call_from_svc=hand_over_to_kernel

routine hand_over_to_kernel
        mov         r0, #0
        mov         r1, machine_id
        mov         r2, boot_parameter_pointer
        mov         pc, kernel_destination
end_routine hand_over_to_kernel

@ For a start-up that has stayed in HYP mode, under the firmware's mapping.
routine launch_from_hyp
        modify_cp15 r0, HSCTLR, clear=(SCTLR_M | SCTLR_C)
        armv7 isb
        b           hand_over_to_kernel
end_routine launch_from_hyp

@ Turns the caches off and enters the kernel: in HYP mode, if that is how the image was entered. A
@ start-up that is still in HYP mode has these vectors already, and leaves by its first call.
routine leave_for_kernel
        bl          disable_caches
        test_for_hyp_mode r0, spsr
        bne         hand_over_to_kernel

        adr         r0, kernel_launch_vectors
        bl          request_hyp_vector_base
        armv7 hvc   0
end_routine leave_for_kernel

@ r0 = kernel_destination, r1 = the device tree, r2 = its size. Mode, masks and MMU are as the
@ firmware had them; boot services have ended. Never returns.
routine join_start_up_from_uefi
        tree_size       .req r5

        mov         kernel_destination, r0
        mov         boot_parameter_pointer, r1
        mov         tree_size, r2

        @ This code runs with the caches off in the end, and the firmware may have left it in them.
        address_of  r0, cleaned_code_start
        address_of  r1, cleaned_code_end
        bl          clean_caches_range

        mrs         r0, cpsr
        msr         spsr_cxsf, r0
        test_for_hyp_mode r0, cpsr
        beq         joined_in_hyp_mode

        read_cp15   r0, SCTLR
        tst         r0, #SCTLR_M
        orreq       kernel_destination, kernel_destination, #caches_deferred
        b           clean_device_tree

joined_in_hyp_mode:
        read_cp15   r0, HSCTLR
        tst         r0, #SCTLR_M
        beq         drop_to_svc_mode

        bic         r0, r0, #SCTLR_TE
        write_cp15  r0, HSCTLR
        adr         r0, kernel_launch_vectors
        write_cp15  r0, HVBAR
        armv7 isb
        b           clean_device_tree

drop_to_svc_mode:
        mov         r6, kernel_destination
        bl          prepare_hyp_mode
        leave_hyp_mode
        msr         spsr_cxsf, #MODE_HYP
        orr         kernel_destination, r6, #caches_deferred

clean_device_tree:
        mov         r0, boot_parameter_pointer
        add         r1, boot_parameter_pointer, tree_size
        bl          clean_caches_range

        address_of  sp, start_up_stack_top
        mov         machine_id, #NO_MACHINE_ID
        b           fixup_address_table
end_routine join_start_up_from_uefi
