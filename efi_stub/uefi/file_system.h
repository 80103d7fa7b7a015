#pragma once

#include <memory>

#include "efi_stub/uefi/types.h"

constexpr efi_guid EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID =
    "964e5b22-6459-11d2-8e39-00a0c969723b"_guid;
constexpr efi_guid EFI_FILE_INFO_ID = "09576e92-6d3f-11d2-8e39-00a0c969723b"_guid;
constexpr uint64_t EFI_FILE_MODE_READ = 1;

// The file's name follows.
struct efi_file_info {
  uint64_t Size;
  uint64_t FileSize;
  uint64_t unused[8];
};
static_assert(sizeof(efi_file_info) == 80);

struct file_protocol {
  uint64_t Revision;
  efi_status (*Open)(file_protocol*, file_protocol** file, const char16_t* name, uint64_t mode,
                     uint64_t attributes);
  efi_status (*Close)(file_protocol*);
  unused_member Delete;
  efi_status (*Read)(file_protocol*, uintn* size, void* buffer);
  unused_member unused[3];
  efi_status (*GetInfo)(file_protocol*, const efi_guid* kind, uintn* size, void* buffer);
};
static_assert(on_target(offsetof(file_protocol, Read) == 0x14));
static_assert(on_target(offsetof(file_protocol, GetInfo) == 0x24));

struct file_closer {
  void operator()(file_protocol* file) const { ignore(file->Close(file)); }
};

using file_ptr = std::unique_ptr<file_protocol, file_closer>;

struct simple_file_system_protocol {
  static constexpr efi_guid guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;

  uint64_t Revision;
  efi_status (*OpenVolume)(simple_file_system_protocol*, file_protocol** root);
};
static_assert(offsetof(simple_file_system_protocol, OpenVolume) == 0x08);
