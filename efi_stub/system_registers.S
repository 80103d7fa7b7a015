@ See system_registers.h.
#include "support/processor.inc"

        .text

routine read_cpsr
        mrs         r0, cpsr
        return
end_routine read_cpsr

routine is_in_hyp_mode
        test_for_hyp_mode r0, cpsr
        moveq       r0, #1
        movne       r0, #0
        return
end_routine is_in_hyp_mode

routine read_control_register
        test_for_hyp_mode r0, cpsr
        beq         1f
        read_cp15   r0, SCTLR
        return
1:      read_cp15   r0, HSCTLR
        return
end_routine read_control_register

routine is_mmu_on
        mov         r1, lr
        bl          read_control_register
        and         r0, r0, #SCTLR_M
        return      r1
end_routine is_mmu_on

routine read_vmsa_support
        read_cp15   r0, ID_MMFR0
        and         r0, r0, #ID_MMFR0_VMSA
        return
end_routine read_vmsa_support
