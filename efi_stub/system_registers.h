// What the stub reads of the processor.
#pragma once

#include <stdint.h>

extern "C" {
uint32_t read_cpsr();
bool is_in_hyp_mode();

// Of the current mode: HSCTLR in HYP mode, SCTLR in any other.
uint32_t read_control_register();
bool is_mmu_on();

// The field of ID_MMFR0.
uint32_t read_vmsa_support();
}
