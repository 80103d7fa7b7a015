/* A test program: one flat piece, linked at 0 unless it is given a load_address. */
ENTRY(entry)

SECTIONS {
  .text (DEFINED(load_address) ? load_address : 0) : { *(.entry) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.* .data.rel.ro*) }
  .got : { *(.got.plt) *(.got) }
  .data : {
    *(.data .data.* .bss .bss.*)
    BYTE(0)
    program_end = .;
  }
  /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .note.* .eh_frame) }
}
