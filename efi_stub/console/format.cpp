#include "efi_stub/console/format.h"

#include <string.h>

#include <algorithm>
#include <span>

#include "efi_stub/console/unicode.h"
#include "support/bytes.h"

namespace {

// Widths, precisions and the length of the text saturate here.
constexpr uint32_t greatest_count = INT32_MAX;

constexpr uint32_t less_by(uint32_t value, uint32_t amount) {
  return value > amount ? value - amount : 0;
}

// Stores what fits and counts everything.
class bounded_output {
 public:
  explicit bounded_output(std::span<char> buffer) : buffer_(buffer) {}

  void repeat(char byte, uint32_t times) {
    const uint32_t fitting = std::min(times, less_by(buffer_.size(), count_));
    if (fitting != 0) memset(&buffer_[count_], byte, fitting);
    count_ = std::min(count_ + times, greatest_count);
  }

  void put(char byte) { repeat(byte, 1); }

  void put(std::span<const char> bytes) {
    for (const char byte : bytes) put(byte);
  }

  // A character that does not fit whole ends the stored text.
  void put_utf8(char32_t character) {
    const uint32_t size = utf8_size(character);
    if (size == 1) return put(static_cast<char>(character));
    if (count_ + size >= buffer_.size()) return repeat('\0', size);

    uint32_t shift = (size - 1) * continuation_bits;
    const uint32_t length_mark = 0xff00 >> size;
    put(static_cast<char>(length_mark | character >> shift));
    while (shift != 0) {
      shift -= continuation_bits;
      put(static_cast<char>(continuation_mark | (character >> shift & continuation_mask)));
    }
  }

  int32_t finish() {
    if (!buffer_.empty()) buffer_[std::min<size_t>(count_, buffer_.size() - 1)] = '\0';
    return static_cast<int32_t>(count_);
  }

 private:
  std::span<char> buffer_;
  uint32_t count_ = 0;
};

// Reading a conversion.

enum class modifier { none, hh, h, l, ll };

struct conversion {
  bool left_justified = false;
  bool zero_filled = false;
  bool shows_plus = false;
  bool shows_space = false;
  bool alternate = false;
  uint32_t width = 0;
  int32_t precision = -1;  // negative: none
  modifier length = modifier::none;
  char kind = '\0';

  uint32_t precision_or(uint32_t fallback) const { return precision < 0 ? fallback : precision; }
};

bool skip(const char*& cursor, char wanted) {
  if (*cursor != wanted) return false;
  ++cursor;
  return true;
}

void read_flags(const char*& cursor, conversion& field) {
  for (;; ++cursor) {
    switch (*cursor) {
      case '-': field.left_justified = true; break;
      case '0': field.zero_filled = true; break;
      case '+': field.shows_plus = true; break;
      case ' ': field.shows_space = true; break;
      case '#': field.alternate = true; break;
      default: return;
    }
  }
}

int32_t read_field_number(const char*& cursor, va_list& arguments) {
  if (skip(cursor, '*')) return std::max(va_arg(arguments, int32_t), -INT32_MAX);

  uint32_t value = 0;
  for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
    value = std::min<uint64_t>(uint64_t{value} * 10 + (*cursor - '0'), greatest_count);
  }
  return static_cast<int32_t>(value);
}

modifier read_modifier(const char*& cursor) {
  if (skip(cursor, 'h')) return skip(cursor, 'h') ? modifier::hh : modifier::h;
  if (skip(cursor, 'l')) return skip(cursor, 'l') ? modifier::ll : modifier::l;
  return modifier::none;
}

conversion read_conversion(const char*& cursor, va_list& arguments) {
  conversion field;
  read_flags(cursor, field);
  const int32_t width = read_field_number(cursor, arguments);
  field.width = width < 0 ? -width : width;
  field.left_justified |= width < 0;
  if (skip(cursor, '.')) field.precision = read_field_number(cursor, arguments);
  field.zero_filled &= !field.left_justified && field.precision < 0;
  field.length = read_modifier(cursor);
  field.kind = *cursor++;
  return field;
}

