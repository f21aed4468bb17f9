#pragma once
// helpToMan: a program's --help text as a manual page (man(7) macros), so the
// page says exactly what the program says of itself and cannot drift from it.
//
// The help text is read as sections. A section starts at a heading line at
// the left margin:
//   - a line of capitals ("NAME", "EXIT STATUS"): the heading of a text laid
//     out like a manual page, its body indented below it;
//   - one or two words and a colon ("Options:", "Exit status: 0 when ..."):
//     the heading in capitals, whatever follows the colon starts the body;
//   - "Usage: ...": the SYNOPSIS, its text the body up to the first blank
//     line.
// Text before the first heading, or after the usage, is the DESCRIPTION. A
// NAME section in the help is the page's NAME; otherwise the page gets one
// from the program's name and the summary given. Each body loses the indent
// its lines share.
//
// A page can say more than the help: the added sections (ManPage::sections,
// from a file beside the program's sources) are a text in the same form,
// usually headings in capitals with their bodies indented. An added section
// whose title the help also has extends the help's one (its body follows the
// help's, after a blank line). Any other goes where manual pages keep it, in
// this order: NAME, SYNOPSIS, DESCRIPTION, OPTIONS, sections of the
// program's own ("KEYS AND MOUSE", "SCRIPT FORMAT"), EXIT STATUS,
// ENVIRONMENT, FILES, NOTES, BUGS, EXAMPLES, SEE ALSO: right after the last
// section that comes no later in that order. The help's sections keep their
// order, and so do the added ones among themselves.
//
// Bodies are made of paragraphs (runs of non-blank lines). A paragraph of
// plain prose (every line at the same indent, no run of two spaces inside a
// line, not starting with a dash) is filled, so it flows to the reader's
// width; any other (option tables, examples, aligned lists) keeps its lines
// and spacing exactly. In EXAMPLES, a paragraph at the margin that ends no
// sentence is a list of examples, one per line: each line is a paragraph
// of its own, kept as written. Everything is escaped for troff: backslashes, dashes
// (so options copy as typed) and lines that would start with a control
// character.

#include <string>

struct ManPage {
    std::string name;     // the program, e.g. "firmata-monitor"
    std::string summary;  // for NAME when the help has none
    std::string version;  // the package version, for the page's footer
    std::string sections; // added sections (see above); may be empty
};

std::string helpToMan(const std::string& help, const ManPage& page);
