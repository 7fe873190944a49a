/*
 * Turns a notes file into a list of its non-blank lines. read() loads the file up to a size limit
 * and passes the text to lines(), which splits it one code point at a time.
 */
#include "main/welcome/WhatsNewNotes.h"

#include "platform/files/ReadWhole.h"
#include "platform/text/Codecs.h"

namespace cratel::WhatsNewNotes {

namespace {

constexpr size_t maxBytes = 256 * 1024;

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string fileName(bool rightToLeft) { return rightToLeft ? "whatsnew.he.txt" : "whatsnew.en.txt"; }

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    if (!text::isValidUtf8(text)) return out;
    size_t start = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t at = pos;
        // `at` is where the separator begins and `pos` where it ends. In "a\r\nb" the CR closes
        // "a", the LF closes an empty piece that is dropped, and "b" remains.
        if (!isLineBreak(text::nextUtf8(text, pos))) continue;
        if (auto line = trimmed(text.substr(start, at - start)); !line.empty()) out.emplace_back(line);
        start = pos;
    }
    // The last line may have no separator after it.
    if (auto line = trimmed(text.substr(start)); !line.empty()) out.emplace_back(line);
    return out;
}

std::vector<std::string> read(const std::string& path) {
    std::string text;
    if (files::readWhole(path, text, maxBytes) != files::ReadStatus::read) return {};
    return lines(text);
}

}  // namespace cratel::WhatsNewNotes
