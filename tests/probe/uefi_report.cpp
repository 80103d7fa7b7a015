// Reads every record by the offsets in docs/for-kernel-authors.md, and not through the stub's
// types: a kernel has only those to go by.
#include "tests/probe/uefi_report.h"

#include <libfdt.h>

#include "support/bytes.h"
#include "support/stack_guard.h"
#include "tests/probe/checksum.h"
#include "tests/probe/report.h"
#include "tests/rigs/published.h"

namespace {

// Callers pass unaligned addresses too, since the event log starts 9 bytes into its record.
uint32_t word_at(uint32_t address) { return load_le32(at_address(address)); }
uint32_t half_at(uint32_t address) { return load_le16(at_address(address)); }

void print_bytes(const char* name, uint32_t address, uint32_t size) {
  print("%s = ", name);
  for (const uint8_t byte : std::span(at_address(address), size)) print("%02x", byte);
  print("\n");
}

// The low 32 bits of a property of one or two cells.
uint32_t number_in(const void* tree, const char* node, const char* name) {
  int size = 0;
  const auto* cells =
      static_cast<const fdt32_t*>(fdt_getprop(tree, fdt_path_offset(tree, node), name, &size));
  // A property of 8 bytes gives cells[1], one of 4 bytes cells[0], and a missing one gives 0.
  return cells == nullptr ? 0 : fdt32_ld(&cells[size / sizeof(fdt32_t) - 1]);
}

void report_tree(const void* tree) {
  const auto* model = static_cast<const char*>(fdt_getprop(tree, 0, "model", nullptr));
  print("tree = %s, %u address cells, %d reservations\n", model != nullptr ? model : "no model",
        number_in(tree, "/", "#address-cells"), fdt_num_mem_rsv(tree));

  int property = 0;
  fdt_for_each_property_offset(property, tree, fdt_path_offset(tree, "/chosen")) {
    const char* name = nullptr;
    int size = 0;
    const void* value = fdt_getprop_by_offset(tree, property, &name, &size);
    print("/chosen/");
    if (strcmp(name, "bootargs") == 0 || strcmp(name, "stdout-path") == 0) {
      print("%s = %s\n", name, value);
    } else {
      print_bytes(name, address_of(value), size);
    }
  }
}

// Walks the UEFI memory map in place. A region is known by the address of its descriptor, and the
// step between descriptors comes from the tree, since UEFI lets firmware use descriptors longer
// than the fields defined for them.
class memory_map {
 public:
  // `end_` is computed from `start_`, so `start_` has to stay declared first. Without the
  // properties both are 0 and the loops don't run.
  explicit memory_map(const void* tree)
      : start_(number_in(tree, "/chosen", "osvar,uefi-mmap-start")),
        end_(start_ + number_in(tree, "/chosen", "osvar,uefi-mmap-size")),
        stride_(number_in(tree, "/chosen", "osvar,uefi-mmap-desc-size")) {}

  void report(uint32_t kernel_address) const {
    for (uint32_t region = start_; region < end_; region += stride_) {
      if (holds(region, physical_start, kernel_address)) {
        print("kernel's region = type %u, %#x, %u KiB\n", word_at(region),
              word_at(region + physical_start), size_of(region) / KiB);
      }
      if (is_runtime(region)) {
        print("runtime region = %#x at %#x\n", word_at(region + physical_start),
              word_at(region + virtual_start));
      }
    }
  }

  // Firmware that has been given a virtual map holds virtual addresses in its own tables.
  uint32_t to_physical(uint32_t address) const {
    for (uint32_t region = start_; region < end_; region += stride_) {
      if (is_runtime(region) && holds(region, virtual_start, address)) {
        // Keeps the offset into the region: with virtual start 0x80000000 and physical start
        // 0x40000000, 0x80000123 becomes 0x40000123. An address outside the runtime regions comes
        // back unchanged.
        return address - word_at(region + virtual_start) + word_at(region + physical_start);
      }
    }
    return address;
  }

 private:
  // Byte offsets in a descriptor. Its fields are 64 bits wide from offset 8 on, and the low halves
  // are read, except that `attribute_high` is the upper half of the attributes at 32.
  enum field : uint32_t { physical_start = 8, virtual_start = 16, pages = 24, attribute_high = 36 };

  // The runtime attribute is bit 63, hence bit 31 of the upper half.
  static bool is_runtime(uint32_t region) { return word_at(region + attribute_high) >> 31 != 0; }
  static uint32_t size_of(uint32_t region) { return word_at(region + pages) * 4 * KiB; }

  static bool holds(uint32_t region, field start, uint32_t address) {
    // An address below the start wraps round to a large number, so one unsigned comparison checks
    // both ends.
    return address - word_at(region + start) < size_of(region);
  }

