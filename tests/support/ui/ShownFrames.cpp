/*
 * Watches a window from a second thread and counts the moments when the screen showed it badly.
 * The backdrop is painted in a known colour first; then the thread repeatedly grabs the server,
 * copies the window's visible part from the root, and tests the copy for backdrop or black rows.
 * Results sit behind a mutex, so they can be read while the thread runs.
 */
#include "support/ui/ShownFrames.h"

#include <algorithm>
#include <chrono>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace cratel::testing {

namespace {

// One observation. The image is null when the window was not viewable or no part of it could be
// read; otherwise toImage() frees it.
struct Look {
    bool viewable = false;
    int shownHeight = 0;
    XImage* image = nullptr;
};

// The bottom (in root coordinates) of what `w`'s shape lets show, `y` being its top there.
int shapedBottom(Display* d, Window w, int y, int height) {
    // With the top at 100, a height of 400 and a shape 250 high at offset 0, the bottom is 350;
    // without a shape it is 500.
    Bool shaped = False, clipShaped = False;
    int bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    XShapeQueryExtents(d, w, &shaped, &bx, &by, &bw, &bh, &clipShaped, &cx, &cy, &cw, &ch);
    return y + (shaped ? std::min(int(bh) + by, height) : height);
}

// The window manager's frame around `w`: the ancestor that is a child of the root.
Window frameOf(Display* d, Window w) {
    for (Window at = w;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, at, &root, &parent, &children, &count)) return w;
        // The child list is allocated by Xlib on each query and is not needed here. A window
        // without a frame is itself a child of the root and is returned as it is.
        if (children) XFree(children);
        if (parent == root || parent == 0) return at;
        at = parent;
    }
}

Look lookAt(Display* d, Window w) {
    Look look;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return look;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    look.viewable = true;
    int bottom = shapedBottom(d, w, y, a.height);
    // The frame takes the window's new shape only once it has heard of it; until then it still
    // clips the window to the old one, and the screen shows the panel as it was.
    if (const Window frame = frameOf(d, w); frame != w) {
        // The smaller bottom wins: if the window reaches to 500 but its frame still ends at 350,
        // only the part down to 350 is on screen.
        XWindowAttributes f;
        int fx = 0, fy = 0;
        if (XGetWindowAttributes(d, frame, &f) &&
            XTranslateCoordinates(d, frame, DefaultRootWindow(d), 0, 0, &fx, &fy, &child))
            bottom = std::min(bottom, shapedBottom(d, frame, fy, f.height));
    }
    look.shownHeight = bottom - y;
    const Screen* screen = DefaultScreenOfDisplay(d);
    // Cut to the screen, because XGetImage fails with an X error when the rectangle reaches
    // outside the root. Reading the root rather than the window is what lets the backdrop show up
    // in the copy.
    const int width = std::min(a.width, WidthOfScreen(screen) - x);
    const int height = std::min(look.shownHeight, HeightOfScreen(screen) - y);
    if (x >= 0 && y >= 0 && width > 0 && height > 0)
        look.image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    return look;
}

QImage toImage(XImage* image) {
    QImage out(image->width, image->height, QImage::Format_RGB32);
    for (int row = 0; row < image->height; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(out.scanLine(row));
        // The mask drops the unused top byte, so colours compare as plain 24-bit values.
        for (int col = 0; col < image->width; ++col) line[col] = uint32_t(XGetPixel(image, col, row)) & 0xFFFFFFu;
    }
    XDestroyImage(image);
    return out;
}

}  // namespace

ShownFrames::ShownFrames(uint64_t window, uint32_t backdropRgb, int cornerRadius)
    : window_(window), backdrop_(backdropRgb & 0xFFFFFFu), corner_(cornerRadius) {
    if (Display* d = XOpenDisplay(nullptr)) {
        // Setting the background does not repaint what is already on screen; the clear does.
        XSetWindowBackground(d, DefaultRootWindow(d), backdrop_);
        XClearWindow(d, DefaultRootWindow(d));
        XCloseDisplay(d);
    }
}

ShownFrames::~ShownFrames() { stop(); }

void ShownFrames::start() {
    // Set before the thread starts, or its loop could end at once.
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void ShownFrames::stop() {
    running_ = false;
    // A joined thread is no longer joinable, so the destructor may call this again after a test
    // has done so.
    if (thread_.joinable()) thread_.join();
}

int ShownFrames::looks() const {
    std::lock_guard lock(mutex_);
    return looks_;
}

int ShownFrames::badLooks() const {
    std::lock_guard lock(mutex_);
    return bad_;
}

std::set<int> ShownFrames::heightsSeen() const {
    std::lock_guard lock(mutex_);
    return heights_;
}

QImage ShownFrames::firstBad() const {
    std::lock_guard lock(mutex_);
    return firstBad_;
}

void ShownFrames::run() {
    // The thread has its own connection. If it cannot be opened, looks() stays at 0.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    while (running_) {
        // Held still, the server shows the window's shape and pixels of one moment.
        XGrabServer(d);
        const Look look = lookAt(d, Window(window_));
        XUngrabServer(d);
        // Sends the release now; left in the buffer, it would keep other clients frozen through
        // the pixel checks below.
        XFlush(d);
        if (look.image) {
            const QImage pixels = toImage(look.image);
            const bool good = shows(pixels);
            std::lock_guard lock(mutex_);
            ++looks_;
            heights_.insert(look.shownHeight);
            // Each bad look is counted, but only the first one's picture is kept.
            if (!good && bad_++ == 0) firstBad_ = pixels;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XCloseDisplay(d);
}

bool ShownFrames::shows(const QImage& frame) const {
    for (int y = 0; y < frame.height(); ++y) {
        bool allBlack = true;
        // The corner columns are left out in every row, as the backdrop rightly shows beside
        // rounded corners. For a width of 300 and a radius of 12, columns 12 to 287 are checked.
        for (int x = corner_; x < frame.width() - corner_; ++x) {
            const uint32_t rgb = frame.pixel(x, y) & 0xFFFFFFu;
            if (rgb == backdrop_) return false;
            allBlack = allBlack && rgb == 0;
        }
        // A row black all the way across counts as not drawn yet. The width test matters when the
        // frame is no wider than both corners: no column was checked then, and allBlack is still
        // true.
        if (allBlack && frame.width() > 2 * corner_) return false;
    }
    return true;
}

}  // namespace cratel::testing
