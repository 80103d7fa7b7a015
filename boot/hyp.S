@ An image that is entered in HYP mode works in SVC mode, and leaves a small service behind through
@ which it gets back.
#include "boot/hyp.inc"

SET_VECTOR_BASE = 0
JUMP = 1
UNKNOWN_REQUEST = 0x0badca11

SCTLR_RESTRICTIONS = SCTLR_ITD | SCTLR_SED | SCTLR_WXN | SCTLR_UWXN

        .text

@ In HYP mode: turns every trap and the HYP MMU off, and installs the service. Does nothing in any
@ other mode. Changes r4, r7 and the flags.
routine prepare_hyp_mode
        test_for_hyp_mode r4, cpsr
        return_if   ne

        adr         r7, hyp_service_vectors
        write_cp15  r7, HVBAR
        mov         r4, #0
        write_cp15  r4, HCR
        write_cp15  r4, HCPTR
        write_cp15  r4, HSTR
        write_cp15  r4, HSCTLR

        read_cp15   r7, HDCR
        and         r7, r7, #HDCR_HPMN
        write_cp15  r7, HDCR
        modify_cp15 r7, SCTLR, set=SCTLR_CP15BEN, clear=SCTLR_RESTRICTIONS

        @ What the other modes will read as MIDR and MPIDR.
        read_cp15   r7, MIDR
        write_cp15  r7, VPIDR
        read_cp15   r7, MPIDR
        write_cp15  r7, VMPIDR

        read_cp15   r7, ID_PFR1
        tst         r7, #ID_PFR1_GIC
        return_if   eq
        modify_cp15 r7, ICC_HSRE, set=(ICC_HSRE_SRE | ICC_HSRE_ENABLE)
        armv7 isb
        read_cp15   r7, ICC_HSRE                @ the secure side may forbid the interface
        tst         r7, #ICC_HSRE_SRE
        return_if   eq
        write_cp15  r4, ICH_HCR
        return
end_routine prepare_hyp_mode

@ r0 = the new HYP vector base. Returns r0 = 0; changes r1.
routine request_hyp_vector_base
        mov         r1, r0
        mov         r0, #SET_VECTOR_BASE
        armv7 hvc   0
        return
end_routine request_hyp_vector_base

hyp_vectors hyp_service_vectors, call_from_svc=hyp_service_call

@ r0 = the request, r1 = its address. Returns r0 = 0, or UNKNOWN_REQUEST.
routine hyp_service_call
        cmp         r0, #SET_VECTOR_BASE
        bne         1f
        write_cp15  r1, HVBAR
        armv7 eret

1:      cmp         r0, #JUMP
        armv7 bxeq  r1
        ldr         r0, =UNKNOWN_REQUEST
        armv7 eret
end_routine hyp_service_call
