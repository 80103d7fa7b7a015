/*
 * Runs the pack command as a user would and checks the image, its messages and its exit status.
 * The first tests cover odd paths and the size limit, and the refusals check that a failed run
 * leaves the folder as it was. The last test links extra assembly into a copy of the build's
 * libraries, to show that pack notices code that the start-up cannot cope with.
 */
#include <gmock/gmock.h>

#include "support/bytes.h"
#include "tests/rigs/packed_image.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// This comes to 33554432 - 20480 = 33533952 bytes, the number that the refusal of a kernel one
// byte larger must quote.
constexpr size_t largest_kernel = 32 * MiB - 20 * KiB;

// The folder's name has a space, a quote and a dollar sign, the file names start with a dash, and
// XZ_OPT asks for small blocks; none of these may change a byte of the image.
TEST(pack, gives_the_same_bytes_wherever_the_files_are) {
  const packed_image image(sample_data(5000));
  const path folder = temporary_path().string() + " it's $odd";
  fs::create_directory(folder);
  write_file(folder / "-kernel", image.kernel);

  const std::string sizes = run_command("cd " + quote(folder) + " && XZ_OPT=--block-size=1000 " +
                                        pack_command("-kernel", "-out", temporary_path()));
  EXPECT_TRUE(read_file(folder / "-out") == image.contents);
  EXPECT_THAT(sizes, HasSubstr(" 5000 bytes"));
  EXPECT_THAT(sizes, HasSubstr(std::to_string(image.contents.size()) + " bytes"));
}

TEST(pack, takes_the_largest_kernel_that_fits) {
  const packed_image image{bytes(largest_kernel)};
  EXPECT_EQ(image.word_at(image.offset_of("payload_size_word")), largest_kernel);
}

TEST(pack, refuses_in_one_line_and_leaves_the_earlier_image_alone) {
  const path folder = temporary_path();
  const path out = folder / "out";
  fs::create_directory(folder);
  write_file(out, bytes_of("earlier"));

  const path kernel = temporary_file(bytes(4));
  // Settings, kernel, output and the expected complaint. The numbers include values just outside
  // 32 bits, such as 4294967296, which is 2 to the power 32.
  const std::tuple<const char*, path, path, const char*> cases[] = {
      {"", "", out, "name the kernel"},
      {"", temporary_path(), out, "does not exist"},
      {"", folder, out, "not a readable file"},
      {"", temporary_file({}), out, "is empty"},
      {"", temporary_file(bytes(largest_kernel + 1)), out, "has room for 33533952"},
      {"", out, out, "would overwrite the kernel"},
      {"", kernel, folder, "not a regular file"},
      {"", kernel, folder / "missing/out", "cannot write"},
      {"UART=hello", kernel, out, "UART must be"},
      {"UART=0x9000002", kernel, out, "UART must be"},
      {"UART=0x109000000", kernel, out, "UART must be"},
      {"SIZE_TABLE_BYTES=4294967296", kernel, out, "SIZE_TABLE_BYTES must be"},
      {"SIZE_TABLE_BYTES=-1", kernel, out, "SIZE_TABLE_BYTES must be"},
  };
  for (const auto& [settings, from, to, complaint] : cases) {
    const auto [status, output] =
        try_command(std::string(settings) + " " + pack_command(from, to, folder / "elf"));
    EXPECT_NE(status, 0);
    EXPECT_THAT(output, HasSubstr(complaint));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(read_file(out), bytes_of("earlier"));
    // One entry means that neither the ELF file nor a temporary file has been left beside `out`.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
  }
}

// Packs with one more piece of code in the image.
command_result pack_with(const std::string& assembly) {
  const path code = temporary_path();
  fs::create_directory(code);
  for (const char* name : {"image.ld", "libanywhere.a", "libunpack.a", "libfdt.a"}) {
    fs::copy(target_file(name), code);
  }
  // The newline matters for `pack_with("")`: extra.s is also packed as the kernel, and an empty
  // kernel is refused.
  write_file(code / "extra.s", bytes_of(assembly + "\n"));
  return try_command("cd " + quote(code) +
                     " && arm-none-eabi-as extra.s -o extra.o && arm-none-eabi-ar r libanywhere.a "
                     "extra.o && " +
                     quote(project_file("image/pack")) + " . extra.s out elf");
}

TEST(pack, fails_when_the_code_breaks_what_the_start_up_relies_on) {
  const std::pair<const char*, const char*> cases[] = {
      {".section .rodata, \"aR\"; .word payload_start", "holds the absolute address"},
      {".section .text.x, \"axR\"; .word payload_end(GOT)", "before the address table is raised"},
      {".section .bss.x, \"awR\"; .space 4", "cannot have zeroed data"},
      {".section .caches.clean, \"axR\"; .space 0x200", "a relocation would overwrite"},
  };
  // Without extra code the same steps must succeed, or the failures below would prove nothing
  // about the assembly.
  EXPECT_EQ(pack_with("").status, 0);
  for (const auto& [assembly, complaint] : cases) {
    const auto [status, output] = pack_with(assembly);
    EXPECT_NE(status, 0);
    EXPECT_THAT(output, HasSubstr(complaint));
  }
}

}  // namespace
