/*
 * Builds the bus grid as one string, a header and then one row per sixteen addresses, and leaves
 * the printing to the caller.
 */
#include "I2CGrid.h"

#include <algorithm>
#include <cstdio>

std::string formatI2CGrid(int first, int last, const std::vector<int>& found) {
    std::string out = "   ";
    for (int column = 0; column < 16; ++column) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "  %x", column);
        out += cell;
    }
    out += "\n";
    for (int row = 0; row < 0x80; row += 16) {
        char label[8];
        std::snprintf(label, sizeof label, "%02x:", row);
        out += label;
        for (int address = row; address < row + 16; ++address) {
            char cell[8];
            // The range test comes first, so with first 8 address 7 stays blank even if found
            // holds it. Each branch writes three characters, the width of a header cell.
            if (address < first || address > last)
                std::snprintf(cell, sizeof cell, "   ");
            else if (std::find(found.begin(), found.end(), address) != found.end())
                std::snprintf(cell, sizeof cell, " %02x", address);
            else
                std::snprintf(cell, sizeof cell, " --");
            out += cell;
        }
        out += "\n";
    }
    return out;
}
