#include "unpack/xz/arm_filter.h"

#include "support/bytes.h"

// Steps through the code one instruction at a time and rewrites, in place, the 24-bit operand of
// each `bl` from a target to a distance, both counted in words.
void undo_arm_filter(std::span<uint8_t> code, uint32_t start) {
  constexpr uint8_t bl_opcode = 0xeb;
  constexpr uint32_t pc_ahead = 8;

  // One to three bytes at the end are left as they are.
  uint8_t* const end = code.data() + round_down(code.size(), arm_instruction_size);
  for (uint8_t* instruction = code.data(); instruction != end;
       instruction += arm_instruction_size) {
    if (instruction[3] != bl_opcode) [[likely]] {
      continue;
    }
    const uint32_t pc = start + (instruction - code.data()) + pc_ahead;
    const uint32_t target = load_le16(instruction) | instruction[2] << 16;
    // At address 0 the pc is 8, or 2 words, so target 0x102 becomes distance 0x100. Only the low
    // 24 bits are stored, so wrapping does no harm.
    const uint32_t distance = target - pc / arm_instruction_size;
    instruction[0] = distance;
    instruction[1] = distance >> 8;
    instruction[2] = distance >> 16;
  }
}
