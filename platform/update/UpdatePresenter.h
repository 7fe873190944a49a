#pragma once
// The window of a check the user asked for, as the update checker drives it.
#include <functional>
#include <optional>
#include <string>

#include "platform/update/Appcast.h"

namespace cratel::update {

struct CheckOutcome {
    enum class Kind { newer, upToDate, failed };
    Kind kind = Kind::failed;
    std::string currentVersion;
    std::optional<Release> newest;  // newer: the release found; upToDate: the feed's newest, if any
    std::string downloadPage;       // newer: an https address to open
    std::string error;              // failed: what went wrong, in the system's words
    bool unreachable = false;       // failed: the server could not be reached (else the feed was unreadable)
};

class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    // A check began: show that it runs. `closed` must run once, when the user closes the
    // window, whether or not the outcome was shown.
    virtual void begin(std::function<void()> closed) = 0;
    virtual void show(const CheckOutcome& outcome) = 0;
    // Brings the open window to the front.
    virtual void raise() = 0;
};

}  // namespace cratel::update
