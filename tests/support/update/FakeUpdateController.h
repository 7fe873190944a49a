#pragma once
// A stand-in checker for tests: it counts what it is asked to do and keeps its flags in memory.
#include "platform/update/UpdateController.h"

namespace cratel::update {

class FakeUpdateController final : public UpdateController {
public:
    void setDelegate(Delegate d) override { delegate = std::move(d); }
    void start() override { ++starts; }
    bool automaticallyChecks() const override { return checks; }
    void setAutomaticallyChecks(bool on) override { checks = on; }
    bool automaticallyDownloads() const override { return downloads; }
    void setAutomaticallyDownloads(bool on) override { downloads = on; }
    bool sessionInProgress() const override { return session; }
    void checkInBackground() override { ++quietChecks; }
    void checkByUser() override { ++userChecks; }

    Delegate delegate;
    int starts = 0, quietChecks = 0, userChecks = 0;
    bool checks = true, downloads = false, session = false;
};

}  // namespace cratel::update
