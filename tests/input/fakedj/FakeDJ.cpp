// A stand-in DJ program for the deck tests: one window that takes file drops and writes each
// to a log file as "drop <x> <y> <url>" (screen coordinates of the drop), and every press,
// release and drag entering it as "press <x> <y>", "release <x> <y>", "enter".
//   --wm-class NAME       WM_CLASS class (default "Traktor")
//   --wm-instance NAME    WM_CLASS instance (default: Qt's, from argv[0])
//   --window X,Y,W,H      where the window goes
//   --log FILE            the drop log
//   --answer-ms N         takes N ms to answer each position of a drag, as a busy program may
//   --as ARGV0            runs again with this argv[0], as Wine shows a Windows path there
//   --grab-when-active    holds the pointer while its window is the active one (logs "grabbed")
// Qt takes -name, -geometry and similar options for itself: these names avoid them.
#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QWindow>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Deck final : public QWidget {
public:
    Deck(const QString& logPath, int answerMs, bool grabWhenActive)
        : log_(logPath), answerMs_(answerMs), grabWhenActive_(grabWhenActive) {
        log_.open(QIODevice::WriteOnly | QIODevice::Append);
        setAcceptDrops(true);
    }

protected:
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() != QEvent::ActivationChange || !grabWhenActive_ || !isActiveWindow()) return;
        if (windowHandle() && windowHandle()->setMouseGrabEnabled(true)) write("grabbed");
    }
    void mousePressEvent(QMouseEvent* e) override { write(QStringLiteral("press %1 %2").arg(e->globalPosition().x()).arg(e->globalPosition().y())); }
    void mouseReleaseEvent(QMouseEvent* e) override { write(QStringLiteral("release %1 %2").arg(e->globalPosition().x()).arg(e->globalPosition().y())); }
    void dragEnterEvent(QDragEnterEvent* e) override {
        write(QStringLiteral("enter"));
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        QThread::msleep(static_cast<unsigned long>(answerMs_));
        e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        const QPoint at = mapToGlobal(e->position().toPoint());
        for (const QUrl& url : e->mimeData()->urls()) {
            log_.write(QStringLiteral("drop %1 %2 %3\n").arg(at.x()).arg(at.y()).arg(QString::fromUtf8(url.toEncoded())).toUtf8());
            log_.flush();
        }
        e->acceptProposedAction();
    }

private:
    void write(const QString& line) {
        log_.write((line + '\n').toUtf8());
        log_.flush();
    }

    QFile log_;
    int answerMs_;
    bool grabWhenActive_;
};

bool flag(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == name) return true;
    return false;
}

std::string option(int argc, char** argv, const std::string& name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return argv[i + 1];
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::string as = option(argc, argv, "--as"); !as.empty()) {
        std::vector<char*> args{const_cast<char*>(as.c_str())};
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]) == "--as") ++i;
            else args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        ::execv("/proc/self/exe", args.data());
        return 127;
    }
    if (const std::string instance = option(argc, argv, "--wm-instance"); !instance.empty())
        ::setenv("RESOURCE_NAME", instance.c_str(), 1);
    QApplication app(argc, argv);
    const std::string wmClass = option(argc, argv, "--wm-class");
    QApplication::setApplicationName(QString::fromStdString(wmClass.empty() ? "Traktor" : wmClass));
    Deck deck(QString::fromStdString(option(argc, argv, "--log")), std::atoi(option(argc, argv, "--answer-ms").c_str()),
              flag(argc, argv, "--grab-when-active"));
    const QStringList rect = QString::fromStdString(option(argc, argv, "--window")).split(',');
    if (rect.size() == 4) deck.setGeometry(rect[0].toInt(), rect[1].toInt(), rect[2].toInt(), rect[3].toInt());
    else deck.resize(800, 500);
    deck.show();
    return app.exec();
}
