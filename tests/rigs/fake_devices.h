// What can be plugged into the fake firmware. Each adds itself to the current one.
#pragma once

#include "efi_stub/uefi/device_path_from_text.h"
#include "efi_stub/uefi/file_system.h"
#include "efi_stub/uefi/graphics_output.h"
#include "efi_stub/uefi/load_file2.h"
#include "efi_stub/uefi/measured_boot.h"
#include "efi_stub/uefi/pci_io.h"
#include "efi_stub/uefi/rng.h"
#include "tests/rigs/fake_firmware.h"

struct fake_volume : simple_file_system_protocol {
  enum place { of_the_image, elsewhere };
  struct file {
    bytes data;
    std::optional<uint64_t> claimed_size = {};
  };

  // Reads come in pieces of at most 3000 bytes.
  fake_volume(place where, std::map<std::u16string, file> contents);

  std::map<std::u16string, file> files;
  std::vector<std::u16string> names_asked_for;
};

// "Disk()/NAME" leads to the volume that is `elsewhere`, and to a node at an odd address.
struct fake_path_parser : device_path_from_text_protocol {
  fake_path_parser();

  std::optional<bytes> node_instead_of_name;
};

struct fake_initrd_loader : load_file2_protocol {
  explicit fake_initrd_loader(bytes contents);

  bytes disk;
};

// Its raw bytes are 0xa1, those of its default algorithm 0xa2.
struct fake_rng : rng_protocol {
  fake_rng();
};

struct fake_display : graphics_output_protocol {
  fake_display(std::vector<graphics_mode_information> all_modes, uint32_t current,
               bool is_console = false);

  std::vector<graphics_mode_information> modes;
  graphics_output_mode state{};
};

// As the confidential-computing protocol, it maps PCR n to register n + 100.
struct fake_measurer : cc_measurement_protocol {
  struct log {
    uint64_t start, last_entry;
  };

  explicit fake_measurer(const efi_guid& protocol);
  void set_log(event_log_format format, const bytes& before_last, const bytes& last);

  std::map<event_log_format, log> logs;
  std::vector<std::pair<bytes, bytes>> measured;  // the data, the event
};

// The parts of a crypto-agile log with SHA-1 and SHA-256, and an event of a SHA-1 log.
bytes agile_log_header();
bytes agile_event(uint32_t type, const bytes& data);
bytes sha1_event(uint32_t type, const bytes& data);

struct fake_pci_device : pci_io_protocol {
  fake_pci_device(uintn on_bus, uint16_t of_class, uint16_t initial_command);

  uintn bus;
  uint16_t class_code;
  uint16_t command;
  efi_handle handle;
};
