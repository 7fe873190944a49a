// Update checks over real HTTP against a server on 127.0.0.1 run by the test: what each kind
// of feed does to the published version and to the window of a check the user asked for.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <memory>

#include "main/core/L.h"
#include "main/update/UpdateDialog.h"
#include "main/update/Updater.h"
#include "platform/defaults/Defaults.h"
#include "platform/update/FeedUpdateController.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

using testing::waitFor;

// Builds a feed with a single item whose link ends in the same version, so the page a test sees
// opened tells which item was read. The version goes in unescaped and must be plain text.
std::string feedWith(const std::string& version) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:cratel="https://cratel.app/xmlns/appcast"><channel>
<item><title>Cratel</title><cratel:version>)" +
           version + "</cratel:version><link>https://example.org/cratel/" + version + "</link></item></channel></rss>";
}

// Answers each request with the body stored for its path (404 otherwise) and records the paths.
class FeedServer : public QObject {
public:
    FeedServer() {
        // With no port given the system picks a free one, so base() is valid as soon as the
        // constructor ends. The server lives on the test's own thread and answers only while the
        // event loop runs.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) serve(s);
        });
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    std::map<std::string, std::string> bodies;
    std::vector<std::string> requested;

private:
    void serve(QTcpSocket* socket) {
        // A request may arrive in several pieces. The buffer is shared with the readyRead handler
        // and lives as long as that connection does.
        auto request = std::make_shared<QByteArray>();
        // Sockets from nextPendingConnection belong to the server and would otherwise stay until
        // it is destroyed.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // The blank line ends the headers; a GET has no body, so the request is then complete.
            if (!request->contains("\r\n\r\n")) return;
            // The second word of the request line: "GET /newer.xml HTTP/1.1" gives "/newer.xml".
            // value() yields an empty path instead of reading out of range when there is no second
            // word.
            const std::string path = request->split(' ').value(1).toStdString();
            requested.push_back(path);
            auto it = bodies.find(path);
            const std::string body = it == bodies.end() ? "not here" : it->second;
            const std::string status = it == bodies.end() ? "404 Not Found" : "200 OK";
            socket->write(QByteArray::fromStdString("HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\n" +
                                                    "Content-Length: " + std::to_string(body.size()) +
                                                    "\r\nConnection: close\r\n\r\n" + body));
            // Closes only once the queued bytes are written, so the answer is not cut short here.
            socket->disconnectFromHost();
        });
    }
    QTcpServer server_;
};

// A port nothing listens on: the connection is refused.
std::string refusedBase() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Read before close(), after which serverPort() returns 0.
    const auto port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + std::to_string(port);
}

