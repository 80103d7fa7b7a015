#include "efi_stub/devicetree/kernel_tree.h"

#include <libfdt.h>

#include "efi_stub/console/log.h"
#include "support/tree_check.h"

namespace {

constexpr int root_node = 0;

constexpr char map_start_property[] = "osvar,uefi-mmap-start";
constexpr char map_size_property[] = "osvar,uefi-mmap-size";
constexpr char descriptor_size_property[] = "osvar,uefi-mmap-desc-size";
constexpr char descriptor_version_property[] = "osvar,uefi-mmap-desc-ver";

bool copy_tree(void* tree, int room, std::span<const uint8_t> source) {
  if (fdt_check_header(source.data()) != 0) {
    log_message("Device Tree header not valid!\n"_error);
    return false;
  }
  if (source.size() < tree_size(source.data())) {
    log_message("Truncated device tree! foo!\n"_error);
    return false;
  }
  return is_safe_for_libfdt(source.data()) && has_sound_reservations(source.data()) &&
         fdt_open_into(source.data(), tree, room) == 0;
}

bool generate_tree(void* tree, int room) {
  constexpr uint32_t cells = 2;
  return fdt_create_empty_tree(tree, room) == 0 &&
         fdt_setprop_u32(tree, root_node, "#address-cells", cells) == 0 &&
         fdt_setprop_u32(tree, root_node, "#size-cells", cells) == 0;
}

// A node keeps its offset while only its own properties change.
bool fill_chosen(void* tree, const char* command_line) {
  int chosen = fdt_subnode_offset(tree, root_node, "chosen");
  if (chosen < 0) chosen = fdt_add_subnode(tree, root_node, "chosen");
  if (chosen < 0) return false;

  const auto length = static_cast<int>(strlen(command_line));
  if (length != 0 && fdt_setprop(tree, chosen, "bootargs", command_line, length + 1) != 0) {
    return false;
  }
  const uint32_t system_table = address_of(saved_system_table);
  return fdt_setprop_u64(tree, chosen, "osvar,uefi-system-table", system_table) == 0 &&
         fdt_setprop_u64(tree, chosen, map_start_property, UINT64_MAX) == 0 &&
         fdt_setprop_u32(tree, chosen, map_size_property, UINT32_MAX) == 0 &&
         fdt_setprop_u32(tree, chosen, descriptor_size_property, UINT32_MAX) == 0 &&
         fdt_setprop_u32(tree, chosen, descriptor_version_property, UINT32_MAX) == 0;
}

}  // namespace

std::span<const uint8_t> find_firmware_device_tree() {
  const auto* tree = static_cast<const uint8_t*>(find_table_by_guid(EFI_DTB_TABLE_GUID));
  if (tree == nullptr) return {};
  if (fdt_check_header(tree) != 0) {
    log_message("Invalid header detected on UEFI supplied FDT, ignoring ...\n"_error);
    return {};
  }
  return {tree, tree_size(tree)};
}

bool build_kernel_tree(std::span<uint8_t> buffer, std::span<const uint8_t> source,
                       const char* command_line) {
  void* const tree = buffer.data();
  const auto room = static_cast<int>(buffer.size());
  if (!(source.empty() ? generate_tree(tree, room) : copy_tree(tree, room, source))) return false;

  for (int entry = fdt_num_mem_rsv(tree) - 1; entry >= 0; --entry) fdt_del_mem_rsv(tree, entry);
  if (!fill_chosen(tree, command_line)) return false;
  fdt_pack(tree);
  return true;
}

bool write_memory_map_properties(void* tree, firmware_memory_map_record& map) {
  const int chosen = fdt_path_offset(tree, "/chosen");
  const uint32_t start = address_of(map.descriptors());
  return chosen >= 0 && fdt_setprop_inplace_u64(tree, chosen, map_start_property, start) == 0 &&
         fdt_setprop_inplace_u32(tree, chosen, map_size_property, map.memory_map_size) == 0 &&
         fdt_setprop_inplace_u32(tree, chosen, descriptor_size_property, map.descriptor_size) ==
             0 &&
         fdt_setprop_inplace_u32(tree, chosen, descriptor_version_property,
                                 map.descriptor_version) == 0;
}

uint32_t tree_size(const void* tree) { return fdt_totalsize(tree); }
