#include "number_format.h"

#include "base/ascii.h"

namespace kestrova::spreadsheet {

NumberFormatKind builtin_format_kind(std::uint32_t id) {
  if (id == 46) return NumberFormatKind::Duration;  // [h]:mm:ss
  // 14-22 dates and times, 45 and 47 minutes and seconds; 27-36 and 50-58
  // are the East Asian date formats.
  if ((id >= 14 && id <= 22) || id == 45 || id == 47 || (id >= 27 && id <= 36) ||
      (id >= 50 && id <= 58)) {
    return NumberFormatKind::DateTime;
  }
  return NumberFormatKind::Plain;
}

namespace {

// "[h]", "[hh]", "[mm]", "[ss]"...: a count of elapsed hours, minutes or seconds.
bool is_elapsed(std::string_view inside) {
  if (inside.empty()) return false;
  const char first = ascii_lower(inside[0]);
  if (first != 'h' && first != 'm' && first != 's') return false;
  for (char c : inside) {
    if (ascii_lower(c) != first) return false;
  }
  return true;
}

}  // namespace

NumberFormatKind format_code_kind(std::string_view code) {
  bool date_time = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;
    switch (c) {
      case '"': {
        const auto close = code.find('"', i + 1);
        if (close == std::string_view::npos)
          return date_time ? NumberFormatKind::DateTime : NumberFormatKind::Plain;
        i = close;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is a literal, a padding width or a fill
        break;
      case '[': {
        const auto close = code.find(']', i + 1);
        if (close == std::string_view::npos)
          return date_time ? NumberFormatKind::DateTime : NumberFormatKind::Plain;
        if (is_elapsed(code.substr(i + 1, close - i - 1))) return NumberFormatKind::Duration;
        i = close;
        break;
      }
      case 'G':
      case 'g':
        // "General" holds no date or time token but its letters would look like one.
        if (equal_ignoring_ascii_case(code.substr(i, 7), "general")) i += 6;
        break;
      default:
        switch (ascii_lower(c)) {
          case 'y':
          case 'm':
          case 'd':
          case 'h':
          case 's':
            date_time = true;
            break;
          default:
            break;
        }
    }
  }
  return date_time ? NumberFormatKind::DateTime : NumberFormatKind::Plain;
}

namespace {

// Serials of the 1904 system count from 1904-01-01; the 1900 count is 1462 days
// ahead. A value below one day is a time of day in either system and stays.
constexpr double kDays1904 = 1462.0;

}  // namespace

Value number_value(double v, NumberFormatKind kind, bool date1904) {
  switch (kind) {
    case NumberFormatKind::DateTime:
      return DateTimeSerial{date1904 && v >= 1 ? v + kDays1904 : v, false};
    case NumberFormatKind::Duration:
      return DateTimeSerial{v, true};
    case NumberFormatKind::Plain:
      break;
  }
  return Float{v};
}

}  // namespace kestrova::spreadsheet
