#include "support/ui/UiTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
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
    QImage image(desktop.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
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

bool waitFor(const std::function<bool()>& ready, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeoutMs) return ready();
        QTest::qWait(10);
    }
    return true;
}

Shown shown(const QString& text, Qt::TextFormat format) {
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return {text, {}, {}};
    QTextDocument document;
    document.setHtml(text);
    Shown out{document.toPlainText(), {}, {}};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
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
        waitFor([&] { return window.isActiveWindow(); }, 1000);
    }
    return window.isActiveWindow();
}

}  // namespace cratel::testing
