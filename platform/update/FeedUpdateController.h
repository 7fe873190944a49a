#pragma once
// The update checker on Qt Network: fetches the feed the delegate names, compares its newest
// release with the running version and reports. Its two flags are kept in the defaults store.
#include <QByteArray>
#include <memory>
#include <string>

#include "platform/update/UpdateController.h"
#include "platform/update/UpdatePresenter.h"

class QNetworkAccessManager;

namespace cratel {
class Defaults;
}

namespace cratel::update {

class FeedFetch;

class FeedUpdateController final : public UpdateController {
public:
    static constexpr const char* checksKey = "automaticallyChecksForUpdates";
    static constexpr const char* downloadsKey = "automaticallyDownloadsUpdates";

    // `fallbackPage` is opened for a release whose own link is missing or not https.
    FeedUpdateController(Defaults& store, UpdatePresenter& presenter, std::string currentVersion,
                         std::string fallbackPage);
    ~FeedUpdateController() override;

    void setDelegate(Delegate delegate) override { delegate_ = std::move(delegate); }
    void start() override { started_ = true; }
    bool automaticallyChecks() const override;
    void setAutomaticallyChecks(bool on) override;
    bool automaticallyDownloads() const override;
    void setAutomaticallyDownloads(bool on) override;
    bool sessionInProgress() const override { return userSession_; }
    bool quietCheckRunning() const { return background_ != nullptr; }
    void checkInBackground() override;
    void checkByUser() override;

    // What the feed's bytes say about the running version (also for tests).
    static CheckOutcome evaluate(const QByteArray& feed, const std::string& currentVersion,
                                 const std::string& fallbackPage);

private:
    std::unique_ptr<FeedFetch> fetch(std::function<void(CheckOutcome)> done);
    void report(const CheckOutcome& outcome) const;

    Defaults& store_;
    UpdatePresenter& presenter_;
    std::string currentVersion_;
    std::string fallbackPage_;
    Delegate delegate_;
    bool started_ = false;
    bool userSession_ = false;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<FeedFetch> background_;
    std::unique_ptr<FeedFetch> user_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cratel::update
