// Reads the driver's script: one step per line, words separated by blanks,
// double quotes around words with blanks, C escapes inside quotes (\n, \r,
// \t, \\, \", \xHH). A word may be key=value or key~value with the value
// quoted (text~"file(s) unzipped"). Called by uidriver.cpp for -f and -s.
#include "driver.h"

#include <cctype>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits one line into words; false on an unterminated quote or a bad escape.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) i++;
        if (i >= n) break;
        std::string word;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            char c = line[i++];
            if (c == '"') { quoted = !quoted; continue; }
            if (c == '\\' && quoted) {
                if (i >= n) { error = "backslash at the end of the line"; return false; }
                char e = line[i++];
                switch (e) {
                case 'n': word += '\n'; break;
                case 'r': word += '\r'; break;
                case 't': word += '\t'; break;
                case '\\': word += '\\'; break;
                case '"': word += '"'; break;
                case 'x': {
                    int hi = i < n ? HexDigit(line[i]) : -1;
                    int lo = i + 1 < n ? HexDigit(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) { error = "\\x needs two hex digits"; return false; }
                    word += (char)(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default: error = std::string("unknown escape \\") + e; return false;
                }
                continue;
            }
            word += c;
        }
        if (quoted) { error = "unterminated quote"; return false; }
        words.push_back(word);
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, int firstLine, std::vector<Step>& steps,
                 std::string& error)
{
    size_t pos = 0;
    int lineNo = firstLine;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line[start] != '#') {
            Step step;
            step.line = lineNo;
            step.source = line.substr(start);
            size_t verbEnd = step.source.find_first_of(" \t");
            std::string verb = step.source.substr(0, verbEnd);
            for (char& c : verb) c = (char)tolower((unsigned char)c);
            step.verb = verb;
            if (verbEnd != std::string::npos) {
                // The raw rest keeps its blanks except the one separator.
                step.rest = step.source.substr(verbEnd + 1);
                if (verb != "cmdline") {
                    std::string why;
                    if (!SplitWords(step.rest, step.words, why)) {
                        error = "line " + std::to_string(lineNo) + ": " + why;
                        return false;
                    }
                }
            }
            steps.push_back(step);
        }
        lineNo++;
        if (end == text.size()) break;
    }
    return true;
}
