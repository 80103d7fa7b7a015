// The numbers by which the firmware and the kernel know things. The rigs and the tests use these
// and never the stub's own, with which they would agree whatever digit was wrong.
#pragma once

#include "efi_stub/uefi/boot_services.h"
#include "efi_stub/uefi/graphics_output.h"
#include "efi_stub/uefi/measured_boot.h"

namespace uefi {

// On 32-bit firmware the top bit marks an error and the other bits are its code: not_found is
// error 14, hence 0x8000000e.
constexpr efi_status success{0};
constexpr efi_status load_error{0x80000001};
constexpr efi_status invalid_parameter{0x80000002};
constexpr efi_status unsupported{0x80000003};
constexpr efi_status buffer_too_small{0x80000005};
constexpr efi_status not_ready{0x80000006};
constexpr efi_status device_error{0x80000007};
constexpr efi_status out_of_resources{0x80000009};
constexpr efi_status not_found{0x8000000e};

constexpr uint64_t system_table_signature = 0x5453595320494249;
// The unit of the firmware's page allocations and of the page counts in its memory map, whatever
// page size the processor's own tables use.
constexpr uint32_t page_size = 4096;

constexpr efi_memory_type loader_data{2};
constexpr efi_memory_type conventional_memory{7};
constexpr efi_memory_type acpi_reclaim_memory{9};
// Attributes are single bits of a 64-bit mask, here bits 20 and 63. A descriptor can have several
// at once, so test them with `&`, not `==`.
constexpr uint64_t memory_hot_pluggable = 0x100000;
constexpr uint64_t memory_runtime = 0x8000000000000000;

// The address argument is an input too: with this value it is the highest address that the pages
// may reach, with the next one their exact start.
constexpr efi_allocate_type allocate_max_address{1};
constexpr efi_allocate_type allocate_address{2};
constexpr efi_search_type by_protocol{2};
constexpr efi_event_type timer_event{0x80000000};
// The trigger time then counts from the call, in units of 100 ns: 10000 is one millisecond.
constexpr efi_timer_delay timer_relative{2};
constexpr uint64_t file_mode_read = 1;
constexpr uint32_t pci_width_16 = 1;

constexpr efi_pixel_format pixel_rgb{0};
constexpr efi_pixel_format pixel_bgr{1};
// The position of each colour comes from masks that accompany the mode. With the format after this
// one there is no framebuffer to write to directly.
constexpr efi_pixel_format pixel_bit_mask{2};
constexpr efi_pixel_format pixel_blt_only{3};

// These are bits, since the firmware reports the formats that it supports as a bitmap.
constexpr event_log_format sha1_log{1};
constexpr event_log_format agile_log{2};

// Protocols.
constexpr efi_guid cc_measurement = "96751a3d-72f4-41a6-a794-ed5d0e67ae6b"_guid;
constexpr efi_guid console_out_device = "d3b36f2c-d551-11d4-9a46-0090273fc14d"_guid;
constexpr efi_guid device_path_from_text = "05c99a21-c70f-4ad2-8a5f-35df3343f51e"_guid;
constexpr efi_guid graphics_output = "9042a9de-23dc-4a38-96fb-7aded080516a"_guid;
constexpr efi_guid load_file2 = "4006c0c1-fcb3-403e-996d-4a6c8724e06d"_guid;
constexpr efi_guid loaded_image = "5b1b31a1-9562-11d2-8e3f-00a0c969723b"_guid;
constexpr efi_guid pci_io = "4cf5b200-68b8-4ca5-9eec-b23e3f50029a"_guid;
constexpr efi_guid rng = "3152bca5-eade-433d-862e-c01cdc291f44"_guid;
constexpr efi_guid simple_file_system = "964e5b22-6459-11d2-8e39-00a0c969723b"_guid;
constexpr efi_guid tcg2 = "607f766c-7455-42be-930b-e4d76db2720f"_guid;

// What is asked of them.
constexpr efi_guid file_info = "09576e92-6d3f-11d2-8e39-00a0c969723b"_guid;
constexpr efi_guid raw_rng_algorithm = "e43176d7-b6e8-4827-b784-7ffdc4b68561"_guid;

// Configuration tables.
constexpr efi_guid cc_final_events = "dd4a4648-2de7-4665-964d-21d9ef5fb446"_guid;
constexpr efi_guid device_tree = "b1b621d5-f19c-41a5-830b-d9152c69aae0"_guid;
constexpr efi_guid runtime_properties = "eb66918a-7eef-402a-842e-931d21c38ae9"_guid;
// Holds the events that were logged after the log itself had been fetched. A reader of the log
// needs both to see every measurement.
constexpr efi_guid tcg2_final_events = "1e2ed096-30e2-4254-bd89-863bbef82325"_guid;

// Vendors of variables.
constexpr efi_guid first_stage_loader = "605dab50-e046-4300-abb6-3dd810dd8b23"_guid;
constexpr efi_guid global_variable = "8be4df61-93ca-11d2-aa0d-00e098032b8c"_guid;
constexpr efi_guid signature_database = "d719b2cb-3d3a-4596-a3bc-dad00e67656f"_guid;

// The kind of a signature list.
constexpr efi_guid x509_signature = "a5c059a1-94e4-4aa7-87b5-ab155c2bf072"_guid;

// Rounds up: 4096 bytes take one page, 4097 take two, and 0 takes none.
constexpr size_t pages_for(uint64_t size) { return (size + page_size - 1) / page_size; }

}  // namespace uefi

// The kernel's tables, from docs/for-kernel-authors.md.
namespace osvar {

// A kernel finds its tables by comparing these values, so a changed digit gives no error there:
// the table just seems absent.
constexpr efi_guid event_log = "b7799cb0-eca2-4943-9667-1fae07b747fa"_guid;
constexpr efi_guid framebuffer = "e03fc20a-85dc-406e-b90e-4ab502371d95"_guid;
constexpr efi_guid initrd = "5568e427-68fc-4f3d-ac74-ca555231cc68"_guid;
constexpr efi_guid memory_map = "800f683f-d08b-423a-a293-965c3c6fe2b4"_guid;
constexpr efi_guid processor_mode = "ef79e4aa-3c3d-4989-b902-07a943e550d2"_guid;
constexpr efi_guid reservation_list = "888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2"_guid;
constexpr efi_guid seed = "1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b"_guid;

}  // namespace osvar
