#pragma once
// Numbers to text, for labels and readouts.

#include <string>

// Decimal digits, with a leading "-" for negative values; no padding, no
// grouping. ofToString(-1) is "-1".
std::string ofToString(int value);

// Fixed-point notation with exactly `precision` digits after the decimal
// point, rounded to nearest: ofToString(0.1f, 7) is "0.1000000".
// A negative precision counts as 0.
std::string ofToString(double value, int precision);

// Text to a number, for command lines: true and `out` set when the whole of
// `text` is a decimal integer (an optional sign, then digits) from `min` to
// `max`; otherwise false and `out` untouched. "9600x", "" and " 1" are
// refused rather than read as far as they go.
bool ofFromString(const std::string& text, int min, int max, int& out);
