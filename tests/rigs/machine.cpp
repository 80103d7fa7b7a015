/*
 * Builds arguments for QEMU, runs it, and turns the probe's "name = value" lines into a report
 * that callers query by name.
 */
#include "tests/rigs/machine.h"

#include <sstream>

std::string probe_report::operator[](const std::string& name) const {
  std::string joined;
  // Equal names keep the order in which they were printed.
  for (auto [entry, end] = values.equal_range(name); entry != end; ++entry) {
    joined += (joined.empty() ? "" : "; ") + entry->second;
  }
  return joined;
}

probe_report run_machine(const std::string& arguments) {
  probe_report report;
  report.console = run_command(quote(project_file("tests/rigs/qemu")) + " " + arguments);
  std::erase(report.console, '\r');

  // Whatever precedes the probe's first line is skipped. Without that line no value is stored, so
  // the check for "intact" below throws with the whole console.
  const size_t start = report.console.find("probe address = ");
  std::istringstream lines(start == std::string::npos ? "" : report.console.substr(start));
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    report.values.emplace(line.substr(0, equals), line.substr(equals + 3));
  }
  if (!report["own bytes"].ends_with("intact")) throw std::runtime_error(report.console);
  return report;
}

std::string load_at(uint32_t address, const path& file) {
  return " -device loader,force-raw=on,addr=" + hex(address) + ",file=" + quote(file);
}

std::string jump_from(uint32_t address, uint32_t entry, uint32_t r0, uint32_t r1, uint32_t r2) {
  // The first instruction reads pc as its own address plus 8, so r3 becomes `address` + 12, where
  // the value for r0 lies. The second leaves r3 at `address` + 24, on `entry`.
  const bytes loader = bytes_of_words({0xe28f3004,  // add r3, pc, #4
                                       0xe8b30007,  // ldm r3!, {r0-r2}
                                       0xe593f000,  // ldr pc, [r3]
                                       r0, r1, r2, entry});
  return load_at(address, temporary_file(loader)) + ",cpu-num=0";
}
