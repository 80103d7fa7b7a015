#include "unpack/character_output.h"

#include "support/bytes.h"

extern const uint32_t uart_address;  // 0: none

namespace {

// The boot loader or the firmware has set the line up.
struct pl011 {
  static constexpr uint32_t transmit_queue_full = 1U << 5;

  uint32_t data;
  uint32_t unused[5];
  uint32_t flags;
};
static_assert(offsetof(pl011, flags) == 0x18);

void write_character(char character) {
  if (uart_address == 0) return;

  auto& uart = *at_address<volatile pl011>(uart_address);
  while ((uart.flags & pl011::transmit_queue_full) != 0) continue;
  uart.data = static_cast<uint8_t>(character);
}

}  // namespace

void write_text(const char* text) {
  while (*text != '\0') write_character(*text++);
}
