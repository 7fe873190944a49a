/*
 * Folds the title and each token the same way, searches the folded bytes, and maps a hit back to
 * UTF-16 positions in the unfolded title. find() drives this: it builds one FoldedTitle for all
 * tokens, asks findFrom() for successive hits and lets startsWord() choose among them. The ranges
 * hold only for the exact string passed in; when that string is shortened for display,
 * afterEliding() must move them.
 */
#include "main/panel/TitleHighlight.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

namespace cratel::TitleHighlight {

namespace {

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Folding one character at a time keeps every folded byte traceable to the title.
void appendFold(std::string& out, char32_t cp) {
    // ASCII skips the table: setting bit 0x20 turns 'A' (0x41) into 'a' (0x61).
    if (cp < 0x80) {
        out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? (cp | 0x20) : cp);
        return;
    }
    // Each thread has its own table, so no lock is needed. Entries stay for the life of the
    // thread, one per distinct non-ASCII character.
    thread_local std::unordered_map<char32_t, std::string> memo;
    auto it = memo.find(cp);
    if (it == memo.end()) {
        std::string one;
        text::appendUtf8(one, cp);
        it = memo.emplace(cp, text::foldCaseDiacriticsWidth(one)).first;
    }
    out += it->second;
}

std::string foldWord(std::string_view utf8) {
    std::string out;
    for (size_t pos = 0; pos < utf8.size();) appendFold(out, text::nextUtf8(utf8, pos));
    return out;
}

// The title folded, with the way back from each folded byte to the characters it came from.
class FoldedTitle {
public:
    explicit FoldedTitle(std::u16string_view title) {
        for (size_t i = 0; i < title.size();) {
            char32_t cp = title[i];
            int units = 1;
            if (isSurrogate(title[i])) {
                const bool paired = title[i] <= 0xDBFF && i + 1 < title.size() && title[i + 1] >= 0xDC00 &&
                                    title[i + 1] <= 0xDFFF;
                // The pair D83D DCCC gives 0x10000 + 0xF400 + 0xCC = 0x1F4CC. A lone half folds as
                // U+FFFD but still counts one unit, so later positions stay right.
                cp = paired ? 0x10000 + ((char32_t(title[i]) - 0xD800) << 10) + (title[i + 1] - 0xDC00) : 0xFFFD;
                units = paired ? 2 : 1;
            }
            const size_t before = folded_.size();
            appendFold(folded_, cp);
            pieces_.push_back({static_cast<int>(i), units, before, folded_.size() - before});
            // Only the bytes just added get this piece's index; a character that folds to nothing
            // has a piece but no bytes.
            pieceOfByte_.resize(folded_.size(), static_cast<int>(pieces_.size() - 1));
            i += static_cast<size_t>(units);
        }
    }

    // The first occurrence starting at or after title position `from` that begins and ends
    // on character boundaries; marks right after it belong to it.
    std::optional<Range> findFrom(const std::string& word, int from) const {
        // `word` must not be empty, or `end - 1` below would fall before the hit; find() skips
        // empty words.
        for (size_t at = foldOffset(from); (at = folded_.find(word, at)) != std::string::npos; ++at) {
            const Piece& first = pieces_[static_cast<size_t>(pieceOfByte_[at])];
            const size_t end = at + word.size();
            size_t last = static_cast<size_t>(pieceOfByte_[end - 1]);
            // Rejects a hit that starts or stops inside one character's fold, since half a
            // character cannot be marked.
            if (first.foldStart != at || pieces_[last].foldStart + pieces_[last].foldLength != end) continue;
            while (last + 1 < pieces_.size() && pieces_[last + 1].foldLength == 0) ++last;
            return Range{first.start, pieces_[last].start + pieces_[last].units - first.start};
        }
        return std::nullopt;
    }

private:
    struct Piece {
        int start;  // UTF-16 position in the title
        int units;
        size_t foldStart;
        size_t foldLength;
    };

    size_t foldOffset(int titlePosition) const {
        // The binary search relies on pieces_ being in title order. A position past the last
        // character gives folded_.size(), where no word is found.
        const auto it = std::lower_bound(pieces_.begin(), pieces_.end(), titlePosition,
                                         [](const Piece& p, int position) { return p.start < position; });
        return it == pieces_.end() ? folded_.size() : it->foldStart;
    }

    std::string folded_;
    std::vector<Piece> pieces_;
    std::vector<int> pieceOfByte_;
};

// A word starts after a unit that is no letter, mark or number; half a surrogate pair counts
// as a space.
bool startsWord(std::u16string_view title, int start) {
    if (start == 0) return true;
    const char16_t before = title[static_cast<size_t>(start - 1)];
    if (isSurrogate(before)) return true;
    return (U_GET_GC_MASK(before) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0;
}

}  // namespace

std::vector<Range> find(std::u16string_view title, const std::vector<std::string>& tokens) {
    std::vector<Range> marks;
    if (title.empty()) return marks;
    std::optional<FoldedTitle> folded;
    for (const std::string& token : tokens) {
        const std::string word = foldWord(token);
        if (word.empty()) continue;
        if (!folded) folded.emplace(title);
        const std::optional<Range> first = folded->findFrom(word, 0);
        if (!first) continue;
        Range chosen = *first;
        // In "Lighthouse House" the first hit for "house" is at 5, after a 't', so the search
        // resumes at 10 and takes the hit at 11. If no later hit starts a word, `chosen` stays the
        // first.
        for (std::optional<Range> next = first; !startsWord(title, next->start);) {
            next = folded->findFrom(word, next->start + std::max(next->length, 1));
            if (!next) break;
            if (startsWord(title, next->start)) chosen = *next;
        }
        marks.push_back(chosen);
    }
    return marks;
}

// With length 10, head 3 and tail 2, the tail starts at 8. A mark {2, 7} ends at 9 and becomes {2,
// 1} before the ellipsis and {4, 1} after it. A mark wholly inside the cut disappears.
std::vector<Range> afterEliding(const std::vector<Range>& marks, int length, int head, int tail) {
    const int tailStart = length - tail;
    std::vector<Range> kept;
    for (const Range& m : marks) {
        const int end = m.start + m.length;
        if (m.start < head) kept.push_back({m.start, std::min(end, head) - m.start});
        if (end > tailStart) {
            const int from = std::max(m.start, tailStart);
            kept.push_back({head + 1 + from - tailStart, end - from});
        }
    }
    return kept;
}

std::u16string utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = text::nextUtf8(utf8, pos);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace cratel::TitleHighlight
