#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The shortest decimal text that reads back as the same value, in plain
// positional notation (never an exponent); an integral value has no fraction.
// "NaN", "inf" and "-inf" for the special values; negative zero is "-0".
std::string shortest_decimal(double v);
std::string shortest_decimal(float v);

// The value of a text that is exactly a plain decimal number: an optional sign,
// digits with an optional fraction (".5" and "12." count), an optional exponent.
// Nothing else is accepted: no white space, no hex, no "nan" or "inf". A number
// beyond the range of a double reads as NaN.
std::optional<double> decimal_number(std::string_view text);

}  // namespace kestrova
