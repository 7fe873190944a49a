#include "main/index/Fold.h"

#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

namespace cratel {

namespace {

bool isApostrophe(char32_t c) {
    switch (c) {
        case 0x0027: case 0x0060: case 0x00B4: case 0x2018: case 0x2019:
        case 0x02BC: case 0x02B9: case 0x05F3:
            return true;
        default:
            return false;
    }
}

std::string foldNonAscii(std::string_view text) {
    const std::string folded = text::foldCaseDiacriticsWidth(text);
    std::string out;
    out.reserve(folded.size());
    size_t pos = 0;
    while (pos < folded.size()) {
        const size_t start = pos;
        const char32_t c = text::nextUtf8(folded, pos);
        if (isApostrophe(c)) continue;
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c | 0x20);
        } else {
            out.append(folded, start, pos - start);
        }
    }
    return out;
}

}  // namespace

std::string fold(std::string_view text) {
    std::string out(text);
    bool sawApostrophe = false;
    for (char& ch : out) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80) return foldNonAscii(text);
        if (b >= 'A' && b <= 'Z') {
            ch = static_cast<char>(b | 0x20);
        } else if (b == 0x27 || b == 0x60) {
            sawApostrophe = true;
        }
    }
    if (sawApostrophe) std::erase_if(out, [](char c) { return c == 0x27 || c == 0x60; });
    return out;
}

}  // namespace cratel
