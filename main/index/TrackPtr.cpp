/*
 * Counts references inside the track itself; the reference that drops the count to zero destroys
 * the track.
 */
#include "main/index/TrackPtr.h"

#include "main/index/Track.h"

namespace cratel {

TrackPtr::TrackPtr(const Track* track) : track_(track) {
    if (track_) track_->refs_.fetch_add(1, std::memory_order_relaxed);
}

TrackPtr::~TrackPtr() {
    if (track_ && track_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Track::destroy(track_);
}

}  // namespace cratel
