/* The boot image, linked at 0. docs/how-it-works.md draws it. */
#include "image/layout.inc"

ENTRY(boot_image_header)

SECTIONS {
  .header 0 : { KEEP(*(.header)) }

  .text ALIGN(section_alignment) : {
    text_start = .;
    *(.start_up)
    *(.caches.enable)
    cleaned_code_start = .;
    *(.caches.lookup)
    *(.caches.disable)
    *(.caches.clean)
    clean_routines_end = .;
    KEEP(*(.hand_over))
    cleaned_code_end = .;
    *(EXCLUDE_FILE(*libunpack.a:*) .text EXCLUDE_FILE(*libunpack.a:*) .text.*)
  } =0x0000a0e1 /* mov r0, r0 */

  /* The only code that runs no sooner than the fix-up, and so may use the address table. */
  .unpack : { *libunpack.a:*(.text .text.*) }

  .size_table : { KEEP(*(.size_table)) }
  .rodata : { *(.rodata .rodata.* .data.rel.ro .data.rel.ro.*) }
  .payload : {
    *(.payload)
    payload_end = .;
  }

  .got ALIGN(section_alignment) : {
    data_start = .;
    address_table = .;
    *(.got.plt) *(.got)
    address_table_end = .;
  }
  .data : {
    *(.data.path_from_text_cache)
    *(.data.graphics_request)
    *(.data.log_threshold)
    *(.data.OSVAR_FRAMEBUFFER_RECORD_GUID)
    *(.data.saved_system_table)
    *(.data.OSVAR_PROCESSOR_MODE_RECORD_GUID)
    *(.data.processor_mode_pointer)
    *(.data .data.*)
    . = ALIGN(file_alignment);
    loaded_image_end = .;
  }

  .bss (NOLOAD) : {
    zeroed_data = .;
    *libunpack.a:*(.bss .bss.*)
    . = ALIGN(clear_step);
    zeroed_data_end = .;
    start_up_stack = .;
    . += start_up_stack_size;
    start_up_stack_top = .;
    scratch_heap = .;
    . += scratch_heap_size;
  }
  image_memory_size = ABSOLUTE(ALIGN(section_alignment));

  /* Nothing would clear or run these. */
  .uncleared (NOLOAD) : { *(.bss .bss.* COMMON) }
  .constructors : { KEEP(*(.init_array*)) }

  /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .note.*) }
}

text_size = ABSOLUTE(data_start) - ABSOLUTE(text_start);
data_file_size = ABSOLUTE(loaded_image_end) - ABSOLUTE(data_start);
data_memory_size = image_memory_size - ABSOLUTE(data_start);

ASSERT(boot_loader_entry == text_start && text_start == section_alignment,
       "boot_loader_entry is the first code, right after the headers")
ASSERT(payload_size_word + 4 == payload_end, "the size word is the payload's last")
ASSERT(data_file_size == file_alignment, "the data section has 512 bytes in the file")
ASSERT(zeroed_data == loaded_image_end, "the relocation copies only up to zeroed_data")
ASSERT(start_up_stack == zeroed_data_end && scratch_heap == start_up_stack_top,
       "the overlap test takes the stack and the heap to follow zeroed_data")
ASSERT(start_up_stack_top % 8 == 0, "compiled code needs a stack that is 8-byte aligned")
ASSERT(scratch_heap + scratch_heap_size <= image_memory_size,
       "UEFI firmware must allocate the scratch heap with the image")
ASSERT(kernel_region_offset + page_directory_size <= kernel_load_offset,
       "the region that a UEFI start reserves must hold the page directory")
ASSERT(SIZEOF(.uncleared) == 0, "code that runs before the clear cannot have zeroed data")
ASSERT(SIZEOF(.constructors) == 0, "nothing runs static constructors")

/* The kernel may end right at fixup_address_table, and a copy begin relocation_gap above that. */
ASSERT(restart_point <= relocate_above_kernel && relocate_above_kernel < fixup_address_table &&
       clean_routines_end <= fixup_address_table + relocation_gap,
       "a relocation would overwrite the code that makes and cleans the copy")
ASSERT(fixup_address_table <= MIN(MIN(read_payload_size, enable_caches), cleaned_code_start) &&
       fixup_address_table <= MIN(hyp_service_vectors, request_hyp_vector_base) &&
       fixup_address_table <= MIN(MIN(unpack_payload, halt_with_message), ADDR(.rodata)),
       "the kernel would overwrite what is needed during and after the unpacking")

ASSERT(enable_caches < cleaned_code_start && cleaned_code_start == find_cpu_cache_ops &&
       find_cpu_cache_ops < cpu_cache_ops_table && cpu_cache_ops_table < disable_caches &&
       disable_caches < clean_caches_range && clean_caches_range < kernel_launch_vectors &&
       kernel_launch_vectors < hand_over_to_kernel && hand_over_to_kernel < launch_from_hyp &&
       launch_from_hyp < join_start_up_from_uefi && join_start_up_from_uefi < cleaned_code_end,
       "the re-entry cleans, as one range, the code that runs once the caches are off")
