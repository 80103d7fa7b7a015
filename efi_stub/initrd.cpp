#include "efi_stub/initrd.h"

#include "efi_stub/console/log.h"
#include "efi_stub/files.h"
#include "efi_stub/measurement.h"
#include "efi_stub/options.h"
#include "efi_stub/uefi/load_file2.h"
#include "efi_stub/uefi/pool.h"
#include "efi_stub/uefi/protocols.h"

namespace {

constexpr struct {
  efi_device_path head{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, {sizeof head + sizeof(efi_guid), 0}};
  efi_guid vendor = OSVAR_EFI_INITRD_MEDIA_GUID;
  efi_device_path end = end_of_device_path;
} initrd_media_device_path;
static_assert(sizeof initrd_media_device_path == 24);

struct initrd_location_record {
  uint32_t address;
  uint32_t size;
};

// The disk may turn out smaller than its pages. EFI_NOT_FOUND leaves the way open for files.
efi_status load_from_loader(uint32_t hard_limit, page_block& pages, uintn& size) {
  const efi_device_path* path = &initrd_media_device_path.head;
  load_file2_protocol* loader = nullptr;
  if (auto status = locate_device_protocol(path, loader); failed(status)) return status;

  size = 0;
  if (loader->LoadFile(loader, path, false, &size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return EFI_LOAD_ERROR;
  }
  if (auto status = allocate_below_limit(size, pages, hard_limit); failed(status)) return status;
  if (failed(loader->LoadFile(loader, path, false, &size, pages.data()))) return EFI_LOAD_ERROR;

  log_message("Loaded initrd from OSVAR_EFI_INITRD_MEDIA_GUID device path\n"_info);
  if (size != 0 && !failed(measure_into_pcr(pages.data(), size, initrd_event))) {
    log_message("Measured initrd data into PCR 9\n"_info);
  }
  return EFI_SUCCESS;
}

efi_status publish(page_block& pages, uint32_t size) {
  pool_ptr<initrd_location_record> record;
  if (auto status = record.allocate(EfiLoaderData); failed(status)) return status;
  *record = {pages.address(), size};
  if (auto status = record.install(OSVAR_EFI_INITRD_MEDIA_GUID); failed(status)) return status;
  record.keep();  // both now belong to the kernel
  pages.keep();
  return EFI_SUCCESS;
}

}  // namespace

efi_status acquire_initrd(const loaded_image_protocol& image, uint32_t soft_limit,
                          uint32_t hard_limit) {
  if (noinitrd_flag) return EFI_SUCCESS;

  page_block pages;
  uintn size = 0;
  efi_status status = load_from_loader(hard_limit, pages, size);
  if (status == EFI_NOT_FOUND) {
    status = load_files_named_by_option(image, u"initrd=", soft_limit, hard_limit, pages);
    if (status == EFI_NOT_READY || status == EFI_UNSUPPORTED) return EFI_SUCCESS;
    if (!failed(status)) log_message("Loaded initrd from command line option\n"_info);
    size = pages.size();
  }

  if (!failed(status)) status = publish(pages, size);
  if (failed(status)) log_message("Failed to load initrd: 0x%lx\n"_error, status);
  return status;
}
