// Strict UEFI firmware for running the stub on the host, with the failures that real firmware will
// not produce. Its memory lies below 4 GiB, starts dirty and is poisoned around and after each use;
// its map key changes with every allocation. A broken rule ends the program with a message.
#pragma once

#include <setjmp.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "efi_stub/uefi/loaded_image.h"
#include "efi_stub/uefi/system_table.h"
#include "support/bytes.h"
#include "tests/rigs/published.h"
#include "tests/rigs/shell.h"

void require(bool rule_holds, const std::string& rule);

class fake_firmware {
 public:
  static constexpr uint32_t descriptor_size = 48;
  static constexpr uint8_t dirt = 0xd7;

  // Only one exists at a time. It gives the stub's data the values that they have in the file.
  explicit fake_firmware(std::u16string_view load_options = u"");
  fake_firmware(const fake_firmware&) = delete;
  ~fake_firmware();
  static fake_firmware& current();

  // Calls the entry point. Success means that the stub has joined the start-up.
  efi_status boot();

  // What the machine is like.

  struct variable {
    bytes data;
    uint32_t attributes = 0;
  };
  efi_system_table system_table{};
  loaded_image_protocol image{};
  std::vector<efi_memory_descriptor> memory_map;
  std::map<std::pair<std::u16string, bytes>, variable> variables;
  uint32_t cpsr = 0x13, control_register = 1, vmsa = 5;
  bool key_is_pressed = false;

  void set_variable(const std::u16string& name, const efi_guid& vendor, const variable& value);
  void set_table(const efi_guid& key, void* table);
  efi_handle add_handle(const bytes& device_path = {});
  void add_protocol(efi_handle handle, const efi_guid& protocol, void* interface);
  uint8_t* place(const bytes& data);     // in memory of the firmware's own
  uint8_t* hand_out(const bytes& data);  // in pool that the stub has to free

  // What goes wrong. Sees each call first, and can answer in its place.

  std::function<efi_status(const std::string& service)> interfere;
  void fail(const std::string& service, efi_status status, int passing_first = 0);
  efi_status enter(const std::string& service);
  int stale_keys = 0;  // how many exits find that the map has grown

  // What has happened.

  struct hand_over {
    uint32_t kernel_destination;
    const void* tree;
    uint32_t tree_size;
  };
  std::optional<hand_over> joined;
  std::vector<std::string> calls;
  std::vector<std::u16string> console_writes;
  std::vector<uint32_t> page_limits;
  std::vector<efi_handle> disconnected;
  std::optional<bytes> virtual_map;
  bytes freed_pool;
  uint64_t timer_ticks = 0, stalled_microseconds = 0;
  int open_objects = 0;  // files and events

  std::string console() const;  // only its ASCII, without the carriage returns
  size_t count(const std::string& service) const;
  bytes table(const efi_guid& key, efi_memory_type type) const;  // empty if there is none
  bool owns_pages(uint32_t address, uint32_t size) const;
  size_t pages_in_use() const { return pages_.size(); }
  std::vector<bytes> pool_outside_tables() const;

  [[noreturn]] void join(const hand_over& arguments);

 private:
  struct pool_entry {
    efi_memory_type type;
    uintn size;
  };
  struct handle_entry {
    bytes device_path;
    std::map<bytes, void*> protocols;
  };

  void offer_memory_services();
  void offer_protocol_services();
  void offer_console();
  void offer_runtime_services();
  uint8_t* carve(size_t size, uint32_t alignment);
  efi_status allocate_pages(efi_allocate_type how, uintn count, uint64_t& address);
  efi_status exit_boot_services(uintn key);
  std::vector<efi_handle> handles_with(const efi_guid& protocol) const;

  efi_boot_services boot_services_{};
  efi_runtime_services runtime_services_{};
  simple_text_input_protocol input_{};
  simple_text_output_protocol output_{};
  std::vector<efi_configuration_table> tables_;
  std::map<efi_handle, handle_entry> handles_;
  efi_handle image_handle_;
  std::map<void*, pool_entry> pool_;
  std::set<uint64_t> pages_;
  uint32_t carved_ = 0;
  uintn map_key_ = 1;
  bool has_exited_ = false;
  jmp_buf leave_;
};

// Makes a firmware function of a lambda: it is logged, and can be made to fail.
template <typename Body>
auto service(const char* name, Body /*body*/) {
  static const char* const logged_name = name;
  return [](auto... arguments) -> efi_status {
    const efi_status status = fake_firmware::current().enter(logged_name);
    return failed(status) ? status : Body{}(arguments...);
  };
}

// The same for one that releases something. It does so even when it reports a failure, since its
// caller has no way to try again.
template <typename Body>
auto releasing_service(const char* name, Body /*body*/) {
  static const char* const logged_name = name;
  return [](auto... arguments) -> efi_status {
    Body{}(arguments...);
    return fake_firmware::current().enter(logged_name);
  };
}

// The firmware's way to return something of variable size.
efi_status deliver(const bytes& data, uintn* size, void* buffer);

template <typename Object>
bytes bytes_of_object(const Object& object) {
  const auto* first = reinterpret_cast<const uint8_t*>(&object);
  return {first, after(object)};
}

bytes bytes_of_utf16(std::u16string_view text);
bytes terminated(std::u16string_view text);
bytes device_node(uint8_t type, uint8_t subtype, const bytes& contents);
