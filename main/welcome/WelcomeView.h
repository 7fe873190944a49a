#pragma once
// The welcome window's content: the header, the drawing of the top bar with Cratel's icon and
// menu, the two ways in (the shortcut, the icon) and "Got it" / "Try it now". A shortcut that
// does not work here is not offered: the first step says why and holds the recorder instead.
// Without a tray the second way in is starting the program again (or the bus signal). It
// follows the settings and the shortcut's state while open, building itself afresh.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/observable/Published.h"
#include "platform/observable/Signal.h"

class QPushButton;

namespace cratel {

class HotKeyManager;
class KeyCaps;
class TopBarPicture;
class Prefs;
class ShortcutRecorder;

class WelcomeView : public QWidget {
public:
    static constexpr int width = 540;

    // `hotkeys` tells whether the shortcut works (none: it does); `trayAvailable` whether a
    // tray shows the icon (empty: one does).
    WelcomeView(Prefs& prefs, HotKeyManager* hotkeys, std::function<bool()> trayAvailable, std::function<void()> close,
                std::function<void()> tryIt, QWidget* parent = nullptr);

    QPushButton* gotItButton() const { return gotIt_; }
    QPushButton* tryButton() const { return try_; }
    // The shortcut's key cap while it works, else null.
    KeyCaps* keyCaps() const { return keyCaps_; }
    // The recorder while the shortcut does not work, else null.
    ShortcutRecorder* recorder() const { return recorder_; }
    // Why the shortcut does not work, or the recorder's own error; null while it works.
    QWidget* problem() const { return problem_; }
    // The drawn tray and its menu; null without a tray.
    TopBarPicture* picture() const { return picture_; }

private:
    void build();
    void buildLater();
    QWidget* header(bool tray);
    QWidget* shortcutStep(bool works);
    QWidget* buttons();
    bool shortcutWorks() const;

    Prefs& prefs_;
    HotKeyManager* hotkeys_;
    std::function<bool()> trayAvailable_;
    std::function<void()> close_, tryIt_;
    QPointer<QWidget> content_;
    QPushButton* gotIt_ = nullptr;
    QPushButton* try_ = nullptr;
    KeyCaps* keyCaps_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    QWidget* problem_ = nullptr;
    TopBarPicture* picture_ = nullptr;
    Published<std::optional<std::string>> recorderError_{std::nullopt};
    std::vector<Subscription> subscriptions_;
    bool buildQueued_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cratel
