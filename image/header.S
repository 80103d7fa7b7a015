@ The first bytes of the file, which two kinds of loader read: a boot loader jumps to offset 0, and
@ UEFI firmware finds a PE32 application. File offset, link address and RVA are one number.
#include "image/layout.inc"
#include "support/assembly.inc"

boot_image_magic = 0x016f2818
ENDIANNESS_MARKER = 0x04030201
SIZE_TABLE_MARKER = 0x45454545

MACHINE_ARM = 0x01c2
EXECUTABLE_IMAGE = 0x0002
LINE_NUMBERS_STRIPPED = 0x0004
MACHINE_32_BIT = 0x0100
DEBUG_STRIPPED = 0x0200
PE32_MAGIC = 0x010b
EFI_APPLICATION = 10
DATA_DIRECTORIES = 6

HOLDS_CODE = 0x00000020
HOLDS_DATA = 0x00000040
EXECUTE = 0x20000000
READ = 0x40000000
WRITE = 0x80000000

.macro section_header name, start, memory_size, file_size, characteristics:vararg
0:      .ascii      "\name"
        .org        0b + 8
        .word       \memory_size, \start        @ VirtualSize, VirtualAddress
        .word       \file_size, \start          @ SizeOfRawData, PointerToRawData
        .word       0, 0                        @ no relocations, no line numbers
        .short      0, 0
        .word       \characteristics
.endm

        .section .header, "ax"

@ Doubles as the DOS header, of which firmware reads only the first two bytes and the last word.
object boot_image_header
        eor         r5, r5, #0x4d000            @ reads "MZ"
        eor         r5, r5, #0x4d000            @ undoes it
        .rept 6
        mov         r0, r0
        .endr
        b           boot_loader_entry

        .org        0x24
        .word       boot_image_magic
        .word       0                           @ start address: any
        .word       loaded_image_end
        .word       ENDIANNESS_MARKER
        .word       SIZE_TABLE_MARKER
        .word       size_table
        .word       pe_header - boot_image_header
end_object boot_image_header

        .org        0x40
pe_header:
        .ascii      "PE\0\0"
        .short      MACHINE_ARM                 @ Machine
        .short      2                           @ NumberOfSections
        .word       0                           @ TimeDateStamp
        .word       0, 0                        @ PointerToSymbolTable, NumberOfSymbols
        .short      section_table - optional_header
        .short      EXECUTABLE_IMAGE | LINE_NUMBERS_STRIPPED | MACHINE_32_BIT | DEBUG_STRIPPED

optional_header:
        .short      PE32_MAGIC
        .byte       2, 20                       @ linker version
        .word       text_size                   @ SizeOfCode
        .word       data_memory_size            @ SizeOfInitializedData
        .word       0                           @ SizeOfUninitializedData
        .word       uefi_application_entry      @ AddressOfEntryPoint
        .word       text_start                  @ BaseOfCode
        .word       data_start                  @ BaseOfData
        .word       0                           @ ImageBase
        .word       section_alignment           @ SectionAlignment
        .word       file_alignment              @ FileAlignment
        .short      0, 0                        @ operating-system version
        .short      3, 0                        @ image version
        .short      0, 0                        @ subsystem version
        .word       0                           @ Win32VersionValue
        .word       image_memory_size           @ SizeOfImage
        .word       text_start                  @ SizeOfHeaders
        .word       0                           @ CheckSum
        .short      EFI_APPLICATION             @ Subsystem
        .short      0                           @ DllCharacteristics
        .word       0, 0, 0, 0                  @ stack and heap, reserved and committed
        .word       0                           @ LoaderFlags
        .word       DATA_DIRECTORIES            @ NumberOfRvaAndSizes
        .fill       DATA_DIRECTORIES, 8, 0      @ all empty; signing fills in the certificate's

        .org        0xe8
section_table:
        section_header .text, text_start, text_size, text_size, HOLDS_CODE | EXECUTE | READ
        section_header .data, data_start, data_memory_size, data_file_size, HOLDS_DATA | READ | WRITE

        armv7 nop                               @ fill
        armv7 nop
