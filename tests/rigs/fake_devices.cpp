/*
 * Plays the devices that the stub finds through the fake firmware. A device's constructor fills
 * the protocol's function pointers with lambdas that capture nothing and mostly reach their object
 * by casting the protocol pointer they are given, and then registers `this` on a handle. So a
 * firmware must exist before a device is made, and the device must neither move nor die while the
 * stub can still call it. What the stub did stays in the object for the test to read. The builders
 * of event logs stand apart and only make bytes.
 */
#include "tests/rigs/fake_devices.h"

namespace {

fake_firmware& firmware() { return fake_firmware::current(); }

efi_handle plug_in(const efi_guid& protocol, void* interface, const bytes& device_path = {}) {
  efi_handle handle = firmware().add_handle(device_path);
  firmware().add_protocol(handle, protocol, interface);
  return handle;
}

// Five bytes, as the length counts the four of the header: an odd total, so the node that follows
// starts at an odd address.
bytes disk_node() { return device_node(1, 1, {0}); }

// Made with `new` by OpenVolume and Open, and deleted by its own Close, so the opener owns it
// until then. GetInfo and Read need a file, not the root.
struct open_file : file_protocol {
  open_file(fake_volume& on, const fake_volume::file* opened);

  fake_volume& volume;
  const fake_volume::file* file;  // null: the root
  size_t position = 0;
};

open_file::open_file(fake_volume& on, const fake_volume::file* opened)
    : file_protocol{}, volume(on), file(opened) {
  ++firmware().open_objects;
  Close = releasing_service("Close", [](file_protocol* self) {
    delete static_cast<open_file*>(self);
    --firmware().open_objects;
  });
  Open =
      service("Open", [](file_protocol* self, file_protocol** result, auto* name, auto mode, auto) {
        require(mode == uefi::file_mode_read, "files are only read");
        fake_volume& own = static_cast<open_file*>(self)->volume;
        // Noted before the lookup, so the names of missing files are kept too.
        own.names_asked_for.emplace_back(name);
        // `[]` would add an empty file under an unknown name, hence the check first. The address
        // it gives holds while other files are added, since map nodes do not move.
        if (!own.files.contains(name)) return uefi::not_found;
        *result = new open_file(own, &own.files[name]);
        return uefi::success;
      });
  GetInfo = service("GetInfo", [](file_protocol* self, auto* kind, uintn* size, void* info) {
    if (*kind != uefi::file_info) return uefi::unsupported;
    const auto& [data, claimed_size] = *static_cast<open_file*>(self)->file;
    // With 10 bytes of data and a claim of 5000, the head says 5000 but reads still end after 10.
    const efi_file_info head{0, claimed_size.value_or(data.size()), {}};
    return deliver(bytes_of_object(head) + terminated(u"its own name"), size, info);
  });
  Read = service("Read", [](file_protocol* protocol, uintn* size, void* buffer) {
    // Each read goes on from `position`. A 7000-byte file read into a large buffer comes as 3000,
    // 3000 and 1000 bytes, then as success with size 0.
    auto& self = *static_cast<open_file*>(protocol);
    *size = std::min<size_t>({*size, 3000, self.file->data.size() - self.position});
    std::copy_n(self.file->data.data() + self.position, *size, static_cast<uint8_t*>(buffer));
    self.position += *size;
    return uefi::success;
  });
}

}  // namespace

fake_volume::fake_volume(place where, std::map<std::u16string, file> contents)
    : simple_file_system_protocol{}, files(std::move(contents)) {
  OpenVolume = service("OpenVolume", [](simple_file_system_protocol* self, file_protocol** root) {
    *root = new open_file(*static_cast<fake_volume*>(self), nullptr);
    return uefi::success;
  });
  if (where == of_the_image) {
    firmware().add_protocol(firmware().image.DeviceHandle, uefi::simple_file_system, this);
  } else {
    plug_in(uefi::simple_file_system, this, disk_node());
  }
}

