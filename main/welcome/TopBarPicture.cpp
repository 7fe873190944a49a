/*
 * Paints a small desktop scene in code, without child widgets. While the picture is visible a
 * looping animation moves pulse_ from 0 to 1 and asks for repaints, and paintStatusItem() turns
 * that value into the ring's size and opacity. Painting goes from back to front: the gradient, the
 * strip clipped to the rounded corners, then the menu at menuRect(). The strip is filled from both
 * ends by two running positions, which paintGlyph() helps to advance by returning the width it
 * used. StatusIcon::symbol() gives the standalone icon and the bar the same symbol.
 */
#include "main/welcome/TopBarPicture.h"

#include <QPainter>
#include <QPainterPath>

#include "main/core/AppLanguage.h"
#include "main/core/HotKeyCombo.h"
#include "main/core/L.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {

constexpr int stripHeight = 26, stripInset = 12, stripSpacing = 14, corner = 12;
constexpr int menuWidth = 232, menuInset = 5, rowHeight = 24, menuTop = 30, menuTrailing = 128;
constexpr int statusBox = 30, glyphSize = 13, statusIconSize = 14;

QString q(const std::string& s) { return QString::fromStdString(s); }

QFont pixelFont(const QFont& base, int size, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

struct MenuRow {
    QString title, shortcut;
    bool highlighted;
};

}  // namespace

// The symbol is looked up once here. When there is none the widget keeps its size and paints
// nothing.
StatusIcon::StatusIcon(QWidget* parent) : QWidget(parent), symbol_(symbol()) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::optional<Symbol> StatusIcon::symbol() {
    return Symbol::image({"waveform.and.magnifyingglass", "magnifyingglass"}, "edit-find",
                         statusIconSize, QFont::DemiBold);
}

QSize StatusIcon::sizeHint() const {
    const int edge = Symbol::edgeFor(statusIconSize);
    return {edge, edge};
}

void StatusIcon::paintEvent(QPaintEvent*) {
    if (!symbol_) return;
    QPainter p(this);
    const int edge = Symbol::edgeFor(statusIconSize);
    // The square stays centred if the widget is given another size. The colour is read at each
    // paint, so the icon follows a palette change.
    const QRect box(QPoint((width() - edge) / 2, (height() - edge) / 2), QSize(edge, edge));
    p.drawImage(box, symbol_->render(edge, devicePixelRatioF(), palette().color(QPalette::WindowText)));
}

TopBarPicture::TopBarPicture(const std::string& hotKey, QWidget* parent) : QWidget(parent), hotKey_(q(hotKey)) {
    setFixedSize(width, height);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(pulseMs);
    // OutQuad starts fast and slows down: after 700 of the 1400 ms the value is already 0.75.
    animation_.setEasingCurve(QEasingCurve::OutQuad);
    // A loop count of -1 repeats until stop() is called.
    animation_.setLoopCount(-1);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pulse_ = v.toDouble();
        update();
    });
}

void TopBarPicture::setHotKey(const std::string& hotKey) {
    hotKey_ = q(hotKey);
    update();
}

void TopBarPicture::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starting on show and stopping on hide keeps a hidden picture from asking for repaints; each
    // start begins again at 0.
    animation_.start();
}

void TopBarPicture::hideEvent(QHideEvent* event) {
    animation_.stop();
    QWidget::hideEvent(event);
}

// The menu is 2 * 5 + 4 * 24 = 106 high, from y 30 to 136 in the 170-pixel picture. Left to right,
// x is 480 - 128 - 232 = 120; right to left, the 128-pixel gap moves to the left side and x is
// 128.
QRect TopBarPicture::menuRect() const {
    const int menuHeight = 2 * menuInset + 4 * rowHeight;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? menuTrailing : width - menuTrailing - menuWidth;
    return {x, menuTop, menuWidth, menuHeight};
}

void TopBarPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set on the painter because it would otherwise take the widget's direction, which may be
    // right to left; paintMenu() switches it for its own titles.
    p.setLayoutDirection(Qt::LeftToRight);
    QPainterPath desktop;
    desktop.addRoundedRect(QRectF(rect()), corner, corner);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.16f, 0.12f, 0.32f));
    gradient.setColorAt(1, QColor::fromRgbF(0.42f, 0.18f, 0.52f));
    p.fillPath(desktop, gradient);
    // The clip cuts the strip's square top corners to the desktop's rounded ones; restore() lifts
    // it before the menu and its shadow are drawn.
    p.save();
    p.setClipPath(desktop);
    paintStrip(p);
    p.restore();
    paintMenu(p);
}

// Draws a glyph of the bar at `x` (its left edge, or its right edge when `fromRight`) and
// returns its width: the symbol, else the fallback text.
int TopBarPicture::paintGlyph(QPainter& p, const QStringList& names, const QString& fallback, int x, bool fromRight) {
    // The width returned leaves out the spacing, which the callers add. With neither symbol nor
    // fallback it is 0, so after the first glyph of the strip x would be 12 + 0 + 14 = 26.
    const auto symbol = Symbol::image(names, "user-available", glyphSize);
    const int mid = stripHeight / 2;
    if (symbol) {
        const int edge = Symbol::edgeFor(glyphSize);
        const int left = fromRight ? x - edge : x;
        p.drawImage(QRect(left, mid - edge / 2, edge, edge), symbol->render(edge, devicePixelRatioF(), Qt::white));
        return edge;
    }
    if (fallback.isEmpty()) return 0;
    // This font stays set on the painter, so callers set their own before drawing more text. The
    // fallback is drawn in the pen the caller left, white in the strip.
    p.setFont(pixelFont(font(), 11));
    const int w = p.fontMetrics().horizontalAdvance(fallback);
    p.drawText(QRect(fromRight ? x - w : x, 0, w, stripHeight), Qt::AlignVCenter, fallback);
    return w;
}

void TopBarPicture::paintStrip(QPainter& p) {
    p.fillRect(QRect(0, 0, width, stripHeight), QColor(0, 0, 0, qRound(0.35 * 255)));
    p.setPen(Qt::white);
    int x = stripInset;
    x += paintGlyph(p, {"apple.logo"}, QString(), x, false) + stripSpacing;
    // A desktop's top panel: its menus on the left, the tray on the right.
    const std::pair<QString, QFont::Weight> menus[] = {{"Applications", QFont::DemiBold}, {"Places", QFont::Normal}};
    // Each title is measured in the weight it is drawn in, since a bolder one is wider and moves
    // the next title along.
    for (const auto& [title, weight] : menus) {
        p.setFont(pixelFont(font(), 12, weight));
        const int w = p.fontMetrics().horizontalAdvance(title);
        p.drawText(QRect(x, 0, w, stripHeight), Qt::AlignVCenter, title);
        x += w + stripSpacing;
    }
    // From the right edge: the clock, the battery, the network, then Cratel's item.
    int right = width - stripInset;
    // `right` is the right edge of the space still free. It starts at 480 - 12 = 468; a clock 60
    // wide moves it to 468 - 60 - 14 = 394, where the battery then ends.
    p.setFont(pixelFont(font(), 12));
    const QString clock = QStringLiteral("Mon 9:41");
    const int clockWidth = p.fontMetrics().horizontalAdvance(clock);
    p.drawText(QRect(right - clockWidth, 0, clockWidth, stripHeight), Qt::AlignVCenter, clock);
    right -= clockWidth + stripSpacing;
    right -= paintGlyph(p, {"battery.75", "battery.100"}, QStringLiteral("Battery"), right, true) + stripSpacing;
    right -= paintGlyph(p, {"wifi"}, QStringLiteral("Wi-Fi"), right, true) + stripSpacing;
    paintStatusItem(p, QRectF(right - statusBox, 0, statusBox, stripHeight));
}

