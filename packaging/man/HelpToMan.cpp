#include "HelpToMan.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <sstream>
#include <vector>

namespace {

struct Section {
    std::string title;
    std::vector<std::string> body;
};

std::size_t indentOf(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

bool isBlank(const std::string& line) { return indentOf(line) == line.size(); }

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "NAME", "EXIT STATUS": capitals and spaces only, at the margin.
bool isCapitalsHeading(const std::string& line) {
    if (line.empty() || line[0] == ' ') return false;
    int letters = 0;
    for (char c : line) {
        if (c >= 'A' && c <= 'Z') ++letters;
        else if (c != ' ') return false;
    }
    return letters >= 2;
}

// "Options:", "Exit status: 0 when ...": one or two words (a capital, then
// small letters) and a colon at the margin; sets title and the text after
// the colon.
bool isColonHeading(const std::string& line, std::string& title, std::string& rest) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon < 2 || line[0] < 'A' || line[0] > 'Z') return false;
    int words = 1;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = line[i];
        if (c == ' ' && line[i - 1] != ' ' && i + 1 < colon) ++words;
        else if (c < 'a' || c > 'z') return false;
    }
    if (words > 2 || (colon + 1 < line.size() && line[colon + 1] != ' ')) return false;
    title = upper(line.substr(0, colon));
    rest = line.substr(colon + 1);
    rest.erase(0, rest.find_first_not_of(' '));
    return true;
}

// One line of text for troff: backslashes and dashes escaped, a control
// character at the start of the line made plain.
std::string escape(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<Section> readSections(const std::vector<std::string>& lines) {
    std::vector<Section> sections;
    bool inSynopsis = false;
    auto open = [&](const std::string& title) {
        sections.push_back({title, {}});
        inSynopsis = false;
    };
    for (const std::string& line : lines) {
        std::string title, rest;
        if (line.rfind("Usage:", 0) == 0) {
            open("SYNOPSIS");
            std::string usage = line.substr(6);
            usage.erase(0, usage.find_first_not_of(' '));
            sections.back().body.push_back(usage);
            inSynopsis = true;
        } else if (isCapitalsHeading(line)) {
            open(line);
        } else if (isColonHeading(line, title, rest)) {
            open(title);
            if (!rest.empty()) sections.back().body.push_back(rest);
        } else if (isBlank(line) && inSynopsis) {
            open("DESCRIPTION");
        } else {
            if (sections.empty()) open("DESCRIPTION");
            sections.back().body.push_back(line);
        }
    }
    // Each body loses its shared indent and its blank ends.
    for (Section& s : sections) {
        std::size_t shared = std::string::npos;
        for (const std::string& l : s.body)
            if (!isBlank(l)) shared = std::min(shared, indentOf(l));
        for (std::string& l : s.body) l = isBlank(l) ? std::string() : l.substr(shared);
        while (!s.body.empty() && s.body.back().empty()) s.body.pop_back();
        while (!s.body.empty() && s.body.front().empty()) s.body.erase(s.body.begin());
    }
    return sections;
}

// Plain prose: every line at the margin, no aligned columns, not an option.
bool isProse(const std::vector<std::string>& paragraph) {
    if (paragraph.front()[0] == '-') return false;
    for (const std::string& l : paragraph)
        if (indentOf(l) != 0 || l.find("  ") != std::string::npos) return false;
    return true;
}

// The last line of a paragraph ends a sentence (or leads into what follows).
bool endsSentence(const std::vector<std::string>& paragraph) {
    const char last = paragraph.back().back();
    return last == '.' || last == ':' || last == '?' || last == '!' || last == ')';
}

void writeBody(std::ostream& out, const std::vector<std::string>& body, bool examples) {
    std::vector<std::string> paragraph;
    auto flush = [&]() {
        if (paragraph.empty()) return;
        // Examples at the margin, one per line, are one paragraph each: a
        // reader tells them apart, and none flows into the next.
        if (examples && isProse(paragraph) && !endsSentence(paragraph)) {
            for (const std::string& l : paragraph) out << ".PP\n.nf\n" << escape(l) << "\n.fi\n";
            paragraph.clear();
            return;
        }
        out << ".PP\n";
        const bool prose = isProse(paragraph);
        if (!prose) out << ".nf\n";
        for (const std::string& l : paragraph) out << escape(l) << '\n';
        if (!prose) out << ".fi\n";
        paragraph.clear();
    };
    for (const std::string& l : body) {
        if (l.empty()) flush();
        else paragraph.push_back(l);
    }
    flush();
}

// Where a section stands on a page, in the usual order of manual pages:
// NAME, SYNOPSIS, DESCRIPTION, OPTIONS, then sections of the program's own
// (any title not listed here), EXIT STATUS, ENVIRONMENT, FILES, NOTES,
// BUGS, EXAMPLES, SEE ALSO.
int rankOf(const std::string& title) {
    static const char* const before[] = {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"};
    static const char* const after[] = {"EXIT STATUS", "ENVIRONMENT", "FILES", "NOTES",
                                        "BUGS", "EXAMPLE", "EXAMPLES", "SEE ALSO"};
    int rank = 0;
    for (const char* t : before) {
        if (title == t) return rank;
        ++rank;
    }
    const int own = rank++;
    for (const char* t : after) {
        if (title == t) return rank;
        ++rank;
    }
    return own;
}

// The help's sections with the added ones: a section whose title the help
// has extends it (a blank line, then its body); any other goes in after the
// last section that ranks no later than it (at the top when none does), so
// the help's sections keep their order, even an unusual one, and the added
// ones keep theirs.
std::vector<Section> mergeSections(std::vector<Section> sections, const std::vector<Section>& added) {
    for (const Section& a : added) {
        const auto same = std::find_if(sections.begin(), sections.end(),
                                       [&](const Section& s) { return s.title == a.title; });
        if (same != sections.end()) {
            if (!same->body.empty() && !a.body.empty()) same->body.push_back("");
            same->body.insert(same->body.end(), a.body.begin(), a.body.end());
            continue;
        }
        const int rank = rankOf(a.title);
        const auto last = std::find_if(sections.rbegin(), sections.rend(),
                                       [&](const Section& s) { return rankOf(s.title) <= rank; });
        sections.insert(last.base(), a);
    }
    return sections;
}

}  // namespace

std::string helpToMan(const std::string& help, const ManPage& page) {
    const std::vector<Section> sections =
        mergeSections(readSections(splitLines(help)), readSections(splitLines(page.sections)));
    std::ostringstream out;
    out << ".\\\" Made from \"" << page.name << " --help\" by help-to-man: change the help text, not this page.\n";
    out << ".TH " << upper(page.name) << " 1 \"\" \"" << page.name << ' ' << page.version
        << "\" \"User Commands\"\n";
    // No hyphenation: program names, options and paths copy as they read.
    out << ".nh\n";

    const auto name = std::find_if(sections.begin(), sections.end(),
                                   [](const Section& s) { return s.title == "NAME"; });
    std::string nameLine = page.name + " - " + page.summary;
    if (name != sections.end()) {
        nameLine.clear();
        for (const std::string& l : name->body) nameLine += (nameLine.empty() ? "" : " ") + l;
    }
    out << ".SH NAME\n" << escape(nameLine) << '\n';

    for (const Section& s : sections) {
        if (s.title == "NAME" || s.body.empty()) continue;
        out << ".SH \"" << s.title << "\"\n";
        writeBody(out, s.body, s.title == "EXAMPLES" || s.title == "EXAMPLE");
    }
    return out.str();
}