fake_path_parser::fake_path_parser() : device_path_from_text_protocol{} {
  // The function gets only the text and no pointer to its object, so a static keeps it. The parser
  // made last answers.
  static fake_path_parser* self;
  self = this;
  ConvertTextToDevicePath = [](const char16_t* text) -> efi_device_path* {
    std::u16string_view name = text;
    // This function returns a pointer and no status, so it calls enter itself and turns a failure
    // into null.
    if (failed(firmware().enter("ConvertTextToDevicePath")) || name.empty()) return nullptr;
    bytes nodes;
    if (constexpr std::u16string_view disk = u"Disk()/"; name.starts_with(disk)) {
      name.remove_prefix(disk.size());
      nodes = disk_node();
    }
    nodes = nodes + self->node_instead_of_name.value_or(device_node(4, 4, terminated(name)));
    return reinterpret_cast<efi_device_path*>(
        firmware().hand_out(nodes + device_node(0x7f, 0xff, {})));
  };
  plug_in(uefi::device_path_from_text, this);
}

fake_initrd_loader::fake_initrd_loader(bytes contents)
    : load_file2_protocol{}, disk(std::move(contents)) {
  LoadFile = service("LoadFile", [](load_file2_protocol* self, const efi_device_path* rest,
                                    bool boot_policy, uintn* size, void* buffer) {
    // LocateDevicePath moves the path past the nodes it matched, which leaves just the closing
    // node for this call.
    require(bytes_of_object(*rest) == device_node(0x7f, 0xff, {}) && !boot_policy,
            "the loader is asked for the rest of the path");
    return deliver(static_cast<fake_initrd_loader*>(self)->disk, size, buffer);
  });
  plug_in(uefi::load_file2, this, device_node(4, 3, bytes_of_object(osvar::initrd)));
}

fake_rng::fake_rng() : rng_protocol{} {
  GetRNG = service("GetRNG", [](auto*, const efi_guid* algorithm, uintn size, uint8_t* seed) {
    if (algorithm != nullptr && *algorithm != uefi::raw_rng_algorithm) return uefi::unsupported;
    std::fill_n(seed, size, algorithm != nullptr ? 0xa1 : 0xa2);
    return uefi::success;
  });
  plug_in(uefi::rng, this);
}

fake_display::fake_display(std::vector<graphics_mode_information> all_modes, uint32_t current,
                           bool is_console)
    : graphics_output_protocol{}, modes(std::move(all_modes)) {
  // `state` points into `modes`, so the vector must not be resized later. A `current` outside the
  // list throws.
  state = {static_cast<uint32_t>(modes.size()), current, &modes.at(current), 0, 0x80000000};
  Mode = &state;
  QueryMode = service("QueryMode", [](auto* self, uint32_t number, uintn*, auto** result) {
    // The caller gets a pool copy and has to free it.
    const bytes mode = bytes_of_object(static_cast<fake_display*>(self)->modes.at(number));
    *result = reinterpret_cast<graphics_mode_information*>(firmware().hand_out(mode));
    return uefi::success;
  });
  SetMode = service("SetMode", [](graphics_output_protocol* protocol, uint32_t number) {
    auto& self = *static_cast<fake_display*>(protocol);
    self.state.Mode = number;
    self.state.Info = &self.modes.at(number);
    return uefi::success;
  });
  efi_handle handle = plug_in(uefi::graphics_output, this);
  if (is_console) firmware().add_protocol(handle, uefi::console_out_device, nullptr);
}

