/*
 * Gives the rigs their files, shell commands and test data. Temporary files are numbered names in
 * one folder, made on first use and removed at normal exit. Commands run through the shell with
 * their output sent to such a file, which is then read back; callers therefore pass each path
 * through `quote`. The generators draw from a seeded engine, so that a failing test can be
 * repeated.
 */
#include "tests/rigs/shell.h"

#include <libfdt.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

class temporary_folder {
 public:
  temporary_folder() : name_(std::filesystem::temp_directory_path() / "osvar.XXXXXX") {
    // mkdtemp replaces the X's within `name_` itself, so later paths use the folder's real name.
    if (mkdtemp(name_.data()) == nullptr) throw std::runtime_error("cannot make " + name_);
  }
  ~temporary_folder() { std::filesystem::remove_all(name_); }

  path next_name() { return path(name_) / std::to_string(++names_given_); }

 private:
  std::string name_;
  int names_given_ = 0;
};

}  // namespace

path project_file(const path& name) { return PROJECT_ROOT / name; }

path target_file(const path& name) { return project_file("build/target" / name); }

path temporary_path() {
  // A local static is made at the first call and destroyed at normal program exit, which deletes
  // the files.
  static temporary_folder folder;
  return folder.next_name();
}

path temporary_file(std::span<const uint8_t> contents) {
  path file = temporary_path();
  write_file(file, contents);
  return file;
}

bytes read_file(const path& file) {
  bytes contents(std::filesystem::file_size(file));
  std::ifstream stream(file, std::ios::binary);
  // Set after opening, this also throws at once if the opening failed. A read that comes up short
  // throws as well.
  stream.exceptions(std::ios::failbit);
  stream.read(reinterpret_cast<char*>(contents.data()), std::ssize(contents));
  return contents;
}

void write_file(const path& file, std::span<const uint8_t> contents) {
  std::ofstream stream(file, std::ios::binary);
  stream.exceptions(std::ios::failbit);
  stream.write(reinterpret_cast<const char*>(contents.data()), std::ssize(contents));
}

command_result try_command(const std::string& command) {
  const path log = temporary_path();
  // The parentheses make the redirection cover the whole command: in "a; b" it would otherwise
  // catch only the output of b.
  const int status = std::system(("(" + command + ") >" + quote(log) + " 2>&1").c_str());
  const bytes output = read_file(log);
  // A shell that was ended by a signal has no exit status and gives -1, which `run_command` treats
  // as a failure like any other.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {output.begin(), output.end()}};
}

std::string run_command(const std::string& command) {
  const auto [status, output] = try_command(command);
  if (status != 0) throw std::runtime_error(command + " gave " + hex(status) + ":\n" + output);
  return output;
}

std::string quote(const std::string& word) {
  std::string quoted = "'";
  // A single quote cannot be escaped within single quotes, so the word is closed, an escaped quote
  // added, and the word reopened: it's becomes 'it'\''s'.
  for (const char character : word) quoted += character == '\'' ? "'\\''" : std::string{character};
  return quoted + "'";
}

std::string hex(uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

bytes bytes_of_words(const std::vector<uint32_t>& words) {
  const auto* first = reinterpret_cast<const uint8_t*>(words.data());
  return {first, first + words.size() * sizeof(uint32_t)};
}

bytes operator+(bytes left, const bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

bytes sample_data(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  bytes data;
  while (data.size() < size) {
    data.push_back(random());
    if (random() % 4 == 0) data.push_back(0xeb);
    // Choosing the power of two first, from 1 to 2^21, makes short distances as frequent as far
    // ones. The cap at the present size keeps the source within the data.
    const size_t reach = std::min<size_t>(data.size(), 1U << random() % 22);
    const size_t distance = 1 + random() % reach;
    // Copies 0 to 511 bytes one at a time, so a source may overlap what is being written: distance
    // 1 gives a run of one byte, distance 4 a repeated word.
    for (size_t length = random() % (1U << random() % 10); length != 0; --length) {
      data.push_back(data[data.size() - distance]);
    }
  }
  // The last round can overshoot `size`.
  data.resize(size);
  return data;
}

bytes noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  bytes data(size);
  for (uint8_t& byte : data) byte = random();
  return data;
}

bytes compile_tree(const std::string& source) {
  const path tree = temporary_path();
  // With --force the compiler writes a tree even where its checks object, so tests can have faulty
  // ones.
  run_command("dtc --quiet --force -I dts -O dtb -o " + quote(tree) + " " +
              quote(temporary_file(bytes_of("/dts-v1/;" + source))));
  return read_file(tree);
}

bytes with_property_length(bytes tree, const char* name, int32_t length) {
  // Only the length field changes, in the tree's big-endian order; the data and the total size
  // stay, so the field can contradict them. The root must have the property.
  fdt_get_property_w(tree.data(), 0, name, nullptr)->len = cpu_to_fdt32(length);
  return tree;
}
