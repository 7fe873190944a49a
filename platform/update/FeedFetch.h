#pragma once
// One download of an update feed over HTTP(S): at most `maxBytes` received, whatever the
// headers say; over within a deadline, however slowly the server answers; redirects only to
// https addresses (a feed on http, served by a test on 127.0.0.1, only to its own host); no
// cookies kept.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace cratel::update {

struct FetchResult {
    std::optional<QByteArray> body;  // the whole answer of a 200 response
    QString error;                   // why there is no body
    bool unreachable = false;        // no answer came: the server could not be reached
};

class FeedFetch {
public:
    static constexpr qint64 maxBytes = 1 << 20;
    static constexpr std::chrono::milliseconds deadline{30'000};

    // Starts the request; `done` runs once on the main thread unless cancel() comes first.
    FeedFetch(QNetworkAccessManager& network, const QUrl& address, const QByteArray& userAgent,
              std::function<void(FetchResult)> done, std::chrono::milliseconds giveUpAfter = deadline);
    ~FeedFetch();
    FeedFetch(const FeedFetch&) = delete;
    FeedFetch& operator=(const FeedFetch&) = delete;

    void cancel();
    // A redirect from `from` may be followed to `to`.
    static bool mayRedirect(const QUrl& from, const QUrl& to);

private:
    void read();
    void stop(const QString& why);
    void finish();

    QNetworkReply* reply_ = nullptr;
    QTimer* deadline_ = nullptr;
    std::function<void(FetchResult)> done_;
    QByteArray body_;
    QString stopped_;  // why the fetch was ended before its answer was whole
};

}  // namespace cratel::update
