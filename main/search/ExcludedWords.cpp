/*
 * Decides whether a track is hidden by the excluded entries. blockedPhrases() turns the entries
 * into phrases of token alternatives for one query, and isBlocked() tests a track's keys against
 * the phrases that remain. Words of a spelling group go through containsHiding(), which discounts
 * occurrences that isFullSongMention() or heldByMention() explains; other words are plain
 * substrings. Comparison is by bytes, so the keys must be folded the same way as the words.
 */
#include "main/search/ExcludedWords.h"

#include <algorithm>
#include <map>

#include "main/index/Fold.h"
#include "main/index/Track.h"
#include "main/search/Matching.h"
#include "main/search/Spellings.h"

namespace cratel::ExcludedWords {

namespace {

// A view into the searched key, so it must not outlive that key. `start` lets the caller go on
// looking further left.
struct Word {
    std::string_view text;
    size_t start;
};

bool isPlainSeparator(uint8_t b) { return !isWordChar(b) && b != '/'; }

// The caller has already found a word byte at `last`; only the bytes to its left are tested here.
std::optional<Word> wordEndingAt(std::string_view key, size_t last) {
    size_t start = last;
    while (start > 0 && isWordChar(static_cast<uint8_t>(key[start - 1]))) --start;
    return Word{key.substr(start, last + 1 - start), start};
}

// The word that ends one to three separator bytes before `position`; "/" ends the search.
std::optional<Word> wordBefore(std::string_view key, size_t position) {
    if (position == 0 || !isPlainSeparator(static_cast<uint8_t>(key[position - 1]))) return std::nullopt;
    // The byte at position - 1 is known to be a separator, so the word may end two to four bytes
    // back. For "with - acapella" and position 7, bytes 6, 5 and 4 are separators and back = 4
    // reaches the "h" at 3. A fourth separator ends the search without a word.
    for (size_t back = 2; back <= 4 && back <= position; ++back) {
        const auto b = static_cast<uint8_t>(key[position - back]);
        if (isWordChar(b)) return wordEndingAt(key, position - back);
        if (b == '/' || back == 4) return std::nullopt;
    }
    return std::nullopt;
}

// The word that starts one to three separator bytes after `position`; "/" ends the search.
std::optional<std::string_view> wordAfter(std::string_view key, size_t position) {
    if (position >= key.size() || !isPlainSeparator(static_cast<uint8_t>(key[position]))) return std::nullopt;
    // `position` itself is the first separator here, so the word may start at an offset of 1 to 3,
    // the mirror of wordBefore().
    for (size_t ahead = 1; ahead <= 3 && position + ahead < key.size(); ++ahead) {
        const auto b = static_cast<uint8_t>(key[position + ahead]);
        if (isWordChar(b)) {
            size_t end = position + ahead;
            while (end < key.size() && isWordChar(static_cast<uint8_t>(key[end]))) ++end;
            return key.substr(position + ahead, end - position - ahead);
        }
        if (b == '/' || ahead == 3) return std::nullopt;
    }
    return std::nullopt;
}

// Folding the literals once lets listed() compare them directly with words cut out of a folded
// key.
std::vector<std::string> foldAll(std::initializer_list<const char*> words) {
    std::vector<std::string> out;
    for (const char* w : words) out.push_back(fold(w));
    return out;
}

bool listed(const std::vector<std::string>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// For each group member, the longer members of its group that hold it, with the offset.
using Holders = std::vector<std::pair<std::string_view, size_t>>;
// Built on the first call and then kept. Keys and holders are views, so the strings of
// Spellings::groups() must stay in place for as long as the table is used.
const std::map<std::string_view, Holders>& holdersByMember() {
    static const auto table = [] {
        std::map<std::string_view, Holders> t;
        for (const auto& group : Spellings::groups()) {
            for (const std::string& member : group) {
                Holders& holders = t[member];
                for (const std::string& longer : group) {
                    if (longer.size() <= member.size()) continue;
                    // Moving on by one byte, not by the member's length, also finds overlapping
                    // occurrences.
                    for (size_t at = longer.find(member); at != std::string::npos; at = longer.find(member, at + 1)) {
                        holders.emplace_back(longer, at);
                    }
                }
            }
        }
        return t;
    }();
    return table;
}

// A short member found inside a longer member of its own group ("capella" in "with acapella")
// is part of that longer word: it is a mention when the longer occurrence is one.
bool heldByMention(std::string_view key, size_t start, std::string_view word) {
    const auto& table = holdersByMember();
    const auto it = table.find(word);
    if (it == table.end()) return false;
    for (const auto& [longer, at] : it->second) {
        // Both bounds are checked before `outer` is computed: the offsets are unsigned, so a
        // longer word that would begin before the key must be skipped before start - at can wrap.
        if (at > start || start - at + longer.size() > key.size()) continue;
        const size_t outer = start - at;
        // In "with acapella", "capella" starts at 6 and lies at offset 1 of "acapella", so outer
        // is 5. Asked about "capella" itself, isFullSongMention() sees the letter "a" before it
        // and finds no preceding word; asked about offset 5, it finds "with".
        if (key.compare(outer, longer.size(), longer) == 0 && isFullSongMention(key, outer, longer.size())) return true;
    }
    return false;
}

// One related word lifts the whole phrase. Either word may be the beginning of the other: a query
// for "instr" lifts "instrumental", and "remixes" lifts "remix". The minimum of three counts
// bytes, so a two-letter Hebrew word, four bytes in UTF-8, still takes part.
bool liftedBy(const Phrase& phrase, const std::vector<Alternatives>& query) {
    for (const Alternatives& token : phrase) {
        for (const std::string& a : token) {
            if (a.size() < 3) continue;
            for (const Alternatives& word : query) {
                for (const std::string& q : word) {
                    if (q.size() < 3) continue;
                    if (a.starts_with(q) || q.starts_with(a)) return true;
                }
            }
        }
    }
    return false;
}

bool foundIn(std::string_view key, const Alternatives& token) {
    for (const std::string& a : token) {
        // The choice is made per alternative: the full-song exception applies just to grouped
        // spellings.
        if (Spellings::isGrouped(a) ? containsHiding(key, a) : containsBytes(key, a)) return true;
    }
    return false;
}

}  // namespace

const std::vector<std::string>& fullSongBefore() {
    static const auto list = foldAll({"with", "w", "\u05E2\u05DD", "\u05D5\u05E2\u05DD", "plus"});
    return list;
}

const std::vector<std::string>& fullSongAfter() {
    static const auto list = foldAll({"intro", "in", "out", "outro", "\u05D0\u05D9\u05E0\u05D8\u05E8\u05D5",
                                      "\u05D0\u05D0\u05D5\u05D8", "\u05D1\u05E4\u05EA\u05D9\u05D7\u05D4",
                                      "\u05D1\u05E1\u05D5\u05E3"});
    return list;
}

std::vector<Phrase> blockedPhrases(const std::vector<std::string>& entries, const std::vector<Alternatives>& query) {
    std::vector<Phrase> phrases;
    for (const std::string& entry : entries) {
        Phrase phrase;
        for (const std::string& token : QueryWords::tokenize(entry)) phrase.push_back(Spellings::alternatives(token));
        // An empty phrase must not get through: all_of over no tokens is true, so isBlocked()
        // would hide every track.
        if (!phrase.empty() && !liftedBy(phrase, query)) phrases.push_back(std::move(phrase));
    }
    return phrases;
}

bool isBlocked(std::string_view key, std::string_view dirKey, std::string_view tagKey, std::string_view libKey,
               const std::vector<Phrase>& phrases) {
    for (const Phrase& phrase : phrases) {
        // Tokens may be found in different keys: one in the folder and another in the file name
        // together block the track.
        const bool all = std::all_of(phrase.begin(), phrase.end(), [&](const Alternatives& token) {
            return foundIn(key, token) || foundIn(dirKey, token) || foundIn(tagKey, token) || foundIn(libKey, token);
        });
        if (all) return true;
    }
    return false;
}

bool isBlocked(const Track& track, std::string_view libKey, const std::vector<Phrase>& phrases) {
    return isBlocked(track.key(), track.dirKey(), track.tagKey(), libKey, phrases);
}

bool containsBytes(std::string_view key, std::string_view word) {
    if (word.empty() || word.size() > key.size()) return false;
    return key.find(word) != std::string_view::npos;
}

bool containsHiding(std::string_view key, std::string_view word) {
    // find() reports an empty word at offset 0, so without this test it would count as an
    // occurrence.
    if (word.empty() || word.size() > key.size()) return false;
    // A single occurrence that is not explained as a mention is enough to hide, whatever the
    // others are.
    for (size_t i = key.find(word); i != std::string_view::npos; i = key.find(word, i + 1)) {
        if (!isFullSongMention(key, i, word.size()) && !heldByMention(key, i, word)) return true;
    }
    return false;
}

bool isFullSongMention(std::string_view key, size_t start, size_t length) {
    size_t end = start + length;
    // A plural "s" is taken as part of the word, so "acapellas intro" is judged like "acapella
    // intro". If more word characters follow, the occurrence is just the beginning of another word
    // and no mention.
    if (end < key.size() && key[end] == 's') ++end;
    if (end < key.size() && isWordChar(static_cast<uint8_t>(key[end]))) return false;
    std::optional<Word> before = wordBefore(key, start);
    bool lookBefore = before.has_value();
    // An article is stepped over once: in "with a vocal" the word before is "a", and the search
    // resumes from its start and finds "with". If nothing precedes the "a", only the following
    // word can decide.
    if (before && before->text == "a") {
        before = wordBefore(key, before->start);
        lookBefore = before.has_value();
    }
    if (lookBefore && listed(fullSongBefore(), before->text)) return true;
    const std::optional<std::string_view> after = wordAfter(key, end);
    return after && listed(fullSongAfter(), *after);
}

}  // namespace cratel::ExcludedWords
