/*
 * Folding and normalisation convert the UTF-8 text to ICU's UTF-16 strings, change it and convert
 * it back. Cluster work runs a break iterator over the UTF-8 bytes themselves, so its boundaries
 * are byte offsets. Counting and truncating first pass their input through lossyUtf8; slicing does
 * not, since its views must point into the caller's bytes. ICU failures are not reported:
 * normalisation then returns its input, and the boundary walk visits nothing.
 */
#include "platform/text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>

#include "platform/text/Codecs.h"

namespace cratel::text {

namespace {

// ICU owns the shared instance, so callers must not delete it; it is null on failure, which
// normalize() and foldWidth() check.
const icu::Normalizer2* nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    return icu::Normalizer2::getNFCInstance(status);
}
const icu::Normalizer2* nfdNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    return icu::Normalizer2::getNFDInstance(status);
}
const icu::Normalizer2* nfkcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    return icu::Normalizer2::getNFKCInstance(status);
}

icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// U+FF21 (fullwidth A) is wide and U+FF76 (halfwidth katakana KA) narrow; the ligature U+FB01 has
// another compatibility type and is left alone.
bool isWidthVariant(UChar32 c) {
    const auto type = static_cast<UDecompositionType>(u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE));
    return type == U_DT_WIDE || type == U_DT_NARROW;
}

icu::UnicodeString foldWidth(const icu::UnicodeString& in) {
    icu::UnicodeString out;
    const icu::Normalizer2* nfkc = nfkcNormalizer();
    for (int32_t i = 0; i < in.length();) {
        const UChar32 c = in.char32At(i);
        icu::UnicodeString mapped;
        // The raw decomposition goes one step only: U+FFE3 becomes U+00AF, where full NFKC would
        // go on to a space and U+0304.
        if (isWidthVariant(c) && nfkc && nfkc->getRawDecomposition(c, mapped)) {
            out.append(mapped);
        } else {
            out.append(c);
        }
        i += U16_LENGTH(c);
    }
    return out;
}

icu::UnicodeString removeMarks(const icu::UnicodeString& in) {
    icu::UnicodeString out;
    for (int32_t i = 0; i < in.length();) {
        const UChar32 c = in.char32At(i);
        // Only category Mn goes; spacing and enclosing marks stay. Precomposed letters are not
        // marks, so the text must be in NFD first.
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    return out;
}

icu::UnicodeString normalize(const icu::Normalizer2* n, const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    if (!n) return s;
    icu::UnicodeString out = n->normalize(s, status);
    return U_SUCCESS(status) ? out : s;
}

// Creating a break iterator is costly: keep one per thread.
icu::BreakIterator* characterBreaks() {
    // The iterator holds a text and a position, so a forEachBoundary callback must not start
    // another walk on its thread. A failed creation stays null for the life of the thread.
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) b.reset();
        return b;
    }();
    return it.get();
}

// Byte offsets of cluster boundaries in valid UTF-8 text, via a UTF-8 UText.
template <typename F>
void forEachBoundary(std::string_view utf8, F&& onBoundary) {
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (!breaks || U_FAILURE(status)) {
        utext_close(ut);
        return;
    }
    breaks->setText(ut, status);
    if (U_SUCCESS(status)) {
        // The first next() gives the end of the first cluster, so offset 0 is not reported. For
        // "e", U+0301, "a" (1 + 2 + 1 bytes) the callback gets 3, then 4.
        for (int32_t b = breaks->next(); b != icu::BreakIterator::DONE; b = breaks->next()) {
            if (!onBoundary(static_cast<size_t>(b))) break;
        }
    }
    // Detach before closing so the iterator never points at freed text.
    icu::UnicodeString empty;
    breaks->setText(empty);
    utext_close(ut);
}

}  // namespace

// NFD must split letters from their marks before removeMarks can drop them; the closing NFC
// rejoins what else NFD took apart, such as Hangul syllables. "É" becomes "é", then "e" with
// U+0301, then "e".
std::string foldCaseDiacriticsWidth(std::string_view utf8) {
    icu::UnicodeString u = foldWidth(fromUtf8(utf8));
    u.foldCase();
    u = normalize(nfdNormalizer(), u);
    u = removeMarks(u);
    return toUtf8(normalize(nfcNormalizer(), u));
}

std::string nfc(std::string_view utf8) { return toUtf8(normalize(nfcNormalizer(), fromUtf8(utf8))); }
std::string nfd(std::string_view utf8) { return toUtf8(normalize(nfdNormalizer(), fromUtf8(utf8))); }

size_t graphemeCount(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const std::string valid = lossyUtf8(utf8);
    size_t count = 0;
    forEachBoundary(valid, [&](size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string truncateGraphemes(std::string_view utf8, size_t maxGraphemes) {
    const std::string valid = lossyUtf8(utf8);
    if (valid.size() <= maxGraphemes) return valid;  // each cluster is at least one byte
    size_t count = 0, end = valid.size();
    forEachBoundary(valid, [&](size_t b) {
        // For "e", U+0301, "a", "b" (5 bytes) and a limit of 2, boundaries 3 and 4 are visited and
        // the cut falls at 4. A limit of 0 never matches here, as the count is already 1 at the
        // first test, hence the separate case below.
        if (++count == maxGraphemes) {
            end = b;
            return false;
        }
        return true;
    });
    if (maxGraphemes == 0) end = 0;
    return valid.substr(0, end);
}

// The slices borrow the caller's bytes and must not outlive them.
std::vector<std::string_view> graphemeClusters(std::string_view utf8) {
    std::vector<std::string_view> out;
    size_t start = 0;
    forEachBoundary(utf8, [&](size_t b) {
        out.push_back(utf8.substr(start, b - start));
        start = b;
        return true;
    });
    return out;
}

bool isHebrewLetter(char32_t cp) {
    return isHebrewScript(cp) && u_isalpha(static_cast<UChar32>(cp));
}
bool isHebrewScript(char32_t cp) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(cp), &status) == USCRIPT_HEBREW;
}
bool isLetter(char32_t cp) { return u_isalpha(static_cast<UChar32>(cp)); }
bool isDigit(char32_t cp) { return u_isdigit(static_cast<UChar32>(cp)); }
// Covers Mn, Mc and Me, so it is wider than the test in removeMarks.
bool isMark(char32_t cp) { return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & U_GC_M_MASK) != 0; }
bool isWhitespace(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }
bool isStrongRightToLeft(char32_t cp) {
    const UCharDirection d = u_charDirection(static_cast<UChar32>(cp));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}
bool isStrongLeftToRight(char32_t cp) { return u_charDirection(static_cast<UChar32>(cp)) == U_LEFT_TO_RIGHT; }

}  // namespace cratel::text
