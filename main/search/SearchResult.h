#pragma once
// One result row handed to the search panel.
#include <cstdint>
#include <utility>

#include "main/index/Track.h"

namespace cratel {

class SearchResult {
public:
    SearchResult(TrackPtr track, int64_t score, bool learned, bool pinned)
        : pinned(pinned), track_(std::move(track)), score_(score), learned_(learned) {}

    const TrackPtr& track() const { return track_; }
    int64_t score() const { return score_; }  // 0 in the pin list
    bool learned() const { return learned_; }  // one of the learned or starred rows placed on top

    bool pinned;  // a row of the pin list; the panel may change it

private:
    TrackPtr track_;
    int64_t score_;
    bool learned_;
};

}  // namespace cratel
