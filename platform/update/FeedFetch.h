#pragma once
// One download of an update feed over HTTP(S): at most `maxBytes`, given up after 30 s of
// silence, redirects only to addresses at least as safe, no cookies kept.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace cratel::update {

struct FetchResult {
    std::optional<QByteArray> body;  // the whole answer of a 200 response
    QString error;                   // why there is no body
    bool unreachable = false;        // no answer came: the server could not be reached
};

class FeedFetch {
public:
    static constexpr qint64 maxBytes = 1 << 20;

    // Starts the request; `done` runs once on the main thread unless cancel() comes first.
    FeedFetch(QNetworkAccessManager& network, const QUrl& address, const QByteArray& userAgent,
              std::function<void(FetchResult)> done);
    ~FeedFetch();
    FeedFetch(const FeedFetch&) = delete;
    FeedFetch& operator=(const FeedFetch&) = delete;

    void cancel();

private:
    void finish();

    QNetworkReply* reply_ = nullptr;
    std::function<void(FetchResult)> done_;
    bool tooLarge_ = false;
};

}  // namespace cratel::update