void TopBarPicture::paintStatusItem(QPainter& p, const QRectF& box) {
    const QPointF centre = box.center();
    // The ring's diameter grows from 34 * 0.9 = 30.6 to 34 * 1.25 = 42.5 while its opacity falls
    // from 1 to 0. At pulse 0.5 it is 36.55 wide and half transparent.
    const double scale = 0.9 + (1.25 - 0.9) * pulse_;
    const double ring = 34 * scale;
    // Saved and restored so that the fading opacity applies to the ring alone and not to the tile
    // and icon drawn after it.
    p.save();
    p.setOpacity(1.0 - pulse_);
    p.setPen(QPen(Theme::accent(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, ring / 2, ring / 2);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, qRound(0.28 * 255)));
    p.drawRoundedRect(QRectF(centre.x() - 15, centre.y() - 10, 30, 20), 5, 5);
    if (const auto icon = StatusIcon::symbol()) {
        const int edge = Symbol::edgeFor(statusIconSize);
        p.drawImage(QRectF(centre.x() - edge / 2.0, centre.y() - edge / 2.0, edge, edge),
                    icon->render(edge, devicePixelRatioF(), Qt::white));
    }
}

void TopBarPicture::paintMenu(QPainter& p) {
    const QRect menu = menuRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A soft shadow below the menu, black at 35 % in all.
    p.setPen(Qt::NoPen);
    // Ten faint layers, the largest first, each reaching i / 2 pixels past the menu and moved down
    // by 4. The outermost reaches 5 pixels; they overlap more towards the menu, which makes the
    // shadow denser there. The corner radius grows by the same amount, so the curves stay
    // parallel.
    for (int i = 10; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, qRound(0.35 * 255 / 10.0)));
        p.drawRoundedRect(QRectF(menu).translated(0, 4).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 8 + i / 2.0,
                          8 + i / 2.0);
    }
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(0.97f);
    p.setBrush(background);
    p.setPen(QPen(QColor(0, 0, 0, qRound(0.18 * 255)), 1));
    p.drawRoundedRect(QRectF(menu).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    // menuRect() reserves the height of exactly four rows, so a row added or removed here needs
    // the same change there.
    const MenuRow rows[] = {
        {q(L("Open Search")), hotKey_, true},
        {q(L("Settings…")), q(HotKeyCombo::keys(HotKeyCombo::control, ",")), false},
        {q(L("Rescan Library")), QString(), false},
        {q(L("Check for Updates…")), QString(), false},
    };
    QRect row(menu.x() + menuInset, menu.y() + menuInset, menu.width() - 2 * menuInset, rowHeight);
    for (const MenuRow& r : rows) {
        if (r.highlighted) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette().color(QPalette::Highlight));
            p.drawRoundedRect(row, 5, 5);
        }
        const QColor textColour = r.highlighted ? QColor(Qt::white) : palette().color(QPalette::WindowText);
        // Title and shortcut share this one rectangle from opposite ends, with no check that they
        // stay apart, so a long translation can run into the shortcut.
        const QRect inner = row.adjusted(9, 0, -9, 0);
        p.setPen(textColour);
        p.setFont(pixelFont(font(), 13));
        // The painter's direction sets the base order of the title, so the closing ellipsis falls
        // on the proper side in a right-to-left language.
        p.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // AlignAbsolute is needed because Qt otherwise swaps left and right while the painter runs
        // right to left, which would undo the choice made here.
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), r.title);
        // The shortcut keeps its left-to-right order at the row's trailing end.
        QColor faint = textColour;
        faint.setAlphaF(0.7f);
        p.setPen(faint);
        p.setFont(pixelFont(font(), 12));
        p.setLayoutDirection(Qt::LeftToRight);
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight), r.shortcut);
        row.translate(0, rowHeight);
    }
}

}  // namespace cratel
