/*
 * Ranks the tracks of a snapshot for a query. run drops tracks by format, size and comment, looks
 * for each word in the file name, then the tags, the library text and the folder, sorts what is
 * left and moves up to three promoted tracks to the front. matchToken and matchAny supply the
 * scores. boostTable must be built from the same snapshot that run receives, because its keys are
 * track positions. Nothing is kept between calls.
 */
#pragma once
// The search's scoring and ordering written the plain way: every track scored in order,
// every row sorted with a stable sort. The engine's scan must give exactly these results;
// the differential test and the benchmark compare against it.
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main/index/IndexSnapshot.h"
#include "main/search/ExcludedWords.h"
#include "main/index/PathKey.h"
#include "main/index/Quality.h"
#include "main/search/SearchResult.h"
#include "main/search/SearchScan.h"

namespace cratel::literal {

// A score of 0 goes with position -1 and means no match; otherwise position is a byte offset into
// the key.
struct Match {
    int score = 0;
    int64_t position = -1;
};

// Bytes from 0x80 up count as word bytes, so the parts of a multi-byte UTF-8 letter never look
// like a word boundary. Upper case does not count, since keys are folded.
inline bool wordByte(uint8_t b) { return (b >= 0x30 && b <= 0x39) || (b >= 0x61 && b <= 0x7A) || b >= 0x80; }

// A match at the start of the key gives 16, at a later word start 10, and 4 more if the word also
// ends there. Inside a word it gives 3, for tokens of at least three bytes. "mix" in "the mixtape
// mix" gives 10 at offset 4, then 14 at offset 12, which is returned.
inline Match matchToken(std::string_view token, std::string_view key) {
    if (token.empty() || token.size() > key.size()) return {0, -1};
    int best = 0;
    int64_t position = -1;
    for (size_t j = 0; j + token.size() <= key.size(); ++j) {
        if (key.substr(j, token.size()) != token) continue;
        if (j > 0 && wordByte(static_cast<uint8_t>(key[j - 1]))) {
            // A mid-word match counts only while nothing else was found, so it never replaces a
            // better one and keeps its earliest place.
            if (best == 0 && token.size() >= 3) {
                best = 3;
                position = static_cast<int64_t>(j);
            }
            continue;
        }
        int s = j == 0 ? 16 : 10;
        // Neither 16 nor 10 has the bit 4 set, so the OR adds exactly 4 and gives 20 or 14.
        if (j + token.size() == key.size() || !wordByte(static_cast<uint8_t>(key[j + token.size()]))) s |= 4;
        // Must come before best is raised, as it compares with the old value. Equal scores keep
        // the earlier position.
        if (s > best) position = static_cast<int64_t>(j);
        best = std::max(best, s);
        // Scores above 14 need offset 0, so no later occurrence can beat this one and the scan may
        // stop.
        if (s >= 14) return {best, position};
    }
    return {best, position};
}

inline Match matchAny(const std::vector<std::string>& alternatives, std::string_view key) {
    if (alternatives.empty()) return {0, -1};
    if (alternatives.size() == 1) return matchToken(alternatives[0], key);
    Match best;
    for (const auto& a : alternatives) {
        const Match m = matchToken(a, key);
        // Strictly greater, so a tie stays with the alternative listed first.
        if (m.score > best.score) best = m;
    }
    return best;
}

// Index into the snapshot's tracks to promotion time, for the paths of `boosts`.
inline std::unordered_map<int64_t, double> boostTable(const IndexSnapshot& snap,
                                                      const std::unordered_map<std::string, double>& boosts) {
    // Both the boosted paths and the track paths go through PathKey::canonical, so different
    // spellings of one path can meet.
    std::unordered_map<std::string, double> byKey;
    for (const auto& [path, value] : boosts) byKey[PathKey::canonical(path)] = value;
    std::unordered_map<int64_t, double> table;
    if (byKey.empty()) return table;
    for (size_t i = 0; i < snap.tracks().size(); ++i) {
        auto it = byKey.find(PathKey::canonical(snap.tracks()[i]->path()));
        if (it != byKey.end()) table[static_cast<int64_t>(i)] = it->second;
    }
    return table;
}

struct Row {
    int64_t score, len, idx, tier, rank;
    double promoted;
    int64_t notes;
};

inline std::vector<SearchResult> run(const ScanQuery& q, const IndexSnapshot& snap,
                                     const std::unordered_map<int64_t, double>& boostTable) {
    std::vector<Row> rows;
    rows.reserve(1024);
    const auto& tracks = snap.tracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& track = *tracks[i];
        if (!q.enabled[track.format()]) continue;
        if (track.size() < q.minSize) continue;
        int64_t notes = 0, score = 0;
        // Comment words must start a word, as a mid-word 3 stays below 10. One match is enough to
        // keep the track; further ones raise notes, the first sort key.
        if (!q.noteTokens.empty()) {
            const std::string_view comment = snap.commentKeys()[i];
            if (comment.empty()) continue;
            for (const auto& note : q.noteTokens) {
                const int s = matchToken(note, comment).score;
                if (s >= 10) {
                    notes += 1;
                    score += s;
                }
            }
            if (notes == 0) continue;
        }
        int64_t tier = 1, previous = -1;
        bool inOrder = true, found = true;
        for (const auto& word : q.tokens) {
            const Match m = word.size() == 1 ? matchToken(word[0], track.key()) : matchAny(word, track.key());
            if (m.score > 0) {
                score += m.score;
                // Only file-name matches take part in the order check. A word found elsewhere
                // leaves previous as it was, and an equal position still counts as in order.
                if (m.position < previous) inOrder = false;
                previous = m.position;
                continue;
            }
            int s = matchAny(word, track.tagKey()).score;
            if (s > 0) {
                // Matches outside the file name weigh less: a 20 becomes 11 in tags or library
                // text and 7 in the folder. One such word sets tier to 0 for the whole track.
                score += s / 2 + 1;
                tier = 0;
                continue;
            }
            s = matchAny(word, snap.libKeys()[i]).score;
            if (s > 0) {
                score += s / 2 + 1;
                tier = 0;
                continue;
            }
            s = matchAny(word, track.dirKey()).score;
            if (s > 0) {
                score += s / 3 + 1;
                tier = 0;
                continue;
            }
            // Every word must be found somewhere, so the first one missing drops the track.
            found = false;
            break;
        }
        if (!found) continue;
        if (!q.blocked.empty() && ExcludedWords::isBlocked(track, snap.libKeys()[i], q.blocked)) continue;
        if (inOrder && q.tokens.size() >= 2) score += 2;
        double promoted = 0;
        if (!boostTable.empty()) {
            auto it = boostTable.find(static_cast<int64_t>(i));
            if (it != boostTable.end()) promoted = it->second;
        }
        rows.push_back({score, static_cast<int64_t>(track.key().size()), static_cast<int64_t>(i), tier,
                        q.preferQuality ? Quality::rank(track) : 0, promoted, notes});
    }

