/*
 * Packs a kernel with the project's packer, keeps the resulting image, and reads the symbols of
 * the ELF file beside it, so that tests can find places by name.
 */
#include "tests/rigs/packed_image.h"

#include <sstream>

#include "support/bytes.h"

packed_image::packed_image(const bytes& kernel_to_pack, const std::string& settings)
    : kernel(kernel_to_pack) {
  const path elf = temporary_path();
  // `settings` stands before the command, where the shell takes words such as UART=0x09000000 as
  // environment variables for that command alone.
  run_command(settings + " " + pack_command(temporary_file(kernel), file, elf));
  contents = read_file(file);

  std::istringstream list(run_command("arm-none-eabi-nm --defined-only " + quote(elf)));
  uint32_t offset = 0;
  // The value comes first, in hexadecimal without a prefix. A name that occurs twice keeps its
  // last value.
  for (std::string kind, name; list >> std::hex >> offset >> kind >> name;) symbols[name] = offset;
}

uint32_t packed_image::word_at(uint32_t offset) const { return load_le32(&contents.at(offset)); }

std::string pack_command(const path& kernel, const path& out, const path& elf) {
  return quote(project_file("image/pack")) + " " + quote(target_file("")) + " " + quote(kernel) +
         " " + quote(out) + " " + quote(elf);
}

bytes probe_kernel(size_t filler) {
  return bytes_of(run_command(quote(project_file("tests/probe/seal")) + " " +
                              quote(target_file("probe.bin")) + " " +
                              quote(temporary_file(sample_data(filler)))));
}
