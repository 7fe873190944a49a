/*
 * Turns what a test has on screen into something it can check: picture files in one shared folder,
 * and the text, links and image names behind labels. The picture functions differ in where the
 * pixels come from: Qt's screens, the widget's own painting, ffmpeg, or a compositor that sends
 * them through a pipe. Reusing a name replaces the earlier picture. Waits run the Qt event loop
 * instead of sleeping, so windows go on painting and answering meanwhile, and showActive relies on
 * that to see its window become active.
 */
#include "support/ui/UiTest.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

namespace cratel::testing {

namespace {
QString screenshotPath(const QString& name) {
    QDir().mkpath(CRATEL_SCREENSHOT_DIR);
    return QString(CRATEL_SCREENSHOT_DIR) + "/" + name + ".png";
}
}  // namespace

QString saveScreenshot(const QString& name) {
    const QString path = screenshotPath(name);
    QTest::qWait(100);  // let pending paints reach the server
    // Every screen in its place on the desktop.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Black stays visible where no screen covers the desktop, for instance below the shorter of
    // two screens.
    QImage image(desktop.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The desktop may begin at negative coordinates: with its left edge at -1440, a screen at
    // -1440 is drawn at 0 and one at 0 is drawn at 1440.
    for (QScreen* screen : QGuiApplication::screens())
        painter.drawPixmap(screen->geometry().topLeft() - desktop.topLeft(), screen->grabWindow(0));
    painter.end();
    image.save(path);
    return path;
}

QString saveScreenshot(QWidget& widget, const QString& name) {
    const QString path = screenshotPath(name);
    QCoreApplication::processEvents();
    widget.grab().save(path);
    return path;
}

QString saveWindowScreenshot(const QString& windowId, const QString& name) {
    const QString path = screenshotPath(name);
    QTest::qWait(100);  // let pending paints reach the server
    // This blocks without running the event loop, so painting has to be done before it. One frame
    // is asked for because a grab of a live display has no end of its own.
    QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "x11grab", "-window_id", windowId, "-i",
                                 QString::fromLocal8Bit(qgetenv("DISPLAY")), "-frames:v", "1", path});
    return path;
}

QString saveCompositorScreenshot(const QString& name) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                                      "org.kde.KWin.ScreenShot2", "CaptureWorkspace");
    call << QVariantMap{{"include-cursor", false}} << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    ::close(fds[1]);
    // Asynchronous, so that this thread can empty the pipe meanwhile; a writer facing a full pipe
    // would block.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 10'000);
    // The compositor writes the pixels from a thread of its own and closes the pipe after.
    QByteArray pixels;
    for (char buffer[65536];;) {
        pollfd p{fds[0], POLLIN, 0};
        // The limit applies to each wait for data, not to the whole transfer.
        if (::poll(&p, 1, 10'000) <= 0) break;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        pixels.append(buffer, n);
    }
    ::close(fds[0]);
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().first());
    const int width = info.value("width").toInt(), height = info.value("height").toInt();
    const int stride = info.value("stride").toInt();
    // Guards the image below against reading past a short transfer: 900 lines at a stride of 5760
    // need 5,184,000 bytes. The product is widened first so that it cannot overflow an int.
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height) return {};
    // The image borrows the bytes of `pixels` without copying them, so it must be saved while they
    // live.
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                       QImage::Format(info.value("format").toInt()));
    const QString path = screenshotPath(name);
    return image.save(path) ? path : QString();
}

bool waitFor(const std::function<bool()>& ready, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        // Asks once more, since the condition may have come true since the loop's check.
        if (timer.elapsed() > timeoutMs) return ready();
        QTest::qWait(10);
    }
    return true;
}

Shown shown(const QString& text, Qt::TextFormat format) {
    // Only rich text is parsed; other formats, Markdown included, come back unchanged with no
    // images or links.
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return {text, {}, {}};
    QTextDocument document;
    document.setHtml(text);
    Shown out{document.toPlainText(), {}, {}};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment has one uniform format, so a link with a bold word in its middle is three
            // fragments and is listed three times. A linked image adds to both lists.
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) out.images.push_back(format.toImageFormat().name());
            if (format.isAnchor()) out.links.push_back(format.anchorHref());
        }
    return out;
}

std::vector<Shown> shownByLabels(const QWidget& widget) {
    std::vector<Shown> out;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty()) out.push_back(shown(label->text(), label->textFormat()));
    return out;
}

bool showActive(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    // The window manager may pass over a request that comes while it maps the window.
    for (int attempt = 0; attempt < 5 && !window.isActiveWindow(); ++attempt) {
        window.activateWindow();
        // Ends as soon as the window is active, so five ignored requests cost about five seconds.
        waitFor([&] { return window.isActiveWindow(); }, 1000);
    }
    return window.isActiveWindow();
}

}  // namespace cratel::testing
