#pragma once
// What the welcome and what's-new windows share: a floating window with a close button,
// moved by dragging its background, laid out in the interface language's direction, and
// texts in the sizes and label colours those windows use. Sizes are logical pixels.
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace cratel {
class Prefs;
}

namespace cratel::AppWindow {

// A top-level window around `content`: title bar with a close button only, above other
// windows, its width fixed and its height that of the content, in the look the settings
// give. The window starts hidden.
QWidget* create(QWidget* content, int width, Prefs& prefs);
// Centres the window on its screen, then raises and activates it.
void centre(QWidget& window);
void bringToFront(QWidget& window);

// A text label; `secondary` draws it in the secondary label colour of the look around it.
QLabel* text(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal, bool secondary = false);
inline constexpr int calloutSize = 12;

// The program's icon at `edge` logical pixels.
QPixmap appIcon(int edge, qreal devicePixelRatio);

}  // namespace cratel::AppWindow
