// A feed download against hostile servers on 127.0.0.1: one that streams a gigabyte without a
// length, one that sends a byte at a time, and redirects off the feed's host.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

#include "platform/update/FeedFetch.h"
#include "support/ui/UiTest.h"

namespace cratel::update {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;

// Answers every request through `answer`, which gets the socket and the request's path.
class Server : public QObject {
public:
    using Answer = std::function<void(QTcpSocket&, const QByteArray& path)>;
    // listen() is given no port, so the system picks a free one, and url() reads it back. Tests
    // therefore do not compete for a fixed port number.
    explicit Server(Answer answer) : answer_(std::move(answer)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) serve(s);
        });
    }
    QString url(const QString& host, const QString& path) const {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(server_.serverPort()).arg(path);
    }
    // Paths in order of arrival, noted before the answer is sent, so a test can tell which
    // requests really reached the server.
    std::vector<QByteArray> requested;

private:
    void serve(QTcpSocket* socket) {
        // The header may come in several pieces, so it is gathered here across readyRead signals.
        // The buffer is shared with the handler and lives as long as that connection does.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n")) return;
            // "GET /feed.xml HTTP/1.1" split at the spaces has the path at index 1; value() gives
            // an empty path if there is none.
            const QByteArray path = request->split(' ').value(1);
            // Emptied so that a second request on the same connection is parsed from its own first
            // line.
            request->clear();
            requested.push_back(path);
            answer_(*socket, path);
        });
    }
    Answer answer_;
    QTcpServer server_;
};

class FeedFetchTest : public ::testing::Test {
protected:
    // Fetches `url` to its end; the result, or an error saying it never ended.
    FetchResult fetch(const QString& url, std::chrono::milliseconds deadline = FeedFetch::deadline,
                      int waitMs = 20'000) {
        // Declared before the fetch, so it outlives the fetch whose callback writes into it.
        std::optional<FetchResult> result;
        FeedFetch fetch(network, QUrl(url), "Cratel/test", [&](FetchResult r) { result = std::move(r); }, deadline);
        // waitMs is the test's own patience and separate from the deadline under test. If it runs
        // out first, the error text differs from those the tests expect, so a callback that never
        // came cannot pass for a timeout.
        if (!waitFor([&] { return result.has_value(); }, waitMs)) return {std::nullopt, "never ended"};
        return *result;
    }
    QNetworkAccessManager network;
};

const QByteArray feed = R"(<rss><channel><item><version>1.0</version></item></channel></rss>)";

// Streams a chunked answer of up to a gigabyte on a thread of its own, as fast as the reader
// takes it, so that a stalled main thread does not slow it down.
class FloodServer : public QThread {
public:
    // Returns once the thread has published its port. Until then the port is 0 and a test could
    // not build an address from it.
    FloodServer() {
        start();
        while (port == 0) QThread::yieldCurrentThread();
    }
    // quit() ends the event loop in run() and wait() joins the thread, so the atomics below are
    // not destroyed while it still uses them.
    ~FloodServer() override {
        quit();
        wait();
    }
    // These three are written on the server's thread and read on the test's, hence atomic. `sent`
    // counts the payload handed to the socket, without the chunk framing.
    std::atomic<quint16> port{0};
    std::atomic<bool> answering{false};
    std::atomic<qint64> sent{0};

protected:
    void run() override {
        // Created inside run() so that the server and its sockets belong to this thread and are
        // served by its event loop, even while the main thread sleeps.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) serve(s);
        });
        // Published last, after listening and connecting, because this store is what releases the
        // constructor.
        port = server.serverPort();
        exec();
    }

private:
    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // exchange() lets the first request start the stream and turns later ones away. The
            // same flag tells the test that the download is under way.
            if (!socket->readAll().contains("\r\n\r\n") || answering.exchange(true)) return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nTransfer-Encoding: chunked\r\n\r\n");
            // One chunk on the wire: its length in hexadecimal (65536 is 10000), a line break, the
            // data and another line break.
            const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, 'x') + "\r\n";
            // Tops the socket up to about 1 MiB of unsent data and stops there until some drains,
            // so `sent` follows the reader's pace. No closing chunk is ever written, so the answer
            // does not end by itself.
            auto more = [this, socket, chunk] {
                while (socket->bytesToWrite() < (1 << 20) && sent < (qint64(1) << 30)) {
                    socket->write(chunk);
                    sent += 64 * 1024;
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            // The first call is made by hand, because bytesWritten fires only after something has
            // been written.
            more();
        });
    }
};