fake_measurer::fake_measurer(const efi_guid& protocol) : cc_measurement_protocol{} {
  GetEventLog = service("GetEventLog", [](auto* self, auto format, auto* start, auto* last, auto*) {
    const auto& kept = static_cast<fake_measurer*>(self)->logs;
    if (!kept.contains(format)) return uefi::invalid_parameter;
    *start = kept.at(format).start;
    *last = kept.at(format).last_entry;
    return uefi::success;
  });
  HashLogExtendEvent = service(
      "HashLogExtendEvent",
      [](auto* self, uint64_t flags, uint64_t address, uint64_t size, const efi_tcg2_event* event) {
        require(flags == 0, "data is measured byte for byte");
        // The event is copied by its own Size, which therefore has to count its header as well as
        // its data.
        const auto* record = reinterpret_cast<const uint8_t*>(event);
        static_cast<fake_measurer*>(self)->measured.emplace_back(
            bytes(at_address(address), at_address(address + size)),
            bytes(record, record + event->Size));
        return uefi::success;
      });
  MapPcrToMrIndex = service("MapPcrToMrIndex", [](auto*, uint32_t pcr, uint32_t* index) {
    *index = pcr + 100;
    return uefi::success;
  });
  plug_in(protocol, this);
}

// With 100 bytes before the last event and the log at 0x50000040, the last entry is at 0x500000a4.
// The log is not pool, so the stub cannot free it.
void fake_measurer::set_log(event_log_format format, const bytes& before_last, const bytes& last) {
  const uint32_t start = address_of(firmware().place(before_last + last));
  logs[format] = {start, start + before_last.size()};
}

// The five zero words are the 20-byte digest, so the data starts at offset 32.
bytes sha1_event(uint32_t type, const bytes& data) {
  return bytes_of_words({0, type, 0, 0, 0, 0, 0, static_cast<uint32_t>(data.size())}) + data;
}

// The last two words pair a digest size with an algorithm: 0x00140004 is 20 bytes for algorithm 4,
// and 0x0020000b is 32 bytes for algorithm 0x0b. They must agree with agile_event.
bytes agile_log_header() {
  return sha1_event(3, bytes_of("Spec ID Event03") + bytes(9) +
                           bytes_of_words({2, 0x00140004, 0x0020000b}) + bytes(1));
}

// The digests come in the opposite order to the header's list, so a reader has to go by their ids.
// The data starts at offset 72: 12 + 34 + 22 + 4.
bytes agile_event(uint32_t type, const bytes& data) {
  return bytes_of_words({9, type, 2}) + bytes{0x0b, 0} + noise(32) + bytes{0x04, 0} + noise(20) +
         bytes_of_words({static_cast<uint32_t>(data.size())}) + data;
}

fake_pci_device::fake_pci_device(uintn on_bus, uint16_t of_class, uint16_t initial_command)
    : pci_io_protocol{}, bus(on_bus), class_code(of_class), command(initial_command) {
  GetLocation = service("GetLocation", [](auto* self, uintn*, uintn* bus_number, uintn*, uintn*) {
    *bus_number = static_cast<fake_pci_device*>(self)->bus;
    return uefi::success;
  });
  Pci.Read = service(
      "Pci.Read", [](auto* protocol, auto width, uint32_t offset, uintn count, void* value) {
        require(width == uefi::pci_width_16 && count == 1, "one 16-bit register is read");
        const auto& self = *static_cast<fake_pci_device*>(protocol);
        require(offset == 0x04 || offset == 0x0a, "only the command and the class are read");
        *static_cast<uint16_t*>(value) = offset == 0x04 ? self.command : self.class_code;
        return uefi::success;
      });
  Pci.Write =
      service("Pci.Write", [](auto* self, auto width, uint32_t offset, uintn count, void* value) {
        require(width == uefi::pci_width_16 && count == 1, "one 16-bit register is written");
        require(offset == 0x04, "only the command is written");
        // Later reads of the command return this value, so a read-modify-write by the stub works
        // as on a real register.
        static_cast<fake_pci_device*>(self)->command = *static_cast<uint16_t*>(value);
        return uefi::success;
      });
  handle = plug_in(uefi::pci_io, this);
}
