#pragma once
// One track that passed every filter of a scan, and the order results are listed in.
#include <cstdint>

namespace cratel {

struct ScanRow {
    int64_t score = 0;
    int64_t len = 0;      // byte length of the folded file name
    int64_t idx = 0;      // index into the snapshot's tracks
    int32_t tier = 1;     // 1: every query word found in the file name
    int32_t rank = 0;     // quality rank when quality is preferred
    double promoted = 0;  // promotion time of a learned or starred track, else 0
    int64_t notes = 0;    // comment words found at a word start
};

// More comment words, then (when quality is preferred) tier and quality, then score, then
// the shorter file name; the snapshot's order last, so the order is total and a partial
// selection gives the same rows as a stable sort of all of them.
struct RowOrder {
    bool preferQuality = false;

    bool operator()(const ScanRow& a, const ScanRow& b) const {
        if (a.notes != b.notes) return a.notes > b.notes;
        if (preferQuality) {
            if (a.tier != b.tier) return a.tier > b.tier;
            if (a.rank != b.rank) return a.rank > b.rank;
        }
        if (a.score != b.score) return a.score > b.score;
        if (a.len != b.len) return a.len < b.len;
        return a.idx < b.idx;
    }
};

}  // namespace cratel