TEST_F(FeedFetchTest, AChunkedAnswerStopsAtTheCapWhateverItsSize) {
    FloodServer server;
    std::optional<FetchResult> result;
    FeedFetch fetch(network, QUrl(QStringLiteral("http://127.0.0.1:%1/huge.xml").arg(server.port)), "Cratel/test",
                    [&](FetchResult r) { result = std::move(r); });
    // The pause that follows must fall in the middle of the download, so it waits until the server
    // has begun to answer.
    ASSERT_TRUE(waitFor([&] { return server.answering.load(); }));
    // A main thread busy elsewhere for a while: the download must not run on ahead of it.
    QThread::msleep(1500);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 20'000));
    EXPECT_FALSE(result->body);
    EXPECT_EQ(result->error, "The answer is larger than an update feed can be.");
    // What the server got out is what sits in buffers on the way, not the gigabyte.
    EXPECT_LT(server.sent.load(), qint64(32) << 20) << server.sent.load();
}

TEST_F(FeedFetchTest, ASlowServerIsGivenUpAtTheDeadline) {
    Server server([](QTcpSocket& socket, const QByteArray&) {
        // Promises 100000 bytes. At one byte every 100 ms they would take 10000 seconds, so the
        // body cannot be complete within the 1.5 s deadline.
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 100000\r\n\r\n");
        // The socket owns the timer, so the dripping ends when the socket is deleted.
        auto* drip = new QTimer(&socket);
        QObject::connect(drip, &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
        drip->start(100);  // a byte well within any silence limit, forever
    });
    const FetchResult r = fetch(server.url("127.0.0.1", "/slow.xml"), 1500ms);
    EXPECT_FALSE(r.body);
    EXPECT_EQ(r.error, "The update server did not answer in time.");
}

TEST_F(FeedFetchTest, AFeedOnThisComputerIsNotRedirectedToAnotherHost) {
    // The answers need the server's own address, but the lambda is written before the server
    // exists. The pointer is filled in below, before the first request is made.
    Server* self = nullptr;
    Server server([&](QTcpSocket& socket, const QByteArray& path) {
        QByteArray answer;
        if (path == "/feed.xml") {
            answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(feed.size()) + "\r\n\r\n" + feed;
        } else {
            // Both targets are this same server and port; the host is merely spelled differently.
            // "localhost" counts as another host although it means this computer too.
            const QString to = path == "/stay" ? self->url("127.0.0.1", "/feed.xml") : self->url("localhost", "/feed.xml");
            answer = "HTTP/1.1 302 Found\r\nLocation: " + to.toUtf8() + "\r\nContent-Length: 0\r\n\r\n";
        }
        socket.write(answer);
    });
    self = &server;
    const FetchResult stays = fetch(server.url("127.0.0.1", "/stay"));
    ASSERT_TRUE(stays.body) << stays.error.toStdString();
    EXPECT_EQ(*stays.body, feed);

    // Drops the paths of the first fetch, so the list compared below belongs to the second one
    // alone.
    server.requested.clear();
    const FetchResult leaves = fetch(server.url("127.0.0.1", "/leave"));
    EXPECT_FALSE(leaves.body);
    EXPECT_EQ(leaves.error, "The update feed was redirected to localhost.");
    EXPECT_EQ(server.requested, std::vector<QByteArray>{"/leave"}) << "the other host was never asked";
}

TEST(FeedFetch, RedirectsOnlyToAsSafeAnAddress) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"https://cratel.app/a.xml", "https://cdn.example.org/a.xml", true},
        {"https://cratel.app/a.xml", "http://cratel.app/a.xml", false},
        {"https://cratel.app/a.xml", "file:///etc/passwd", false},
        {"http://127.0.0.1:8000/a.xml", "http://127.0.0.1:9000/b.xml", true},
        {"http://127.0.0.1:8000/a.xml", "https://127.0.0.1/b.xml", true},
        {"http://127.0.0.1:8000/a.xml", "http://example.org/a.xml", false},
        {"http://127.0.0.1:8000/a.xml", "https://example.org/a.xml", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedFetch::mayRedirect(QUrl(c.from), QUrl(c.to)), c.allowed) << c.from << " -> " << c.to;
}

}  // namespace
}  // namespace cratel::update
