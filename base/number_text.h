#pragma once
#include <string>

namespace kestrova {

// The shortest decimal text that reads back as the same value, in plain
// positional notation (never an exponent); an integral value has no fraction.
// "NaN", "inf" and "-inf" for the special values; negative zero is "-0".
std::string shortest_decimal(double v);
std::string shortest_decimal(float v);

}  // namespace kestrova
