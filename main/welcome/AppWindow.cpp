/*
 * Wraps a content widget in a window that sizes itself: create() puts the content into a layout
 * without margins and pins its width, and from then on each layout request makes the background
 * work out its height again. The window comes back hidden, so a caller can place it with centre()
 * before bringToFront() shows it. Secondary labels from text() read their parent's palette again
 * when it changes, so a new look reaches them without the caller's help.
 */
#include "main/welcome/AppWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "main/core/AppLanguage.h"
#include "main/core/AppResources.h"
#include "main/ui/Theme.h"
#include "main/ui/WrappedText.h"

namespace cratel::AppWindow {

namespace {

// The window's background: a press on it (not on a control) moves the window. Its height is
// that of its wrapped texts at the window's fixed width, recomputed whenever the content
// changes, so no gaps open between them.
class Background : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) fit();
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The window handle is null until the native window exists. The system runs the drag from
        // here on, so no mouse moves are tracked.
        if (event->button() == Qt::LeftButton && window()->windowHandle()) window()->windowHandle()->startSystemMove();
        QWidget::mousePressEvent(event);
    }

private:
    // The layout has no margins and the content's width is fixed, so the hint's width is the
    // content's: for 460 the height is the one the texts need when wrapped at 460. An unchanged
    // size is not set again.
    void fit() {
        QLayout* l = layout();
        if (!l) return;
        const int w = l->totalSizeHint().width();
        const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
        if (size() != QSize(w, h)) setFixedSize(w, h);
    }
};

// A label in the secondary colour of whatever look its parent has now.
class SecondaryLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) recolour();
    }
    void showEvent(QShowEvent* event) override {
        recolour();
        QLabel::showEvent(event);
    }

private:
    void recolour() {
        // The parent's palette is read because the label's own WindowText already holds the colour
        // set below.
        const QPalette around = parentWidget() ? parentWidget()->palette() : QGuiApplication::palette();
        const QColor colour = Theme::secondaryLabel(around);
        // setPalette() sends another PaletteChange, which leads back here; this comparison ends
        // that loop.
        if (palette().color(QPalette::WindowText) == colour) return;
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
    }
};

}  // namespace

// The window has no parent, so the caller must delete it; the layout makes `content` its child, to
// be deleted with it.
QWidget* create(QWidget* content, int width, Prefs& prefs) {
    auto* window = new Background(nullptr);
    // CustomizeWindowHint drops the default title bar buttons, leaving those named here.
    window->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    window->setWindowIcon(QIcon(appIcon(64, 2)));
    window->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setFixedWidth(width);
    Theme::follow(*window, Theme::Surface::window, prefs);
    return window;
}

// The size must be settled before the frame is centred. With 1920 x 1040 available, a frame of 460
// x 300 lands at 730, 370.
void centre(QWidget& window) {
    window.adjustSize();
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

QLabel* text(const QString& text, int pixelSize, QFont::Weight weight, bool secondary) {
    QLabel* label = secondary ? new SecondaryLabel(text) : new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(true);
    WrappedText::keepLinesInside(*label);
    // Angle brackets in a text show as written instead of being taken for rich text.
    label->setTextFormat(Qt::PlainText);
    // Top-aligned, so texts side by side share their first line's baseline.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

QPixmap appIcon(int edge, qreal devicePixelRatio) {
    // Loaded at the first call and kept; each call then renders its own size, so edge 64 at ratio
    // 2 gives 128 device pixels.
    static const QIcon icon(QString::fromStdString(AppResources::file("icons/cratel.svg")));
    QPixmap pixmap = icon.pixmap(QSize(edge, edge), devicePixelRatio);
    return pixmap;
}

}  // namespace cratel::AppWindow
