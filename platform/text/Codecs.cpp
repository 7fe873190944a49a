/*
 * Converts between UTF-8 and UTF-16, Latin-1 and Windows-1255, and checks or repairs UTF-8.
 * Reading UTF-8 rests on sequenceLength(), shared by isValidUtf8() and nextUtf8(); multi-byte
 * writing rests on appendUtf8(). The converters from UTF-8 validate the whole input first, so a
 * U+FFFD met in their loops is a real character of the text and not a sign of broken bytes.
 */
#include "platform/text/Codecs.h"

#include <array>

namespace cratel::text {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed.
size_t sequenceLength(std::string_view s, size_t pos, char32_t& cp) {
    // Callers must keep `pos` below the size; it is not checked here.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    // The lead byte gives the length and the top bits of the value. `min` is the smallest value
    // that needs this length, which exposes overlong forms: C0 80 decodes to 0, below 0x80.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        // A continuation byte or 0xF8 and above cannot start a sequence.
        return 0;
    }
    if (pos + len > s.size()) return 0;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (!isContinuation(b)) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 over 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Sequences with the right shape can still hold a forbidden value: ED A0 80 is the surrogate
    // U+D800, and F4 90 80 80 is 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Windows-1255 bytes 0x80-0xFF; 0 marks an undefined position.
constexpr std::array<char16_t, 128> kCp1255High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0,      0x2039, 0,      0,      0,      0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0,      0x203A, 0,      0,      0,      0,       // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AA, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7,  // C0
    0x05B8, 0x05B9, 0x05BA, 0x05BB, 0x05BC, 0x05BD, 0x05BE, 0x05BF,  // C8
    0x05C0, 0x05C1, 0x05C2, 0x05C3, 0x05F0, 0x05F1, 0x05F2, 0x05F3,  // D0
    0x05F4, 0,      0,      0,      0,      0,      0,      0,       // D8
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,  // E0
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,  // E8
    0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,  // F0
    0x05E8, 0x05E9, 0x05EA, 0,      0,      0x200E, 0x200F, 0,       // F8
};

// Reads two bytes, so i + 1 must lie inside `b`; `i` counts bytes, not units.
char16_t readUnit(std::string_view b, size_t i, Utf16Order order) {
    const auto lo = static_cast<unsigned char>(b[i]);
    const auto hi = static_cast<unsigned char>(b[i + 1]);
    return order == Utf16Order::LittleEndian ? static_cast<char16_t>(lo | (hi << 8))
                                             : static_cast<char16_t>((lo << 8) | hi);
}

void appendUnit(std::string& out, char16_t u, Utf16Order order) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    if (order == Utf16Order::LittleEndian) {
        out += lo, out += hi;
    } else {
        out += hi, out += lo;
    }
}
}  // namespace

bool isValidUtf8(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Fast path over ASCII runs.
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t cp;
        const size_t len = sequenceLength(bytes, pos, cp);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+05D0, for example, splits into 0x17 and 0x10 and is written as D7 90.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t nextUtf8(std::string_view bytes, size_t& pos) {
    char32_t cp;
    const size_t len = sequenceLength(bytes, pos, cp);
    if (len == 0) {
        // Skipping a single byte lets reading resume at the next possible start: E2 82 41 yields
        // U+FFFD twice and then "A". It also means each call moves forward, so loops over `pos`
        // end.
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

std::string lossyUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Only a first guess: a bad byte grows to the three bytes of U+FFFD, and the string may have
    // to grow further.
    out.reserve(bytes.size() + 8);
    size_t pos = 0;
    while (pos < bytes.size()) appendUtf8(out, nextUtf8(bytes, pos));
    return out;
}

std::string utf16ToUtf8(std::string_view bytes, Utf16Order order) {
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = readUnit(bytes, 2 * i, order);
        // The bound on i + 1 keeps a high surrogate in the last unit from reading past the end.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t next = readUnit(bytes, 2 * (i + 1), order);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // U+1F600.
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(next) - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only the lone surrogate is replaced; the unit after it is read again in the next round
        // and keeps its own meaning.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : char32_t(u));
    }
    return out;
}

std::string utf16WithBomToUtf8(std::string_view bytes, Utf16Order fallback) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        // The mark overrides `fallback`, and is cut off so that it does not turn into a U+FEFF in
        // the text.
        if (b0 == 0xFF && b1 == 0xFE) return utf16ToUtf8(bytes.substr(2), Utf16Order::LittleEndian);
        if (b0 == 0xFE && b1 == 0xFF) return utf16ToUtf8(bytes.substr(2), Utf16Order::BigEndian);
    }
    return utf16ToUtf8(bytes, fallback);
}

std::optional<std::string> utf8ToUtf16(std::string_view utf8, Utf16Order order) {
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
    // An upper bound: ASCII doubles in size, and longer sequences never grow.
    out.reserve(utf8.size() * 2);
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = nextUtf8(utf8, pos);
        if (cp >= 0x10000) {
            // The reverse of the pairing above: U+1F600 less 0x10000 is 0xF600, which splits into
            // 0x3D and 0x200 and gives D83D DE00.
            appendUnit(out, static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)), order);
            appendUnit(out, static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)), order);
        } else {
            appendUnit(out, static_cast<char16_t>(cp), order);
        }
    }
    return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned loop variable matters: a signed char would turn 0xE9 into a huge code point,
    // written as U+FFFD.
    for (unsigned char b : bytes) appendUtf8(out, b);
    return out;
}

std::optional<std::string> utf8ToLatin1(std::string_view utf8) {
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = nextUtf8(utf8, pos);
        if (cp > 0xFF) return std::nullopt;
        out += static_cast<char>(cp);
    }
    return out;
}

std::optional<std::string> windows1255ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        const char16_t u = kCp1255High[b - 0x80];
        // A real zero byte never gets here, as the ASCII branch has copied it already, so 0 can
        // serve as the mark for undefined.
        if (u == 0) return std::nullopt;
        appendUtf8(out, u);
    }
    return out;
}

std::optional<std::string> utf8ToWindows1255(std::string_view utf8) {
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = nextUtf8(utf8, pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // The table is searched backwards, from character to position, and the position gives the
        // byte: U+05D0 sits at index 0x60 and becomes 0xE0. Undefined entries are passed over.
        size_t i = 0;
        while (i < kCp1255High.size() && (kCp1255High[i] == 0 || kCp1255High[i] != cp)) ++i;
        if (i == kCp1255High.size()) return std::nullopt;
        out += static_cast<char>(0x80 + i);
    }
    return out;
}

}  // namespace cratel::text
