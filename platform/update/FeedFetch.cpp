/*
 * The constructor sends the request and ties the reply's signals to read(), stop() and finish().
 * read() gathers the body under the size limit, stop() records a reason and aborts, and finish()
 * turns whatever happened into one FetchResult. cancel(), also run by the destructor, drops the
 * callback first, so no result is delivered after it.
 */
#include "platform/update/FeedFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace cratel::update {

namespace {
constexpr int maxRedirects = 5;
}  // namespace

FeedFetch::FeedFetch(QNetworkAccessManager& network, const QUrl& address, const QByteArray& userAgent,
                     std::function<void(FetchResult)> done, std::chrono::milliseconds giveUpAfter)
    : done_(std::move(done)) {
    QNetworkRequest request(address);
    // Under this policy Qt holds a redirect until redirectAllowed is emitted, which the handler
    // below does only after mayRedirect agrees.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    reply_ = network.get(request);
    // Qt would otherwise take in all a server sends, ahead of us, however much that is.
    reply_->setReadBufferSize(64 * 1024);
    // The reply's own address is already the new one when it tells of a redirect.
    QObject::connect(reply_, &QNetworkReply::redirected, reply_, [this, from = address](const QUrl& to) mutable {
        if (!mayRedirect(from, to)) return stop(QStringLiteral("The update feed was redirected to %1.").arg(to.host()));
        from = to;
        Q_EMIT reply_->redirectAllowed();
    });
    // A feed is a few kilobytes: anything that announces more is not one.
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this] {
        // A missing length header reads as 0 and passes; read() still counts the bytes that
        // arrive.
        if (reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            stop(QStringLiteral("The answer is larger than an update feed can be."));
    });
    QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { read(); });
    QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] { finish(); });
    // The timer belongs to the reply and is deleted with it. It is not restarted when data
    // arrives, so it limits the whole fetch.
    deadline_ = new QTimer(reply_);
    deadline_->setSingleShot(true);
    QObject::connect(deadline_, &QTimer::timeout, reply_, [this] { stop(QStringLiteral("The update server did not answer in time.")); });
    deadline_->start(giveUpAfter);
}

FeedFetch::~FeedFetch() { cancel(); }

bool FeedFetch::mayRedirect(const QUrl& from, const QUrl& to) {
    // From https, another https host is fine; from http, https is allowed only on the same host. A
    // step from https down to http is refused.
    if (to.scheme() == QLatin1String("https")) return from.scheme() == QLatin1String("https") || to.host() == from.host();
    return to.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("http") && to.host() == from.host();
}

void FeedFetch::cancel() {
    done_ = nullptr;
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // abort() can emit finished at once, so the signals must be cut off before it.
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
}

void FeedFetch::read() {
    // Asks for one byte beyond the limit so that excess shows: with 1,048,000 bytes held it reads
    // at most 577, and a total of 1,048,577 is too large.
    body_ += reply_->read(maxBytes + 1 - body_.size());
    if (body_.size() > maxBytes) stop(QStringLiteral("The answer is larger than an update feed can be."));
}

// Ends the fetch at once: abort() finishes the reply, which reports the reason given here.
void FeedFetch::stop(const QString& why) {
    if (!reply_ || !stopped_.isEmpty()) return;
    stopped_ = why;
    // finish() may run inside this call, and its callback may destroy this object, so nothing may
    // touch members afterwards.
    reply_->abort();
}

void FeedFetch::finish() {
    QNetworkReply* reply = reply_;
    if (!reply) return;
    // Cleared before the callback runs, so a destructor called from there finds no reply left to
    // abort.
    reply_ = nullptr;
    deadline_->stop();
    reply->deleteLater();
    FetchResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!stopped_.isEmpty()) {
        result.error = stopped_;
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
        // Below 200 the network or a proxy failed; from 200 on the server answered.
        result.unreachable = reply->error() < QNetworkReply::ContentAccessDenied;
    } else if (status != 200) {
        result.error = QStringLiteral("HTTP status %1").arg(status);
    } else {
        body_ += reply->readAll();
        if (body_.size() > maxBytes) result.error = QStringLiteral("The answer is larger than an update feed can be.");
        else result.body = std::move(body_);
    }
    // The callback is moved to a local first: it may delete this FeedFetch, and would otherwise
    // destroy itself while running.
    if (auto done = std::move(done_)) done(std::move(result));
}

}  // namespace cratel::update
