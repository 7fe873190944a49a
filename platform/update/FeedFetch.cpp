#include "platform/update/FeedFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace cratel::update {

namespace {
constexpr int silenceTimeoutMs = 30'000;
constexpr int maxRedirects = 5;
}  // namespace

FeedFetch::FeedFetch(QNetworkAccessManager& network, const QUrl& address, const QByteArray& userAgent,
                     std::function<void(FetchResult)> done)
    : done_(std::move(done)) {
    QNetworkRequest request(address);
    request.setTransferTimeout(silenceTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    reply_ = network.get(request);
    // A feed is a few kilobytes: anything that announces or sends more is not one.
    QObject::connect(reply_, &QNetworkReply::downloadProgress, reply_, [this](qint64 received, qint64 total) {
        if (received <= maxBytes && total <= maxBytes) return;
        tooLarge_ = true;
        reply_->abort();
    });
    QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] { finish(); });
}

FeedFetch::~FeedFetch() { cancel(); }

void FeedFetch::cancel() {
    done_ = nullptr;
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
}

void FeedFetch::finish() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    FetchResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge_) {
        result.error = QStringLiteral("The answer is larger than an update feed can be.");
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
        // Below 200 the network or a proxy failed; from 200 on the server answered.
        result.unreachable = reply->error() < QNetworkReply::ContentAccessDenied;
    } else if (status != 200) {
        result.error = QStringLiteral("HTTP status %1").arg(status);
    } else {
        result.body = reply->readAll();
    }
    if (auto done = std::move(done_)) done(std::move(result));
}

}  // namespace cratel::update