class UpdateChecksTest : public ::testing::Test {
protected:
    UpdateChecksTest() {
        // The provider is process-wide. It is pinned to English because the tests compare the
        // dialog's texts word for word, and dropped in the destructor so that it does not reach
        // later tests.
        setLanguageProvider([] { return std::string("en"); });
        dialog.openPage = [this](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    }
    ~UpdateChecksTest() override { setLanguageProvider(nullptr); }

    // Overrides the feed chosen by language from the next check on, and stays in the store until
    // it is set again.
    void useFeed(const std::string& address) { store.set(Updater::testFeedKey, address); }
    // A quiet check to its answer (or to its silent failure).
    void quietCheck() {
        // The check has to be running when this returns; without the assertion below, the wait
        // would pass at once for a check that never began.
        controller.checkInBackground();
        ASSERT_TRUE(controller.quietCheckRunning());
        ASSERT_TRUE(waitFor([&] { return !controller.quietCheckRunning(); }, 10'000));
        QCoreApplication::processEvents();  // the answer's turn on the main queue
    }

    // The order of these members matters: each is built from earlier ones, and the updater needs
    // the server already listening to get its address. Destruction runs the other way, so the
    // updater and controller go before what they refer to. The controller is told that "1.0" is
    // running, which the feeds' versions are measured against.
    testing::TempDir dir;
    Defaults store{dir.file("defaults.json")};
    Prefs prefs{store, {"en_US"}, dir.path()};
    FeedServer server;
    UpdateDialog dialog{prefs};
    update::FeedUpdateController controller{store, dialog, "1.0", Updater::downloadPage};
    Updater updater{controller, prefs, store, server.base()};
    std::vector<std::string> opened;
};

TEST_F(UpdateChecksTest, QuietChecksPublishWhatEachFeedSays) {
    // The broken feed stops in mid-element although it names 2.0. The huge one is well-formed and
    // names 3.0, followed by 2 << 20 = 2,097,152 spaces, so only its size can keep 3.0 from being
    // published.
    server.bodies = {{"/newer.xml", feedWith("1.1")},
                     {"/equal.xml", feedWith("1.0")},
                     {"/older.xml", feedWith("0.9")},
                     {"/broken.xml", "<rss><channel><item><cratel:version>2.0"},
                     {"/huge.xml", feedWith("3.0") + std::string(2 << 20, ' ')}};
    // The steps share one updater, and each starts from what the step before left. The first
    // publishes 1.1 so the failures have an answer to preserve; 1.1 is published again after the
    // equal feed so that the older one has something to clear.
    struct Step {
        std::string feed;
        std::optional<std::string> after;
    } steps[] = {
        {server.base() + "/newer.xml", "1.1"},
        {server.base() + "/broken.xml", "1.1"},  // a failure leaves the last answer
        {server.base() + "/huge.xml", "1.1"},
        {server.base() + "/missing.xml", "1.1"},
        {refusedBase() + "/newer.xml", "1.1"},
        {server.base() + "/equal.xml", std::nullopt},
        {server.base() + "/newer.xml", "1.1"},
        {server.base() + "/older.xml", std::nullopt},
    };
    for (const auto& step : steps) {
        useFeed(step.feed);
        quietCheck();
        EXPECT_EQ(updater.availableVersion.get(), step.after) << step.feed;
    }
    EXPECT_FALSE(dialog.window());  // quiet checks show nothing
}

TEST_F(UpdateChecksTest, TheFeedOfTheInterfaceLanguageIsAsked) {
    // No feed is set in the store here, so the path comes from the language. Only the Hebrew feed
    // names a newer version, so 1.2 also proves which body was read.
    server.bodies = {{"/appcast-en.xml", feedWith("1.0")}, {"/appcast-he.xml", feedWith("1.2")}};
    quietCheck();
    EXPECT_EQ(server.requested.back(), "/appcast-en.xml");
    EXPECT_FALSE(updater.availableVersion.get());
    prefs.language = "he";
    quietCheck();
    EXPECT_EQ(server.requested.back(), "/appcast-he.xml");
    EXPECT_EQ(updater.availableVersion.get(), "1.2");
}

TEST_F(UpdateChecksTest, TheUsersCheckShowsTheNewVersionAndOpensItsPage) {
    server.bodies = {{"/appcast-en.xml", feedWith("1.3")}};
    updater.checkForUpdates();
    // The window is up as soon as the request is made, before the server has answered.
    ASSERT_TRUE(dialog.window());
    EXPECT_EQ(dialog.window()->text().toStdString(), "Checking for updates…");
    EXPECT_TRUE(controller.sessionInProgress());
    ASSERT_TRUE(waitFor([&] { return dialog.window()->text().contains("1.3"); }));
    EXPECT_EQ(dialog.window()->text().toStdString(), "Cratel 1.3 is available");
    // Published on the main queue's next turn.
    EXPECT_TRUE(waitFor([&] { return updater.availableVersion.get() == "1.3"; }));

    updater.checkForUpdates();  // a second request only brings the window forward
    EXPECT_EQ(server.requested.size(), 1u);

    QAbstractButton* open = nullptr;
    for (auto* b : dialog.window()->buttons())
        if (b->text() == "Open Download Page") open = b;
    ASSERT_TRUE(open);
    testing::saveScreenshot(*dialog.window(), "update-found-en");
    open->click();
    // The address is the one in the feed's item, not the general download page given to the
    // controller.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/cratel/1.3"});
    EXPECT_TRUE(waitFor([&] { return !controller.sessionInProgress(); }));
}

TEST_F(UpdateChecksTest, TheUsersCheckTellsUpToDateAndFailure) {
    server.bodies = {{"/appcast-en.xml", feedWith("1.0")}};
    updater.checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return dialog.window()->text() == "You're up to date"; }));
    EXPECT_EQ(dialog.window()->informativeText().toStdString(), "Cratel 1.0 is the newest version.");
    // The session lasts until its window is dismissed. It has to end before the next check, since
    // a request during a session would only raise the old window.
    dialog.window()->buttons().first()->click();
    ASSERT_TRUE(waitFor([&] { return !controller.sessionInProgress(); }));

    // A refused connection: the server could not be reached.
    useFeed(refusedBase() + "/appcast-en.xml");
    updater.checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return dialog.window() && dialog.window()->text() == "Couldn't check for updates"; }));
    const std::string refused = dialog.window()->informativeText().toStdString();
    // The brackets hold the detail of the network error, so only the fixed opening and the word
    // "refused" are compared.
    EXPECT_TRUE(refused.starts_with("The update server could not be reached. Try again later. (")) << refused;
    EXPECT_NE(refused.find("refused"), std::string::npos) << refused;
    testing::saveScreenshot(*dialog.window(), "update-failed-en");
    dialog.window()->buttons().first()->click();
    ASSERT_TRUE(waitFor([&] { return !controller.sessionInProgress(); }));

    // An answer that is no feed: the feed could not be read, whatever the connection.
    server.bodies = {{"/appcast-en.xml", "<html>not a feed</html>"}};
    // The refused address is still in the store and has to be replaced, or the server would not be
    // asked.
    useFeed(server.base() + "/appcast-en.xml");
    updater.checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return dialog.window() && dialog.window()->text() == "Couldn't check for updates"; }));
    const std::string unreadable = dialog.window()->informativeText().toStdString();
    EXPECT_TRUE(unreadable.starts_with("The update feed could not be read. (")) << unreadable;
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateChecksTest, ClosingTheWindowWhileCheckingEndsTheSession) {
    server.bodies = {{"/appcast-en.xml", feedWith("1.5")}};
    updater.checkForUpdates();
    ASSERT_TRUE(dialog.window());
    // Dismisses the dialog as Escape does; the session must be over when this returns, with no
    // turn of the event loop in between.
    dialog.window()->reject();
    EXPECT_FALSE(controller.sessionInProgress());
    // The condition is never true, so this just runs events for 300 ms: time for a late answer to
    // arrive, which must not bring the window back.
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(dialog.window());
}

}  // namespace
}  // namespace cratel