// Digits. Each routine writes backwards from `end`; none divides.

constexpr uint32_t group_digits = 4;
constexpr uint32_t group_base = 10'000;

void write_digit_group(char* end, uint32_t value) {
  for (uint32_t i = 0; i < group_digits; ++i) {
    const uint32_t tens = value * 3277 >> 15;  // value / 10, exact below 10,000
    *--end = static_cast<char>('0' + (value - 10 * tens));
    value = tens;
  }
}

uint32_t split_digit_group(char* end, uint32_t value) {
  // value / 10,000, exact below 1,128,869,999
  const auto carry = static_cast<uint32_t>(uint64_t{value} * 0x346dc5d7 >> 43);
  write_digit_group(end, value - carry * group_base);
  return carry;
}

// Long multiplication: each 16 bits of the value by their weight in base 10,000.
char* write_decimal(char* const end, uint64_t value) {
  static constexpr uint16_t weights[4][4] = {
      // 2^0, 2^16, 2^32 and 2^48, the lowest group first
      {1, 0, 0, 0},
      {5536, 6, 0, 0},
      {7296, 9496, 42, 0},
      {656, 7671, 4749, 281},
  };
  char* first = end;
  uint32_t sum = 0;
  for (size_t group = 0; group < std::size(weights[0]); ++group, first -= group_digits) {
    uint64_t rest = value;
    for (const auto& weight : weights) {
      sum += static_cast<uint16_t>(rest) * uint32_t{weight[group]};
      rest >>= 16;
    }
    sum = split_digit_group(first, sum);
  }
  write_digit_group(first, sum);
  first -= group_digits;

  while (first != end && *first == '0') ++first;
  return first;
}

template <int Bits>
char* write_bit_groups(char* end, uint64_t value, bool lower_case) {
  constexpr char lower_case_bit = 0x20;  // the decimal digits have it anyway
  for (; value != 0; value >>= Bits) {
    const char digit = "0123456789ABCDEF"[value % (1U << Bits)];
    *--end = lower_case ? static_cast<char>(digit | lower_case_bit) : digit;
  }
  return end;
}

// The value 0 has no digits.
char* write_digits(char* end, uint64_t value, char kind) {
  if (kind == 'o') return write_bit_groups<3>(end, value, false);
  if (kind == 'x' || kind == 'X' || kind == 'p') {
    return write_bit_groups<4>(end, value, kind != 'X');
  }
  return write_decimal(end, value);
}

// Fields.

template <typename Writer>
void write_field(bounded_output& out, const conversion& field, uint32_t length, Writer write) {
  const uint32_t fill = less_by(field.width, length);
  if (!field.left_justified) out.repeat(' ', fill);
  write();
  if (field.left_justified) out.repeat(' ', fill);
}

void write_number(bounded_output& out, const conversion& field, const char* sign, uint64_t value) {
  constexpr size_t most_digits = 22;  // 64 bits in octal
  constexpr uint32_t pointer_digits = 8;

  char buffer[most_digits];
  const std::span<const char> digits(write_digits(std::end(buffer), value, field.kind),
                                     std::end(buffer));
  uint32_t zeros =
      less_by(field.precision_or(field.kind == 'p' ? pointer_digits : 1), digits.size());

  const char* prefix = sign;
  if (field.alternate && field.kind == 'o' && zeros == 0) zeros = 1;
  if (field.alternate && zeros + digits.size() != 0) {
    if (field.kind == 'x' || field.kind == 'p') prefix = "0x";
    if (field.kind == 'X') prefix = "0X";
  }

  const uint32_t length = strlen(prefix) + digits.size();
  if (field.zero_filled) zeros = std::max(zeros, less_by(field.width, length));
  write_field(out, field, length + zeros, [&] {
    out.put({prefix, strlen(prefix)});
    out.repeat('0', zeros);
    out.put(digits);
  });
}

