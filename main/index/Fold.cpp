#include "main/index/Fold.h"

#include <unicode/normalizer2.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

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

// The fold of one code point: lower case, marks and width variants removed, apostrophes
// dropped, ASCII capitals lowered.
std::string foldOne(char32_t cp) {
    if (isApostrophe(cp)) return {};
    std::string one;
    text::appendUtf8(one, cp);
    const std::string folded = text::foldCaseDiacriticsWidth(one);
    std::string out;
    size_t pos = 0;
    while (pos < folded.size()) {
        const size_t start = pos;
        const char32_t c = text::nextUtf8(folded, pos);
        if (isApostrophe(c)) continue;
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c | 0x20);
        else out.append(folded, start, pos - start);
    }
    return out;
}

// Folds of code points, computed once per page of 256 and then read without locks.
// Folding character by character is consistent on the index and the query side, which
// is all the search needs; text is brought to NFC first so decomposed input folds alike.
class FoldTable {
public:
    std::string_view lookup(char32_t cp) {
        const size_t index = cp >> 8;
        const Page* page = pages_[index].load(std::memory_order_acquire);
        if (!page) page = build(index);
        const uint32_t span = page->spans[cp & 0xFF];
        return std::string_view(page->bytes).substr(span >> 8, span & 0xFF);
    }

private:
    struct Page {
        std::string bytes;
        std::array<uint32_t, 256> spans{};  // offset << 8 | length
    };

    const Page* build(size_t index) {
        std::lock_guard lock(mutex_);
        if (const Page* existing = pages_[index].load(std::memory_order_acquire)) return existing;
        auto page = std::make_unique<Page>();
        for (char32_t low = 0; low < 256; ++low) {
            const char32_t cp = static_cast<char32_t>(index << 8) | low;
            const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
            const std::string f = foldOne(surrogate ? 0xFFFD : cp);
            page->spans[low] = static_cast<uint32_t>(page->bytes.size() << 8 | (f.size() & 0xFF));
            page->bytes += f.size() <= 0xFF ? f : f.substr(0, 0);
        }
        const Page* raw = page.release();
        pages_[index].store(raw, std::memory_order_release);
        return raw;  // pages live for the whole run
    }

    std::mutex mutex_;
    std::array<std::atomic<const Page*>, 0x110000 / 256> pages_{};
};

FoldTable& table() {
    static FoldTable* t = new FoldTable;  // never destroyed: folds may run during shutdown
    return *t;
}

bool isNfc(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return true;
    const bool yes = n->isNormalizedUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), status);
    return U_FAILURE(status) || yes;
}

std::string foldNonAscii(std::string_view input) {
    std::string valid = text::lossyUtf8(input);
    if (!isNfc(valid)) valid = text::nfc(valid);
    std::string out;
    out.reserve(valid.size());
    FoldTable& folds = table();
    size_t pos = 0;
    while (pos < valid.size()) {
        const auto b = static_cast<unsigned char>(valid[pos]);
        if (b < 0x80) {
            ++pos;
            if (b == 0x27 || b == 0x60) continue;
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? (b | 0x20) : b);
            continue;
        }
        out += folds.lookup(text::nextUtf8(valid, pos));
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
