/*
 * Runs the stub's entry point in a host process, against boot and runtime services kept in one
 * object and memory in an arena below 4 GiB. The constructor builds the tables and boot() enters
 * the stub; the run ends with an error it returns or in join(), which jumps back into boot(). The
 * services reach the object through `the_firmware`, so only one can exist at a time. Allocating,
 * freeing and setting tables raise `map_key_`, and the exit demands the latest key. Broken rules
 * abort, and AddressSanitizer poison covers the arena outside the blocks in use.
 */
#include "tests/rigs/fake_firmware.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstring>
#include <iostream>

#include "efi_stub/console/log.h"
#include "efi_stub/devicetree/leave_firmware.h"
#include "efi_stub/entry.h"
#include "efi_stub/files.h"
#include "efi_stub/graphics_request.h"
#include "efi_stub/options.h"
#include "efi_stub/system_registers.h"

namespace {

// All that is handed out comes from here, except pages at a given address: the stub only reserves
// those.
constexpr uint32_t arena = 0x50000000;
constexpr uint32_t arena_size = 32 * MiB;

fake_firmware* the_firmware = nullptr;
fake_firmware& self() { return *the_firmware; }

// The arena has a fixed address so that pointers into it fit the stub's 32-bit fields. It starts
// out wholly poisoned, and carve opens just the bytes of each block.
void map_arena() {
  void* const mapped = mmap(at_address(arena), arena_size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // The kernel may refuse the address or, if it does not know the flag, map elsewhere; the
  // comparison catches both.
  require(mapped == at_address(arena), "the host has room below 4 GiB");
  ASAN_POISON_MEMORY_REGION(mapped, arena_size);
}

// One comparison covers both ends, as an address below the arena wraps round to a huge number:
// 0x4fffffff gives 0xffffffffffffffff.
bool is_in_arena(uint64_t address) { return address - arena < arena_size; }

// The stub's globals outlive a firmware within one process. Without this, options would leak into
// the next test and the cached protocol could point at a parser that is gone.
void reset_stub() {
  log_threshold = default_log_threshold;
  noinitrd_flag = novamap_flag = disable_early_pci_dma_flag = false;
  graphics_request = {};
  path_from_text_cache = nullptr;
}

}  // namespace

uint32_t read_cpsr() { return self().cpsr; }
// The mode is in the low five bits: 0x1da & 0x1f is 0x1a, so HYP mode is seen whatever the mask
// bits above are.
bool is_in_hyp_mode() { return (self().cpsr & 0x1f) == 0x1a; }
uint32_t read_control_register() { return self().control_register; }
bool is_mmu_on() { return (self().control_register & 1) != 0; }
uint32_t read_vmsa_support() { return self().vmsa; }

// Does not return to the stub, because join leaves by longjmp.
void join_start_up_from_uefi(uint32_t kernel_destination, const void* tree, uint32_t tree_size) {
  self().join({kernel_destination, tree, tree_size});
}

// Aborts rather than throws or returns a status, so the stub cannot take a broken rule for a
// failed service and carry on.
void require(bool rule_holds, const std::string& rule) {
  if (rule_holds) return;
  std::cerr << "broken rule: " << rule << std::endl;
  std::abort();
}

// The firmware's two-step protocol: `*size` becomes the full size in either case, and nothing is
// copied if the old value was too small. For 10 bytes, a call with size 0 and a null buffer sets
// 10 and fails, and a second call with 10 gets the data.
efi_status deliver(const bytes& data, uintn* size, void* buffer) {
  if (std::exchange(*size, data.size()) < data.size()) return uefi::buffer_too_small;
  std::copy(data.begin(), data.end(), static_cast<uint8_t*>(buffer));
  return uefi::success;
}

bytes bytes_of_utf16(std::u16string_view text) {
  const auto* first = reinterpret_cast<const uint8_t*>(text.data());
  return {first, first + text.size() * sizeof(char16_t)};
}

bytes terminated(std::u16string_view text) { return bytes_of_utf16(text) + bytes(2); }

// The length covers the header too, so a node with one byte of contents says 5.
bytes device_node(uint8_t type, uint8_t subtype, const bytes& contents) {
  const auto length = static_cast<uint16_t>(sizeof(efi_device_path) + contents.size());
  return bytes{type, subtype} + bytes_of_object(length) + contents;
}

// The memory map is only what the stub is told: 128 MiB from 0x40000000 and a runtime region. The
// arena lies outside both, and allocations change the key but not these entries.
fake_firmware::fake_firmware(std::u16string_view load_options)
    : memory_map{{uefi::conventional_memory, 0x40000000, 0, 0x8000, 0},
                 {uefi::loader_data, 0x5f007000, 0, 16, uefi::memory_runtime}},
      image_handle_(add_handle()) {
  // Mapped once per process and kept for later firmwares; it has to come before `place`, which
  // writes to the arena.
  [[maybe_unused]] static const bool is_mapped = (map_arena(), true);
  require(std::exchange(the_firmware, this) == nullptr, "one firmware at a time");
  reset_stub();
  saved_system_table = &system_table;

  system_table.Hdr.Signature = uefi::system_table_signature;
  system_table.BootServices = &boot_services_;
  system_table.RuntimeServices = &runtime_services_;
  offer_memory_services();
  offer_protocol_services();
  offer_console();
  offer_runtime_services();

  image.DeviceHandle = add_handle();
  // No terminator is added and the bytes behind the text stay poisoned, so the stub has to go by
  // LoadOptionsSize, which counts bytes: 10 for five characters.
  image.LoadOptions = reinterpret_cast<char16_t*>(place(bytes_of_utf16(load_options)));
  image.LoadOptionsSize = load_options.size() * sizeof(char16_t);
  add_protocol(image_handle_, uefi::loaded_image, &image);
}

fake_firmware::~fake_firmware() {
  // Everything carved so far becomes unreadable, so a pointer that outlives this firmware is
  // caught on use.
  ASAN_POISON_MEMORY_REGION(at_address(arena), round_up(carved_, uefi::page_size));
  the_firmware = nullptr;
}

fake_firmware& fake_firmware::current() { return self(); }

efi_status fake_firmware::boot() {
  // The constructor has set this for stub code that is called without boot(). Here the entry point
  // starts without it.
  saved_system_table = nullptr;
  // setjmp gives 0 at first and 1 when join jumps back. Reaching the kernel is thus the one way to
  // success, as a plain return has to be an error from before the exit.
  if (setjmp(leave_) != 0) return uefi::success;
  const efi_status status = uefi_application_entry(image_handle_, &system_table);
  require(failed(status) && !has_exited_, "the entry point returns only errors, before the exit");
  return status;
}

void fake_firmware::join(const hand_over& arguments) {
  require(has_exited_, "boot services end before the start-up is joined");
  // Stored before the jump, since nothing after longjmp runs.
  joined = arguments;
  longjmp(leave_, 1);
}

efi_status fake_firmware::enter(const std::string& service) {
  require(!has_exited_ || service == "SetVirtualAddressMap", "no " + service + " after the exit");
  // Recorded before `interfere` is asked, so `count` includes the calls that were made to fail.
  calls.push_back(service);
  return interfere ? interfere(service) : uefi::success;
}

// Fails one call and lets the others through: with `passing_first` at 2 the counter goes 2, 1, 0,
// so the third call gets `status` and later ones find it negative. Failures can be stacked. The
// newest rule is asked first, and the earlier one sees only the calls it lets pass.
void fake_firmware::fail(const std::string& service, efi_status status, int passing_first) {
  interfere = [=, earlier = interfere](const std::string& called) mutable {
    if (called == service && passing_first-- == 0) return status;
    return earlier ? earlier(called) : uefi::success;
  };
}

// Null when the arena has no room. A gap stays before each block.
uint8_t* fake_firmware::carve(size_t size, uint32_t alignment) {
  // With alignment 8, a first block of 10 bytes starts at 24 and ends at 34, and the next starts
  // at 64. The gap stays poisoned, so running past either end of a block is caught. Offsets only
  // grow, so freed memory is not handed out again.
  const uint32_t start = round_up(carved_ + 16, alignment) + alignment;
  if (start + size > arena_size) return nullptr;
  carved_ = start + size;
  uint8_t* const block = at_address(arena + start);
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  // Code that counts on zeroed memory sees this pattern instead.
  std::memset(block, dirt, size);
  return block;
}

// For data that belongs to the firmware: it is not in `pool_`, so FreePool rejects it and the map
// key stays as it was.
uint8_t* fake_firmware::place(const bytes& data) {
  uint8_t* const block = carve(data.size(), 8);
  std::copy(data.begin(), data.end(), block);
  return block;
}

// For data that the stub must free: it counts as pool, just as if the stub had allocated it.
uint8_t* fake_firmware::hand_out(const bytes& data) {
  uint8_t* const block = place(data);
  pool_[block] = {uefi::loader_data, static_cast<uintn>(data.size())};
  ++map_key_;
  return block;
}

efi_status fake_firmware::allocate_pages(efi_allocate_type how, uintn count, uint64_t& address) {
  if (how == uefi::allocate_max_address) {
    page_limits.push_back(address);
    // carve knows no limit, so a limit is met only if the whole arena lies below it. 0x51ffffff is
    // refused, and 0x52000000 is accepted.
    if (address < arena + arena_size) return uefi::out_of_resources;
    address = address_of(carve(uint64_t{count} * uefi::page_size, uefi::page_size));
    if (address == 0) return uefi::out_of_resources;
  } else {
    require(how == uefi::allocate_address, "pages lie below a limit or at an address");
  }
  require(address % uefi::page_size == 0, "pages are aligned");
  // Pages at a given address are only entered here. No memory is mapped for them, so the stub must
  // not touch their contents.
  for (uintn i = 0; i < count; ++i) pages_.insert(pages_.end(), address / uefi::page_size + i);
  ++map_key_;
  return uefi::success;
}

efi_status fake_firmware::exit_boot_services(uintn key) {
  // Each stale key fails one exit, whatever key was given, and adds a region. The caller therefore
  // has to fetch the map again, now one descriptor longer, and boot services still work for that.
  if (stale_keys-- > 0) {
    memory_map.push_back(
        {uefi::loader_data, 0x70000000 + map_key_ * MiB, 0, 1, uefi::memory_runtime});
    ++map_key_;
    return uefi::invalid_parameter;
  }
  require(key == map_key_, "nothing changes the map between its reading and the exit");
  has_exited_ = true;
  return uefi::success;
}

void fake_firmware::offer_memory_services() {
  boot_services_.AllocatePages =
      service("AllocatePages", [](auto how, auto type, uintn count, uint64_t* address) {
        require(type == uefi::loader_data, "pages are loader data");
        return self().allocate_pages(how, count, *address);
      });
  boot_services_.FreePages = releasing_service("FreePages", [](uint64_t address, uintn count) {
    require(count != 0 && address % uefi::page_size == 0, "whole pages are freed");
    // Pages are tracked one by one, so part of an allocation can be freed, but freeing a page
    // twice aborts.
    for (uintn i = 0; i < count; ++i) {
      require(self().pages_.erase(address / uefi::page_size + i) == 1,
              "only pages in use are freed");
    }
    if (is_in_arena(address)) {
      ASAN_POISON_MEMORY_REGION(at_address(address), count * uefi::page_size);
    }
    ++self().map_key_;
  });
  boot_services_.AllocatePool = service("AllocatePool", [](auto type, uintn size, void** block) {
    *block = self().carve(size, 8);
    if (*block == nullptr) return uefi::out_of_resources;
    self().pool_[*block] = {type, size};
    ++self().map_key_;
    return uefi::success;
  });
  boot_services_.FreePool = releasing_service("FreePool", [](void* block) {
    // Taking the entry out keeps its size at hand for the steps below, and makes a second free of
    // the same block find nothing.
    const auto entry = self().pool_.extract(block);
    require(!entry.empty(), "only pool in use is freed");
    for (const auto& table : self().tables_) {
      require(table.VendorTable != block, "no table points at freed memory");
    }
    const auto* contents = static_cast<uint8_t*>(block);
    // The contents are saved before the block is poisoned, as reading them afterwards would be an
    // error. A test can search them for what should have been wiped.
    self().freed_pool.insert(self().freed_pool.end(), contents, contents + entry.mapped().size);
    ASAN_POISON_MEMORY_REGION(block, entry.mapped().size);
    ++self().map_key_;
  });
  boot_services_.GetMemoryMap = service("GetMemoryMap", [](uintn* size, void* map, uintn* key,
                                                           uintn* stride, uint32_t* version) {
    bytes descriptors;
    for (const auto& region : self().memory_map) {
      // Each descriptor is padded to `descriptor_size`, so the stub has to step by the stride it
      // is given and not by the size of its own structure.
      descriptors = descriptors + bytes_of_object(region) + bytes(descriptor_size - sizeof region);
    }
    *key = self().map_key_;
    *stride = descriptor_size;
    *version = 1;
    return deliver(descriptors, size, map);
  });
  boot_services_.ExitBootServices = service("ExitBootServices", [](efi_handle handle, uintn key) {
    require(handle == self().image_handle_, "the image itself exits");
    return self().exit_boot_services(key);
  });
}

void fake_firmware::offer_protocol_services() {
  boot_services_.InstallConfigurationTable =
      service("InstallConfigurationTable", [](const efi_guid* key, void* table) {
        self().set_table(*key, table);
        return uefi::success;
      });
  boot_services_.HandleProtocol =
      service("HandleProtocol", [](efi_handle handle, const efi_guid* protocol, void** interface) {
        const auto& protocols = self().handles_.at(handle).protocols;
        // Protocols are keyed by the bytes of their guid.
        const auto found = protocols.find(bytes_of_object(*protocol));
        if (found == protocols.end()) return uefi::unsupported;
        *interface = found->second;
        return uefi::success;
      });
  boot_services_.LocateProtocol =
      service("LocateProtocol", [](const efi_guid* protocol, void*, void** interface) {
        const auto handles = self().handles_with(*protocol);
        if (handles.empty()) return uefi::not_found;
        *interface = self().handles_[handles[0]].protocols[bytes_of_object(*protocol)];
        return uefi::success;
      });
  boot_services_.LocateHandle =
      service("LocateHandle", [](auto how, auto* protocol, void*, uintn* size, void* list) {
        require(how == uefi::by_protocol, "handles are sought by protocol");
        bytes handles;
        for (auto* handle : self().handles_with(*protocol)) {
          handles = handles + bytes_of_object(handle);
        }
        // With no handle the size is left untouched; otherwise it is in bytes, not in handles.
        return handles.empty() ? uefi::not_found : deliver(handles, size, list);
      });
  boot_services_.LocateDevicePath = service(
      "LocateDevicePath", [](const efi_guid* protocol, const efi_device_path** path, auto* device) {
        const auto* nodes = reinterpret_cast<const uint8_t*>(*path);
        for (efi_handle handle : self().handles_with(*protocol)) {
          const bytes& own = self().handles_[handle].device_path;
          // The handle's whole path must be the start of the path asked for. An empty one would
          // match anything, so it is skipped. For a path that begins with the 5-byte disk node,
          // `*path` moves on by 5 bytes.
          if (own.empty() || std::mismatch(own.begin(), own.end(), nodes).first != own.end()) {
            continue;
          }
          *path = reinterpret_cast<const efi_device_path*>(nodes + own.size());
          *device = handle;
          return uefi::success;
        }
        return uefi::not_found;
      });
  boot_services_.DisconnectController =
      service("DisconnectController", [](efi_handle device, efi_handle, efi_handle) {
        self().disconnected.push_back(device);
        return uefi::success;
      });
}

void fake_firmware::offer_console() {
  system_table.ConOut = &output_;
  output_.OutputString = service("OutputString", [](auto*, const char16_t* text) {
    self().console_writes.emplace_back(text);
    return uefi::success;
  });
  system_table.ConIn = &input_;
  input_.ReadKeyStroke = service("ReadKeyStroke", [](auto*, auto*) { return uefi::success; });
  // Events are mere tokens, 1 for the key and 2 for the timer, and must not be dereferenced.
  input_.WaitForKey = at_address<efi_event_object>(1);

  boot_services_.CreateEvent =
      service("CreateEvent", [](auto type, uintn, auto, void*, efi_event* event) {
        require(type == uefi::timer_event, "the only event is a timer");
        *event = at_address<efi_event_object>(2);
        // Shares its counter with open files, so an event that is never closed shows up there as
        // well.
        ++self().open_objects;
        return uefi::success;
      });
  boot_services_.SetTimer = service("SetTimer", [](efi_event, auto delay, uint64_t ticks) {
    require(delay == uefi::timer_relative, "the timer fires once");
    self().timer_ticks = ticks;
    return uefi::success;
  });
  boot_services_.WaitForEvent =
      service("WaitForEvent", [](uintn count, const efi_event* events, uintn* index) {
        // Nothing waits: the key wins if the test has pressed it, else the timer has fired. If the
        // caller did not list that event, the index equals `count`.
        const auto* fired = at_address<efi_event_object>(self().key_is_pressed ? 1 : 2);
        *index = std::find(events, events + count, fired) - events;
        return uefi::success;
      });
  boot_services_.CloseEvent =
      releasing_service("CloseEvent", [](efi_event) { --self().open_objects; });
  boot_services_.Stall = service("Stall", [](uintn microseconds) {
    self().stalled_microseconds += microseconds;
    return uefi::success;
  });
}

void fake_firmware::offer_runtime_services() {
  runtime_services_.GetVariable = service(
      "GetVariable", [](auto* name, auto* vendor, uint32_t* attributes, uintn* size, void* data) {
        const auto found = self().variables.find({name, bytes_of_object(*vendor)});
        if (found == self().variables.end()) return uefi::not_found;
        // The attributes are optional, and are given even when the buffer turns out too small.
        if (attributes != nullptr) *attributes = found->second.attributes;
        return deliver(found->second.data, size, data);
      });
  runtime_services_.SetVariable =
      service("SetVariable", [](auto* name, auto* vendor, uint32_t attributes, uintn size, auto) {
        // Size 0 with no attributes is how UEFI deletes a variable. Deleting one that does not
        // exist succeeds here.
        require(attributes == 0 && size == 0, "variables are only deleted");
        self().variables.erase({name, bytes_of_object(*vendor)});
        return uefi::success;
      });
  runtime_services_.SetVirtualAddressMap =
      service("SetVirtualAddressMap", [](uintn size, uintn stride, uint32_t version, void* map) {
        require(self().has_exited_ && stride == descriptor_size && version == 1,
                "the virtual map comes after the exit, in the firmware's format");
        // Copied, so the test can inspect the map after the stub's buffer is gone.
        self().virtual_map = bytes(static_cast<uint8_t*>(map), static_cast<uint8_t*>(map) + size);
        return uefi::success;
      });
}

void fake_firmware::set_variable(const std::u16string& name, const efi_guid& vendor,
                                 const variable& value) {
  variables[{name, bytes_of_object(vendor)}] = value;
}

void fake_firmware::set_table(const efi_guid& key, void* table) {
  // A guid has at most one entry: a new table replaces the old one, and null just removes it. The
  // old memory is not freed, and the stub may free it only after this call.
  std::erase_if(tables_, [&](const auto& entry) { return entry.VendorGuid == key; });
  if (table != nullptr) tables_.push_back({key, table});
  // Set anew each time, as the vector may have moved its entries.
  system_table.ConfigurationTable = tables_.data();
  system_table.NumberOfTableEntries = tables_.size();
  ++map_key_;
}

efi_handle fake_firmware::add_handle(const bytes& device_path) {
  // Handles are numbers from 1 up, so none is null; like events, they are never dereferenced.
  auto* const handle = at_address<efi_handle_object>(handles_.size() + 1);
  handles_[handle].device_path = device_path;
  return handle;
}

void fake_firmware::add_protocol(efi_handle handle, const efi_guid& protocol, void* interface) {
  handles_.at(handle).protocols[bytes_of_object(protocol)] = interface;
}

std::vector<efi_handle> fake_firmware::handles_with(const efi_guid& protocol) const {
  std::vector<efi_handle> found;
  for (const auto& [handle, entry] : handles_) {
    if (entry.protocols.contains(bytes_of_object(protocol))) found.push_back(handle);
  }
  return found;
}

std::string fake_firmware::console() const {
  std::string text;
  for (const auto& write : console_writes) {
    // Carriage returns and characters beyond ASCII are dropped, so "a\r\n" reads as "a\n".
    std::copy_if(write.begin(), write.end(), std::back_inserter(text),
                 [](char16_t unit) { return unit != u'\r' && unit < 0x80; });
  }
  return text;
}

size_t fake_firmware::count(const std::string& service) const {
  return std::count(calls.begin(), calls.end(), service);
}

// Looks the table up with the stub's own function. The result is the whole pool block, including
// any part the stub left unwritten, and is empty if there is no such table.
bytes fake_firmware::table(const efi_guid& key, efi_memory_type type) const {
  auto* const record = static_cast<uint8_t*>(find_table_by_guid(key));
  if (record == nullptr) return {};
  require(pool_.at(record).type == type, "each table has its type of memory");
  return {record, record + pool_.at(record).size};
}

bool fake_firmware::owns_pages(uint32_t address, uint32_t size) const {
  // A size that is not a whole number of pages counts up: 4097 bytes need two pages.
  for (uint32_t i = 0; i < uefi::pages_for(size); ++i) {
    if (!pages_.contains(address / uefi::page_size + i)) return false;
  }
  return true;
}

// What is left after taking out the tables is pool that the stub has not freed, so a test can find
// leaks by their contents.
std::vector<bytes> fake_firmware::pool_outside_tables() const {
  auto loose = pool_;
  for (const auto& table : tables_) loose.erase(table.VendorTable);
  std::vector<bytes> blocks;
  blocks.reserve(loose.size());
  for (const auto& [block, entry] : loose) {
    blocks.emplace_back(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + entry.size);
  }
  return blocks;
}