uint64_t take_unsigned(modifier length, va_list& arguments) {
  if (length == modifier::ll) return va_arg(arguments, uint64_t);
  const uint32_t value = va_arg(arguments, uint32_t);
  if (length == modifier::hh) return static_cast<uint8_t>(value);
  return length == modifier::h ? static_cast<uint16_t>(value) : value;
}

int64_t take_signed(modifier length, va_list& arguments) {
  const uint64_t value = take_unsigned(length, arguments);
  switch (length) {
    case modifier::hh: return static_cast<int8_t>(value);
    case modifier::h: return static_cast<int16_t>(value);
    case modifier::ll: return static_cast<int64_t>(value);
    default: return static_cast<int32_t>(value);
  }
}

void write_signed(bounded_output& out, const conversion& field, int64_t value) {
  if (value < 0) return write_number(out, field, "-", -static_cast<uint64_t>(value));
  write_number(out, field, field.shows_plus ? "+" : field.shows_space ? " " : "", value);
}

void write_bytes(bounded_output& out, const conversion& field, std::span<const char> bytes) {
  write_field(out, field, bytes.size(), [&] { out.put(bytes); });
}

// Writes the characters that fit whole into `limit` bytes, and returns their size. Reads no unit
// that could not fit, so a text that is cut by the limit needs no terminator.
uint32_t convert_utf16(bounded_output& out, const char16_t* text, uint32_t limit) {
  uint32_t room = limit;
  while (room != 0 && *text != 0) {
    if (room < (is_high_surrogate(*text) ? longest_utf8 : utf8_size(*text))) break;
    const char32_t character = read_utf16(text);
    out.put_utf8(character);
    room -= utf8_size(character);
  }
  return limit - room;
}

void write_utf16(bounded_output& out, const conversion& field, const char16_t* text,
                 uint32_t limit) {
  bounded_output nowhere({});
  write_field(out, field, convert_utf16(nowhere, text, limit),
              [&] { convert_utf16(out, text, limit); });
}

void write_character(bounded_output& out, const conversion& field, uint32_t value) {
  const char16_t wide[] = {static_cast<char16_t>(value), 0};
  const char narrow[] = {static_cast<char>(value)};
  if (field.length == modifier::l) return write_utf16(out, field, wide, greatest_count);
  write_bytes(out, field, narrow);
}

void write_string(bounded_output& out, const conversion& field, const void* text) {
  const uint32_t limit = field.precision_or(greatest_count);
  if (text == nullptr) {
    text = limit < strlen("(null)") ? "" : "(null)";
  } else if (field.length == modifier::l) {
    return write_utf16(out, field, static_cast<const char16_t*>(text), limit);
  }
  const auto* bytes = static_cast<const char*>(text);
  write_bytes(out, field, {bytes, strnlen(bytes, limit)});
}

bool write_conversion(bounded_output& out, const conversion& field, va_list& arguments) {
  switch (field.kind) {
    case 'd':
    case 'i': write_signed(out, field, take_signed(field.length, arguments)); return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X': write_number(out, field, "", take_unsigned(field.length, arguments)); return true;
    case 'p': write_number(out, field, "", address_of(va_arg(arguments, void*))); return true;
    case 'c': write_character(out, field, va_arg(arguments, uint32_t)); return true;
    case 's': write_string(out, field, va_arg(arguments, void*)); return true;
    default: return false;
  }
}

}  // namespace

int32_t format_to_buffer(char* buffer, uint32_t size, const char* format, va_list arguments) {
  bounded_output out({buffer, size});
  va_list rest;
  va_copy(rest, arguments);
  while (*format != '\0') {
    if (!skip(format, '%') || *format == '%') {
      out.put(*format++);
    } else if (!write_conversion(out, read_conversion(format, rest), rest)) {
      break;
    }
  }
  va_end(rest);
  return out.finish();
}

int32_t format_string(char* buffer, uint32_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = format_to_buffer(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
