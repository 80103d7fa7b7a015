// Files and commands. Whatever fails here throws.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;
using path = std::filesystem::path;

path project_file(const path& name);
path target_file(const path& name);

// A name that is not in use, in a folder that goes when the program ends.
path temporary_path();
path temporary_file(std::span<const uint8_t> contents);

bytes read_file(const path& file);
void write_file(const path& file, std::span<const uint8_t> contents);

struct command_result {
  int status;
  std::string output;  // of both streams
};

command_result try_command(const std::string& command);
std::string run_command(const std::string& command);
std::string quote(const std::string& word);

std::string hex(uint64_t value);
bytes bytes_of(std::string_view text);
bytes bytes_of_words(const std::vector<uint32_t>& words);
bytes operator+(bytes left, const bytes& right);

// The same for the same arguments: runs, repeats near and far, ARM calls and noise.
bytes sample_data(size_t size, uint32_t seed = 1);
bytes noise(size_t size, uint32_t seed = 1);

// `source` is what follows "/dts-v1/;".
bytes compile_tree(const std::string& source);

// Damages a property of the root.
bytes with_property_length(bytes tree, const char* name, int32_t length);
