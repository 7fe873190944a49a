#pragma once
// The update checker as the program drives it: started once, two stored flags, a quiet check
// that only reports, and a check the user asked for, which shows its outcome in a window. The
// checker announces a newer version; it never downloads or runs anything.
#include <functional>
#include <string>

namespace cratel::update {

class UpdateController {
public:
    // How the checker reaches its owner. Callbacks run on the main thread.
    struct Delegate {
        std::function<std::string()> feedAddress;             // asked afresh at every check
        std::function<void(const std::string&)> foundUpdate;  // the newer version's display text
        std::function<void()> foundNoUpdate;                  // the newest is not newer than this one
    };

    virtual ~UpdateController() = default;
    virtual void setDelegate(Delegate delegate) = 0;

    virtual void start() = 0;
    // The stored flags; the default is to check and not to download.
    virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool on) = 0;
    virtual bool automaticallyDownloads() const = 0;
    virtual void setAutomaticallyDownloads(bool on) = 0;

    // A check the user asked for runs or its window is open.
    virtual bool sessionInProgress() const = 0;
    // Fetches the feed and reports through the delegate only; a failure reports nothing.
    virtual void checkInBackground() = 0;
    // Fetches the feed and shows the outcome: the newer version with its download page, none,
    // or the failure. A second request while one is open brings that window forward.
    virtual void checkByUser() = 0;
};

}  // namespace cratel::update
