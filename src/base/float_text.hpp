#pragma once
// Number texts that other programs and the pages read back exactly.

#include <string>

namespace zarvo {

// Shortest text that reads back to the same value, always with a decimal
// point or an exponent: "1.0", "0.5", "4000.0", "1e20", "1.5e-7";
// "NaN", "inf" and "-inf" for non-finite values.
std::string float_json_text(double value);
std::string float_json_text(float value);

// Shortest round-trip digits in plain decimal, never an exponent and no
// fraction for whole values: "150", "4.5", "-0.5", "NaN", "inf", "-inf".
std::string float_plain_text(float value);

}  // namespace zarvo
