#include "efi_stub/files.h"

#include <string.h>

#include <algorithm>

#include "efi_stub/console/log.h"
#include "efi_stub/uefi/file_system.h"
#include "efi_stub/uefi/pool.h"
#include "efi_stub/uefi/protocols.h"

device_path_from_text_protocol* path_from_text_cache = nullptr;

namespace {

using file_name = std::array<char16_t, 256>;

// The name is cut from the options into the place where GetInfo then puts the file system's own.
struct file_info_buffer {
  efi_file_info info;
  file_name name;
};
static_assert(sizeof(file_info_buffer) == 592);

// Finds the next name after `key`, and moves `options` past it.
bool take_name(std::u16string_view& options, std::u16string_view key, file_name& name) {
  const size_t place = options.find(key);
  if (place == options.npos || place + key.size() == options.size()) return false;
  options.remove_prefix(place + key.size());
  options.remove_prefix(std::min(options.find_first_not_of(u"\\/"), options.size()));

  size_t length = 0;
  while (!options.empty() && length < name.size() - 1) {
    const char16_t unit = options.front();
    options.remove_prefix(1);
    if (unit == u'\0' || unit == u' ' || unit == u'\n') break;
    name[length++] = unit;
  }
  name[length] = u'\0';
  return true;
}

efi_status read_path_name(const efi_device_path& node, file_name& name) {
  if (node.Type != MEDIA_DEVICE_PATH || node.SubType != MEDIA_FILEPATH_DP) {
    log_message("Unexpected device path node type: (%x, %x)\n"_warning, node.Type, node.SubType);
    return EFI_LOAD_ERROR;
  }
  const size_t length = load_le16(node.Length);
  if (length < sizeof node || length > sizeof node + sizeof name) return EFI_LOAD_ERROR;

  const size_t units = (length - sizeof node) / sizeof(char16_t);
  memcpy(name.data(), after(node), units * sizeof(char16_t));
  return std::count(name.begin(), name.begin() + units, u'\0') != 0 ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

efi_status open_volume(simple_file_system_protocol& volume, file_ptr& root) {
  file_protocol* opened = nullptr;
  if (auto status = volume.OpenVolume(&volume, &opened); failed(status)) {
    log_message("Failed to open volume\n"_error);
    return status;
  }
  root.reset(opened);
  return EFI_SUCCESS;
}

// Takes `name` as a device path, and leaves of it the path on that device.
efi_status open_volume_by_path(file_name& name, file_ptr& root) {
  if (path_from_text_cache == nullptr) {
    path_from_text_cache = locate_protocol<device_path_from_text_protocol>();
  }
  if (path_from_text_cache == nullptr) return EFI_UNSUPPORTED;

  const pool_ptr<efi_device_path> path(path_from_text_cache->ConvertTextToDevicePath(name.data()));
  const efi_device_path* rest = path.get();
  simple_file_system_protocol* volume = nullptr;
  if (!path || failed(locate_device_protocol(rest, volume))) return EFI_NOT_FOUND;

  if (auto status = read_path_name(*rest, name); failed(status)) return status;
  return open_volume(*volume, root);
}

efi_status open_root(const loaded_image_protocol& image, file_name& name, file_ptr& root) {
  if (auto status = open_volume_by_path(name, root);
      status != EFI_NOT_FOUND && status != EFI_UNSUPPORTED) {
    return status;
  }
  simple_file_system_protocol* fs_proto = nullptr;
  if (auto status = handle_protocol(image.DeviceHandle, fs_proto); failed(status)) {
    log_message("Failed to handle fs_proto\n"_error);
    return status;
  }
  return open_volume(*fs_proto, root);
}

efi_status open_file(file_protocol& root, file_info_buffer& buffer, file_ptr& file) {
  for (char16_t* unit = buffer.name.data(); *unit != u'\0'; ++unit) {
    if (*unit == u'/') *unit = u'\\';
  }
  file_protocol* opened = nullptr;
  if (auto status = root.Open(&root, &opened, buffer.name.data(), EFI_FILE_MODE_READ, 0);
      failed(status)) {
    log_message("Failed to open file: %ls\n"_error, buffer.name.data());
    return status;
  }
  file.reset(opened);

  uintn size = sizeof buffer;
  const efi_status status = file->GetInfo(file.get(), &EFI_FILE_INFO_ID, &size, &buffer);
  if (failed(status)) log_message("Failed to get file info\n"_error);
  return status;
}

// Moves the block if its pages cannot hold `more` bytes.
efi_status extend_block(page_block& block, uint64_t more, uint32_t soft_limit,
                        uint32_t hard_limit) {
  if (more > UINT32_MAX - block.size()) return EFI_OUT_OF_RESOURCES;
  const uint32_t total = block.size() + more;
  if (pages_for(total) == pages_for(block.size())) {
    block.grow_to(total);
    return EFI_SUCCESS;
  }

  page_block larger;
  efi_status status = EFI_OUT_OF_RESOURCES;
  if (soft_limit < hard_limit) status = allocate_below_limit(total, larger, soft_limit);
  if (status == EFI_OUT_OF_RESOURCES) status = allocate_below_limit(total, larger, hard_limit);
  if (failed(status)) return status;

  if (block.size() != 0) memcpy(larger.data(), block.data(), block.size());
  block = std::move(larger);
  return EFI_SUCCESS;
}

// Fills the block from `offset` to its end.
efi_status read_file(file_protocol& file, const page_block& block, uint32_t offset) {
  while (offset < block.size()) {
    uintn size = block.size() - offset;
    if (auto status = file.Read(&file, &size, block.data() + offset); failed(status)) return status;
    if (size == 0) return EFI_LOAD_ERROR;
    offset += size;
  }
  return EFI_SUCCESS;
}

}  // namespace

efi_status load_files_named_by_option(const loaded_image_protocol& image, std::u16string_view key,
                                      uint32_t soft_limit, uint32_t hard_limit, page_block& files) {
  page_block files_block;
  file_info_buffer buffer;
  for (std::u16string_view options = image.options(); take_name(options, key, buffer.name);) {
    file_ptr root;
    file_ptr file;
    if (auto status = open_root(image, buffer.name, root); failed(status)) return status;
    if (auto status = open_file(*root, buffer, file); failed(status)) return status;

    const uint32_t offset = files_block.size();
    if (auto status = extend_block(files_block, buffer.info.FileSize, soft_limit, hard_limit);
        failed(status)) {
      log_message("Failed to allocate memory for files\n"_error);
      return status;
    }
    if (auto status = read_file(*file, files_block, offset); failed(status)) {
      log_message("Failed to read file\n"_error);
      return status;
    }
  }

  if (files_block.size() == 0) return EFI_NOT_READY;
  files = std::move(files_block);
  return EFI_SUCCESS;
}
