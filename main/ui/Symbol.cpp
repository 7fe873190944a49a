/*
 * Resolves symbol names to a theme icon or to the bytes of an SVG picture, and renders either as a
 * shape in one colour. The lookups all go through find, and the Symbol it returns carries its
 * source with it, so rendering needs no further lookup. render draws the source into a transparent
 * image and then replaces its colours with the tint, keeping the shape's alpha. An icon holds a
 * copy of the symbol in an engine that renders anew for the size and mode it is asked for.
 */
#include "main/ui/Symbol.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtMath>
#include <map>

#include "main/core/AppResources.h"

namespace cratel {

namespace {

// Symbol names with a freedesktop icon of the same meaning; the others are ours alone.
const std::map<QString, QString>& themeNames() {
    static const std::map<QString, QString> names = {
        {"magnifyingglass", "system-search"},
        {"gearshape", "emblem-system"},
        {"gearshape.fill", "emblem-system"},
        {"exclamationmark.triangle.fill", "dialog-warning"},
        {"checkmark.circle.fill", "emblem-ok"},
        {"internaldrive", "drive-harddisk"},
        {"opticaldisc", "media-optical"},
        {"plus.circle", "list-add"},
        {"minus.circle.fill", "list-remove"},
        {"music.note.list", "audio-x-generic"},
        {"wifi", "network-wireless"},
        {"battery.75", "battery-good"},
        {"battery.100", "battery-full"},
    };
    return names;
}

// A null icon, for a name without an equivalent or a theme without the symbolic variant, makes
// find go on to the program's own pictures.
QIcon themeIcon(const QString& name) {
    const auto it = themeNames().find(name);
    if (it == themeNames().end()) return {};
    // Only the symbolic variant: coloured theme icons would lose their drawing when tinted.
    const QString symbolic = it->second + QStringLiteral("-symbolic");
    return QIcon::hasThemeIcon(symbolic) ? QIcon::fromTheme(symbolic) : QIcon();
}

QByteArray ownPicture(const QString& name) {
    // The name becomes a file name within the symbols directory, so an empty one or one with a
    // slash finds nothing.
    if (name.isEmpty() || name.contains(u'/')) return {};
    QFile file(QFile::decodeName(AppResources::file("symbols/" + name.toStdString() + ".svg").c_str()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Our pictures are drawn with strokes of regular weight; heavier weights thicken them.
QByteArray weighted(const QByteArray& svg, QFont::Weight weight) {
    if (weight == QFont::Normal) return svg;
    // Weight 400 gives exactly 1, 700 gives 0.55 + 0.7875 = 1.3375 and 100 gives 0.6625, so a
    // stroke of 2 becomes 2.675 in bold.
    const double factor = 0.55 + 0.45 * int(weight) / 400.0;
    // Matches plain numbers in double quotes; a width with a unit or inside a style attribute
    // keeps its value.
    static const QRegularExpression strokeWidth(QStringLiteral("stroke-width=\"([0-9.]+)\""));
    QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype last = 0;
    for (auto it = strokeWidth.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        out += QStringLiteral("stroke-width=\"%1\"").arg(match.captured(1).toDouble() * factor, 0, 'f', 3);
        last = match.capturedEnd();
    }
    // The rest after the last match, or the whole picture when nothing matched.
    out += text.mid(last);
    return out.toUtf8();
}

// Keeps its own copy of the symbol, so an icon may outlive the Symbol it was made from.
class TintedEngine final : public QIconEngine {
public:
    TintedEngine(Symbol symbol, QColor tint) : symbol_(std::move(symbol)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The symbol is square and centred: in a 20 × 16 rectangle the edge is 16 and the picture
        // starts 2 pixels in.
        const int edge = qMin(rect.width(), rect.height());
        const QImage image = symbol_.render(edge, painter->device()->devicePixelRatioF(), colorFor(mode));
        painter->drawImage(QRect(rect.x() + (rect.width() - edge) / 2, rect.y() + (rect.height() - edge) / 2, edge, edge),
                           image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        return QPixmap::fromImage(symbol_.render(qMin(size.width(), size.height()), scale, colorFor(mode)));
    }
    // QIcon copies its engine through this when it detaches; the copy shares no state that either
    // could change.
    QIconEngine* clone() const override { return new TintedEngine(*this); }
    QString key() const override { return QStringLiteral("cratel-symbol"); }

private:
    QColor colorFor(QIcon::Mode mode) const {
        // Only the disabled mode differs. The factor multiplies the tint's alpha, so a tint at 0.5
        // drops to 0.2 instead of rising to 0.4.
        if (mode != QIcon::Disabled) return tint_;
        QColor faint = tint_;
        faint.setAlphaF(tint_.alphaF() * 0.4f);
        return faint;
    }

    Symbol symbol_;
    QColor tint_;
};

}  // namespace

std::optional<Symbol> Symbol::find(const QString& name, bool useIconTheme) {
    Symbol symbol;
    symbol.name_ = name;
    if (useIconTheme) symbol.themeIcon_ = themeIcon(name);
    if (symbol.themeIcon_.isNull()) {
        symbol.svg_ = ownPicture(name);
        // The picture is parsed here once to reject a broken file, so a symbol that was found has
        // something to draw.
        if (symbol.svg_.isEmpty() || !QSvgRenderer(symbol.svg_).isValid()) return std::nullopt;
    }
    return symbol;
}

std::optional<Symbol> Symbol::image(const QStringList& names, const QString& fallback, std::optional<double> size,
                                    QFont::Weight weight, const QString& description) {
    // A failed find leaves this empty, so after the loop it is set only when one of the names
    // matched.
    std::optional<Symbol> found;
    for (const QString& name : names)
        if ((found = find(name, true))) break;
    if (found) {
        // Size and weight apply to a match among the names. The fallback stays without a size, so
        // edge() returns its argument for it; a weight given without a size has no effect.
        if (size) found = found->configured(*size, weight);
    } else {
        found = find(fallback, false);
    }
    if (found) found->description_ = description;
    return found;
}

std::optional<Symbol> Symbol::named(const QString& name) { return find(name, true); }

// Returns a changed copy, so one symbol can be shared and drawn at several sizes.
Symbol Symbol::configured(double pointSize, QFont::Weight weight) const {
    Symbol copy = *this;
    copy.pointSize_ = pointSize;
    copy.weight_ = weight;
    return copy;
}

// The pictures leave a twelfth of their square free on each side; the glyph itself spans the point size.
int Symbol::edgeFor(double pointSize) { return qMax(1, qRound(pointSize * 1.2)); }

// For example 16 points give an edge of 19, from 19.2 rounded.
int Symbol::edge(int unsized) const { return pointSize_ ? edgeFor(*pointSize_) : unsized; }

QImage Symbol::render(int edge, qreal dpr, const QColor& tint) const {
    // Rounded up so that the image covers the area at fractional ratios: 15 at 1.25 is 18.75 and
    // becomes 19. An edge of zero still gives one pixel, as an empty image could not be painted
    // on.
    const int side = qMax(1, qCeil(edge * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (fromIconTheme()) {
            // A theme may return a smaller picture than asked for; drawing it into the full square
            // scales it up.
            QPixmap theme = themeIcon_.pixmap(QSize(side, side));
            painter.drawPixmap(QRect(0, 0, side, side), theme);
        } else {
            QSvgRenderer(weighted(svg_, weight_)).render(&painter, QRectF(0, 0, side, side));
        }
        // SourceIn keeps the tint only where something was drawn, with the two alphas multiplied,
        // so the picture's own colours do not show.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    // Set after painting, because the coordinates above are device pixels; set earlier, the
    // painter would scale them by the ratio again.
    image.setDevicePixelRatio(dpr);
    return image;
}

QIcon Symbol::icon(const QColor& tint) const { return QIcon(new TintedEngine(*this, tint)); }

}  // namespace cratel
