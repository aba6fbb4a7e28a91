#pragma once
// Numbers as text: the shortest decimal text of a float, and the plain ASCII
// number parsing the readers share for values written in files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The shortest decimal text that reads back as the same value, in plain
// positional notation (never an exponent); an integral value has no fraction.
// "NaN", "inf" and "-inf" for the special values; negative zero is "-0".
std::string shortest_decimal(double v);
std::string shortest_decimal(float v);

// A number as spreadsheet cells show it: its integer digits when it is integral
// and below 10^15 in magnitude (negative zero as "0"), otherwise the shortest
// decimal.
std::string number_text(double v);

// Decimal digits only (no sign, no space) as an unsigned 64-bit number; none
// when empty, when another character appears, or when the value overflows.
std::optional<std::uint64_t> parse_decimal_digits(std::string_view text);

// The value of a text that is exactly a plain decimal number: an optional sign,
// digits with an optional fraction (".5" and "12." count), an optional exponent.
// Nothing else is accepted: no white space, no hex, no "nan" or "inf". A number
// beyond the range of a double reads as NaN.
std::optional<double> decimal_number(std::string_view text);

}  // namespace kestrova
