#pragma once
// Turns a batch of file-system events into changes of the track table: single files are
// added, updated or removed, changed folders are walked again, lost events ask for a
// full scan.
#include <string_view>

#include "main/index/IndexRoots.h"
#include "main/index/TouchedPaths.h"
#include "main/index/TrackTable.h"
#include "platform/fswatch/FsEvent.h"

namespace cratel::FileEvents {

// Whether a walk of the path's owning root would find this file or enter this folder.
bool isWanted(std::string_view path, bool isDir, const IndexRoots::Scope& scope);

struct Outcome {
    bool changed = false;     // the table changed: publish
    bool lostEvents = false;  // the batch is incomplete: scan everything again
};

// Applies the batch. Every path it looks at is recorded in `touched` when given.
Outcome apply(const fswatch::FsBatch& batch, TrackTable& tracks, const IndexRoots::Scope& scope,
              TouchedPaths* touched = nullptr);

}  // namespace cratel::FileEvents
