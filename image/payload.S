@ All that differs from one image to the next. The packer assembles this file, and gives it
@ payload.xz, KERNEL_SIZE, SIZE_TABLE_BYTES and UART_ADDRESS.
#include "image/layout.inc"
#include "support/assembly.inc"

        .section .size_table, "a"

@ For boot loaders. The image itself does not read it.
object size_table
        .word       (1f - size_table) / 4       @ the entry's length in words
        .ascii      "QVTR"
        .word       payload_size_word
        .word       SIZE_TABLE_BYTES
        .word       kernel_load_offset
        .word       scratch_heap_size
1:      .word       0                           @ no more entries
end_object size_table

        .section .rodata

object uart_address
        .word       UART_ADDRESS
end_object uart_address

        .section .payload, "a"

object payload_start
        .incbin     "payload.xz"
end_object payload_start

object payload_size_word, 1
        .4byte      KERNEL_SIZE
end_object payload_size_word
