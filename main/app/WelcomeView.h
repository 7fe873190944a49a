#pragma once
// The welcome window's content: the header, the drawing of the top bar with Cratel's icon and
// menu, the two ways in (the shortcut, the icon) and "Got it" / "Try it now". It follows the
// settings while open: a new shortcut shows at once, a new language builds it afresh.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/observable/Signal.h"

class QPushButton;

namespace cratel {

class KeyCaps;
class MenuBarPicture;
class Prefs;

class WelcomeView : public QWidget {
public:
    static constexpr int width = 540;

    WelcomeView(Prefs& prefs, std::function<void()> close, std::function<void()> tryIt, QWidget* parent = nullptr);

    QPushButton* gotItButton() const { return gotIt_; }
    QPushButton* tryButton() const { return try_; }
    KeyCaps* keyCaps() const { return keyCaps_; }
    MenuBarPicture* picture() const { return picture_; }

private:
    void build();
    QWidget* header();
    QWidget* buttons();

    Prefs& prefs_;
    std::function<void()> close_, tryIt_;
    QPointer<QWidget> content_;
    QPushButton* gotIt_ = nullptr;
    QPushButton* try_ = nullptr;
    KeyCaps* keyCaps_ = nullptr;
    MenuBarPicture* picture_ = nullptr;
    Subscription hotKeyChanges_, languageChanges_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cratel