  uint32_t start_, end_, stride_;
};

// Prints the SHA-256 digest and the data of a crypto-agile event if it is for PCR 9. Returns its
// end.
uint32_t report_event(const char* name, uint32_t event) {
  constexpr uint32_t sha1 = 0x04, sha256 = 0x0b, sha384 = 0x0c;

  uint32_t digest = 0;
  // PCR index, event type and count of digests take 12 bytes. A digest is a 2-byte algorithm
  // number and its hash, so with one SHA-256 digest `next` ends at event + 12 + 2 + 32 = event +
  // 46, on the size of the event's data.
  uint32_t next = event + 12;
  for (uint32_t left = word_at(event + 8); left != 0; --left) {
    const uint32_t kind = half_at(next);
    if (kind == sha256) digest = next + 2;
    // The sizes have to be right even for digests that aren't printed, as the next one is found by
    // them. An algorithm not named here counts as 64 bytes long.
    next += 2 + (kind == sha1 ? 20 : kind == sha256 ? 32 : kind == sha384 ? 48 : 64);
  }
  if (word_at(event) == 9) {
    print_bytes(name, digest, 32);
    // The data is itself tagged: an id at next + 4, a length at next + 8 and then text, printed as
    // a string.
    print("%s = type %u, id %#x, %s\n", name, word_at(event + 4), word_at(next + 4), next + 12);
  }
  // Skips the size word and the data it counts.
  return next + 4 + word_at(next);
}

void report_event_log(uint32_t record) {
  const uint32_t log = record + 9;
  const uint32_t end = log + word_at(record);
  print("event log = format %u, %u bytes of final events\n", *at_address(record + 8),
        word_at(record + 4));

  // The log opens with an event in the older format, with its data size at 28 and its data at 32,
  // so it is stepped over without `report_event`.
  uint32_t event = log + 32 + word_at(log + 28);
  while (event < end) event = report_event("logged in PCR 9", event);
  // Passing `end` means that a size in the log disagrees with the record's.
  print("event log's end = %s\n", event == end ? "exact" : "inside an event");
}

void report_final_events(uint32_t table) {
  // An 8-byte version and an 8-byte count come before the events, and the count's low word is
  // used.
  uint32_t event = table + 16;
  for (uint32_t left = word_at(table + 8); left != 0; --left) {
    event = report_event("final in PCR 9", event);
  }
}

// Picks the layout by the table's GUID. Tables with another GUID are passed over in silence.
void report_table(const efi_guid& key, uint32_t table) {
  if (key == osvar::processor_mode) {
    print("processor mode = entry %#x MMU %u, exit %#x MMU %u\n", word_at(table) & 0x1f,
          word_at(table + 4) & 1, word_at(table + 8) & 0x1f, word_at(table + 12) & 1);
  } else if (key == osvar::reservation_list) {
    print_bytes("reservation list", table, 16);
  } else if (key == osvar::memory_map) {
    print("memory map = %016x %08x %08x %08x\n", table + 24, word_at(table), word_at(table + 4),
          word_at(table + 8));
  } else if (key == osvar::initrd) {
    print("initrd = %u bytes, CRC %#x\n", word_at(table + 4),
          checksum({at_address(word_at(table)), word_at(table + 4)}));
  } else if (key == osvar::seed) {
    print_bytes("seed", table + 4, word_at(table));
  } else if (key == osvar::framebuffer) {
    print("framebuffer = %ux%u, depth %u, line %u\n", half_at(table + 18), half_at(table + 20),
          half_at(table + 22), half_at(table + 36));
  } else if (key == osvar::event_log) {
    report_event_log(table);
  } else if (key == uefi::tcg2_final_events) {
    report_final_events(table);
  }
}

// Of QEMU's `virt` without high memory.
void report_pci_bridges(const void* tree) {
  constexpr uint32_t configuration_space = 0x3f000000;
  // On a machine without this node the configuration space may not be there to read.
  if (fdt_path_offset(tree, "/pcie@10000000") < 0) return;

  for (uint32_t slot = 0; slot < 32; ++slot) {
    // Each slot of bus 0 has 32 KiB, for eight functions of 4 KiB; function 0 is read. Halfword 5
    // is the class at offset 0x0a, where 0x0604 is a PCI-to-PCI bridge, and halfword 2 is the
    // command register, whose bit 2 is bus mastering.
    const auto* registers = at_address<const volatile uint16_t>(configuration_space + (slot << 15));
    if (registers[5] == 0x0604) print("bridge's bus mastering = %u\n", registers[2] >> 2 & 1);
  }
}

}  // namespace

void report_uefi_start(const void* tree, uint32_t kernel_address) {
  locate_stack_guard();
  if (fdt_check_header(tree) != 0) return;
  const uint32_t system_table = number_in(tree, "/chosen", "osvar,uefi-system-table");
  // `number_in` gives 0 for a missing property, which is how a start without UEFI shows here.
  if (system_table == 0) return;

  report_tree(tree);
  const memory_map map(tree);
  map.report(kernel_address);

  // In the 32-bit system table the count of configuration tables is at 0x40 and their address at
  // 0x44. If a runtime region translates that address to another one, the firmware has been given
  // a virtual map.
  const uint32_t list = word_at(system_table + 0x44);
  print("firmware's addresses = %s\n", map.to_physical(list) != list ? "virtual" : "physical");
  for (uint32_t i = 0; i < word_at(system_table + 0x40); ++i) {
    // An entry is a 16-byte GUID and a 4-byte pointer.
    const uint32_t entry = map.to_physical(list) + 20 * i;
    report_table(*at_address<efi_guid>(entry), word_at(entry + 16));
  }
  report_pci_bridges(tree);
}
