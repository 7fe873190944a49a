#pragma once
// Helpers for tests of windows: screenshots a person can open, waiting on the event loop,
// and the desktop of an X11 test program.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace cratel::testing {

class X11Session;

// The private desktop of this X11 test program, or nullptr in an offscreen program.
X11Session* desktop();

// Saves the whole desktop with every screen in its place (X11), or the widget (offscreen), as
// <build>/screenshots/<name>.png and returns the file's path.
QString saveScreenshot(const QString& name);
QString saveScreenshot(QWidget& widget, const QString& name);
// Saves one window of any program on this X server as the server holds it (ffmpeg's x11grab).
// Under a Wayland compositor the root window of its Xwayland shows nothing: grab windows.
QString saveWindowScreenshot(const QString& windowId, const QString& name);
// Saves what a Wayland compositor shows, every window in its place, when it can say (kwin's
// screenshot service); an empty path when it cannot (mutter has none without PipeWire).
QString saveCompositorScreenshot(const QString& name);

// Runs the event loop until `ready` holds or the timeout passes; returns `ready()`.
bool waitFor(const std::function<bool()>& ready, int timeoutMs = 5000);

// What a text shows in a label or tool tip of the given format: its plain text, and the
// images its markup would load and the links it would open. Found by reading the markup,
// never by laying it out (an image tag could name /dev/zero).
struct Shown {
    QString text;
    QStringList images, links;
};
Shown shown(const QString& text, Qt::TextFormat format = Qt::AutoText);
// Every label of the widget and its children, with their formats: what each shows.
std::vector<Shown> shownByLabels(const QWidget& widget);

// Shows the window and makes it the active one (it gets the keyboard); false when it does not
// become active.
bool showActive(QWidget& window);

}  // namespace cratel::testing
