#pragma once
// I2CGrid: the probe's drawing of an I2C bus scan, in the shape the usual
// Linux bus tools give it: a header line of the sixteen low digits, then
// eight rows 00: to 70:, one two-character cell per address, separated by
// one space: "--" where nothing answered, the address in lower-case hex
// where a device did, blanks for addresses outside the scanned range.
//
//          0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f
//     00:                         -- -- -- -- -- -- -- --
//     ...
//     40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- --
//     50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- --
//     ...
//     70: -- -- -- -- -- -- -- --
//
// Every line ends with a line break; a row keeps its blank cells (so every
// row is as wide as the header).

#include <string>
#include <vector>

// `found` in any order; addresses outside first..last are not drawn.
std::string formatI2CGrid(int first, int last, const std::vector<int>& found);
