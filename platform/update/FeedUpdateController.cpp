/*
 * Both kinds of check share fetch(), which downloads the feed and passes its bytes to evaluate()
 * or turns a download error into a failed outcome. The quiet check tells only the delegate; the
 * user's check also drives the presenter's window. Each running FeedFetch is held in its own
 * member, and destroying it cancels the download. Callbacks that may outlive the controller hold a
 * weak pointer to alive_ and do nothing once it has expired.
 */
#include "platform/update/FeedUpdateController.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include "platform/defaults/Defaults.h"
#include "platform/update/FeedFetch.h"

namespace cratel::update {

namespace {

// Decides whether a release's own link may be opened. The host test turns away an address that has
// the scheme alone.
bool isHttps(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace

FeedUpdateController::FeedUpdateController(Defaults& store, UpdatePresenter& presenter, std::string currentVersion,
                                           std::string fallbackPage)
    : store_(store),
      presenter_(presenter),
      currentVersion_(std::move(currentVersion)),
      fallbackPage_(std::move(fallbackPage)) {}

// Defined here because the header only declares FeedFetch and QNetworkAccessManager, and
// unique_ptr needs the full types to delete them.
FeedUpdateController::~FeedUpdateController() = default;

bool FeedUpdateController::automaticallyChecks() const { return store_.asBool(checksKey).value_or(true); }
void FeedUpdateController::setAutomaticallyChecks(bool on) { store_.set(checksKey, on); }
bool FeedUpdateController::automaticallyDownloads() const { return store_.asBool(downloadsKey).value_or(false); }
void FeedUpdateController::setAutomaticallyDownloads(bool on) { store_.set(downloadsKey, on); }

CheckOutcome FeedUpdateController::evaluate(const QByteArray& feed, const std::string& currentVersion,
                                            const std::string& fallbackPage) {
    // The kind starts as failed, so the early return below needs to set only the error.
    CheckOutcome outcome;
    outcome.currentVersion = currentVersion;
    const auto appcast = Appcast::parse(std::string_view(feed.constData(), static_cast<size_t>(feed.size())));
    const auto current = VersionNumber::parse(currentVersion);
    if (!appcast || !current) {
        outcome.error = "The update feed is not in the expected format.";
        return outcome;
    }
    outcome.newest = appcast->newest();
    // A feed without releases counts as up to date. Running 1.2, a newest release of 1.2 is up to
    // date and 1.3 is newer.
    if (!outcome.newest || outcome.newest->version <= *current) {
        outcome.kind = CheckOutcome::Kind::upToDate;
        return outcome;
    }
    outcome.kind = CheckOutcome::Kind::newer;
    outcome.downloadPage = isHttps(outcome.newest->link) ? outcome.newest->link : fallbackPage;
    return outcome;
}

std::unique_ptr<FeedFetch> FeedUpdateController::fetch(std::function<void(CheckOutcome)> done) {
    const std::string address = delegate_.feedAddress ? delegate_.feedAddress() : std::string();
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // Made at the first check and reused. It is declared before the two fetches, so it is
    // destroyed after them and outlives the replies they abort.
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    const QByteArray agent = QByteArray("Cratel/") + QByteArray::fromStdString(currentVersion_);
    return std::make_unique<FeedFetch>(
        *network_, url, agent, [this, done = std::move(done), alive = std::weak_ptr<bool>(alive_)](FetchResult r) {
            if (alive.expired()) return;
            if (!r.body) {
                CheckOutcome failed;
                failed.currentVersion = currentVersion_;
                failed.error = r.error.toStdString();
                failed.unreachable = r.unreachable;
                done(failed);
                return;
            }
            done(evaluate(*r.body, currentVersion_, fallbackPage_));
        });
}

void FeedUpdateController::report(const CheckOutcome& outcome) const {
    // evaluate() sets newest whenever the kind is newer, so it can be read here without a test. A
    // failed outcome matches neither branch.
    if (outcome.kind == CheckOutcome::Kind::newer && delegate_.foundUpdate) {
        delegate_.foundUpdate(outcome.newest->displayVersion);
    } else if (outcome.kind == CheckOutcome::Kind::upToDate && delegate_.foundNoUpdate) {
        delegate_.foundNoUpdate();
    }
}

void FeedUpdateController::checkInBackground() {
    if (background_) return;  // one quiet check at a time
    background_ = fetch([this](CheckOutcome outcome) {
        // The reply is deleted by Qt later; the fetch object may go now.
        auto finished = std::move(background_);
        (void)finished;
        report(outcome);
    });
}

void FeedUpdateController::checkByUser() {
    if (userSession_) {
        presenter_.raise();
        return;
    }
    // Stays set after the outcome is shown, until the window closes; until then a further request
    // only raises the window.
    userSession_ = true;
    presenter_.begin([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        userSession_ = false;
        // Destroying the fetch drops its callback, so no outcome arrives for a closed window.
        user_.reset();  // closing the window while the check runs cancels it
    });
    user_ = fetch([this](CheckOutcome outcome) {
        auto finished = std::move(user_);
        (void)finished;
        report(outcome);
        // Tested after report(), since the delegate's callback may have led to the window being
        // closed.
        if (userSession_) presenter_.show(outcome);
    });
}

}  // namespace cratel::update
