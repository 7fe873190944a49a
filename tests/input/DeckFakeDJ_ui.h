#pragma once
// The stand-in DJ program of the deck tests, started on the test's desktop: a window of a
// chosen WM_CLASS that logs the file drops it receives.
#include <sys/types.h>

#include <QFile>
#include <QPoint>
#include <QString>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "main/input/DeckLoader.h"
#include "main/input/DragSourceView.h"
#include "platform/x11/WindowList.h"
#include "platform/x11/X11SyntheticMouse.h"
#include "platform/x11/X11WindowList.h"
#include "support/TempDir.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"

namespace cratel::testing {

struct Drop {
    QPoint at;
    QString url;
};

class FakeDJ {
public:
    // Starts it with `extra` options (see FakeDJ.cpp) on `session` (default: the test's desktop).
    explicit FakeDJ(std::vector<std::string> extra, X11Session* session = desktop()) : session_(session) {
        std::vector<std::string> argv{CRATEL_FAKE_DJ, "--log", log_.file("drops.log")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        pid_ = session_->start(argv);
    }
    ~FakeDJ() {
        if (pid_ > 0) session_->stop(pid_);
    }
    FakeDJ(const FakeDJ&) = delete;
    FakeDJ& operator=(const FakeDJ&) = delete;

    pid_t pid() const { return pid_; }

    // Its window as `list` shows it, once it does.
    std::optional<x11::WindowInfo> waitForWindow(x11::WindowList& list, int timeoutMs = 10000) const {
        std::optional<x11::WindowInfo> found;
        waitFor(
            [&] {
                for (const auto& w : list.onScreenFrontToBack())
                    if (w.pid == pid_) found = w;
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    // The first word of each line of its log: "press", "release", "enter", "grabbed", "drop".
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        QFile file(QString::fromStdString(log_.file("drops.log")));
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) out.push_back(line.split(' ').first().toStdString());
        return out;
    }
    bool logged(const std::string& event) const {
        const auto all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }

    std::vector<Drop> drops() const {
        std::vector<Drop> out;
        QFile file(QString::fromStdString(log_.file("drops.log")));
        if (!file.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 4 && parts[0] == "drop")
                out.push_back({QPoint(parts[1].toInt(), parts[2].toInt()), QString::fromUtf8(parts[3])});
        }
        return out;
    }

private:
    X11Session* session_;
    TempDir log_;
    pid_t pid_ = -1;
};

// A deck loader on the test's desktop, with its points in a store of its own.
struct DesktopDeck {
    TempDir dir;
    Defaults store{dir.file("defaults.json")};
    x11::X11WindowList windows;
    x11::X11SyntheticMouse mouse;
    DragSourceView source;
    DeckLoader loader{{windows, mouse, source, store, [] { return nullptr; }, dispatch::mainQueue()}};
};

}  // namespace cratel::testing