    // With preferQuality, tier and rank come before the score. Rows equal in everything keep
    // snapshot order, which is why the sort must be stable.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.notes != b.notes) return a.notes > b.notes;
        if (q.preferQuality) {
            if (a.tier != b.tier) return a.tier > b.tier;
            if (a.rank != b.rank) return a.rank > b.rank;
        }
        if (a.score != b.score) return a.score > b.score;
        return a.len < b.len;
    });

    // Holds positions in the sorted rows, not track indexes, so it can only be filled after the
    // sort. Equal promotion times keep their ranking.
    std::vector<size_t> learned;
    if (!boostTable.empty()) {
        for (size_t p = 0; p < rows.size(); ++p) {
            if (rows[p].promoted > 0) learned.push_back(p);
        }
        std::stable_sort(learned.begin(), learned.end(),
                         [&](size_t a, size_t b) { return rows[a].promoted > rows[b].promoted; });
        if (learned.size() > 3) learned.resize(3);
    }

    // As an unsigned value a negative limit becomes huge and cuts nothing off.
    const auto limit = static_cast<uint64_t>(q.limit);
    std::vector<SearchResult> results;
    for (size_t k = 0; k < learned.size() && k < limit; ++k) {
        const Row& r = rows[learned[k]];
        results.emplace_back(tracks[r.idx], r.score, true, false);
    }
    for (size_t p = 0; p < rows.size() && results.size() < limit; ++p) {
        // Promoted rows were already added above, so skipping them here keeps a track from
        // appearing twice.
        if (std::find(learned.begin(), learned.end(), p) != learned.end()) continue;
        results.emplace_back(tracks[rows[p].idx], rows[p].score, false, false);
    }
    return results;
}

}  // namespace cratel::literal
