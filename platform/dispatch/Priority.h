#pragma once
// Scheduling classes of background work, mapped onto nice values and I/O priority.

namespace cratel::dispatch {

enum class Priority {
    UserInitiated,  // nice 0: a search the user waits for (it leaves the interface thread a core of its own)
    Default,        // nice 0
    Utility,        // nice 10: folder walks, library reading
    Background,     // nice 19 and idle I/O: tag reading
};

// Applies `priority` to the calling thread; failures are ignored (the work still runs).
void applyToCurrentThread(Priority priority);

}  // namespace cratel::dispatch
