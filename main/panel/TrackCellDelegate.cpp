/*
 * Paints a result row and answers tool tips from the same geometry. layout() computes the
 * rectangles from the row's content and the measured fonts; paint() draws into them and partAt()
 * tests the pointer against them, so a mark responds where it is drawn. Titles pass through
 * fittedTitle(), which shortens text and marks together, before drawLeading() draws them. paint()
 * and helpEvent() check the row number against the model; the methods they call rely on that and
 * do not check again.
 */
#include "main/panel/TrackCellDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/panel/FileIcons.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/RowSelection.h"
#include "main/ui/PlainText.h"
#include "main/ui/SystemFont.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {

const QString starText = QStringLiteral("★");
const QString pinText = QStringLiteral("📌");
const QString fixText = QStringLiteral("⇄");

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }
int advance(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

QColor systemYellow(bool dark) { return dark ? QColor(255, 214, 10) : QColor(255, 204, 0); }
QColor systemOrange(bool dark) { return dark ? QColor(255, 159, 10) : QColor(255, 149, 0); }

// One line whose direction comes from its own letters, against the leading edge of `area`.
void drawLeading(QPainter& painter, const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats,
                 const QRect& area, Qt::LayoutDirection direction, const QColor& color) {
    // Nothing below shortens or clips the text, so callers elide it to the area's width first.
    if (text.isEmpty() || area.width() <= 0) return;
    QTextLayout layout(text, font, painter.device());
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // The first width leaves room to measure the whole text. Kept alone, it would push a
        // right-to-left line to its far end, well outside the row.
        line.setLineWidth(1e6);
        line.setLineWidth(line.naturalTextWidth());  // any alignment then leaves the text in place
    }
    layout.endLayout();
    if (!line.isValid()) return;
    const qreal width = line.naturalTextWidth();
    // QRect::right() is the last pixel inside, hence the 1: an area at 100 that is 200 wide ends
    // at 300, so text 80 wide starts at 220.
    const qreal x = direction == Qt::RightToLeft ? area.right() + 1 - width : area.left();
    painter.setPen(color);
    layout.draw(&painter, QPointF(x, area.top() + (area.height() - line.height()) / 2));
}

void drawCentred(QPainter& painter, const QString& text, const QFont& font, const QRect& area, const QColor& color) {
    if (text.isEmpty() || area.width() <= 0) return;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(area, Qt::AlignCenter, text);  // clipped to the area
}

// The units a middle-elided text kept at its start and end.
std::pair<int, int> keptEnds(const QString& full, const QString& elided) {
    // Counts equal units from the end until the ellipsis, which takes one unit itself.
    // "abcdefghij" shown as "abc…ij" gives a tail of 2 and a head of 6 - 1 - 2 = 3. The ellipsis
    // alone gives 0 and 0.
    int tail = 0;
    while (tail + 1 < elided.size() && elided[elided.size() - 1 - tail] == full[full.size() - 1 - tail]) ++tail;
    return {int(elided.size()) - 1 - tail, tail};
}

}  // namespace

TrackCellDelegate::TrackCellDelegate(const ResultsModel& model, const Prefs& prefs, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), prefs_(prefs) {
    using SystemFont::monospaced, SystemFont::monospacedDigits, SystemFont::regular;
    fonts_ = {
        .title = regular(14.5),
        .titleMarked = regular(14.5, QFont::Bold),
        .subtitle = regular(11),
        .badge = monospaced(10, QFont::Bold),
        .quality = monospacedDigits(9.5, QFont::DemiBold),
        .tempo = monospacedDigits(12.5, QFont::DemiBold),
        .keyInTempo = regular(11, QFont::DemiBold),
        .musicKey = regular(10, QFont::DemiBold),
        .star = regular(13),
        .pin = regular(12),
        .fix = regular(13, QFont::DemiBold),
    };
    const Fonts& f = fonts_;
    // Must come after fonts_ is filled, since `f` refers to it. The pixels added to the three mark
    // widths enlarge the pointer targets as well as the drawing areas.
    metrics_ = {
        .badge = lineHeight(f.badge),
        .quality = lineHeight(f.quality),
        .tempo = lineHeight(f.tempo),
        .keyInTempo = lineHeight(f.keyInTempo),
        .musicKey = lineHeight(f.musicKey),
        .star = lineHeight(f.star),
        .pin = lineHeight(f.pin),
        .fix = lineHeight(f.fix),
        .title = lineHeight(f.title),
        .subtitle = lineHeight(f.subtitle),
        .starWidth = advance(f.star, starText) + 2,
        .pinWidth = advance(f.pin, pinText) + 2,
        .fixWidth = advance(f.fix, fixText) + 8,
    };
}

// Places the parts as for a left-to-right row and mirrors them at the end. From the right edge
// inwards each part hangs on the left edge of its neighbour, so badge, tempo, star, pin and repair
// mark must be computed in that order. `rise` lifts a centred part to make room for the label
// under it.
TrackCellDelegate::Layout TrackCellDelegate::layout(int row, const QRect& cell, Qt::LayoutDirection direction) const {
    const ResultsModel::Row& r = model_.row(row);
    const TrackCellContent& c = r.content;
    const int left = cell.left(), top = cell.top(), width = cell.width(), height = cell.height();
    auto centred = [&](int x, int w, int h, int rise) { return QRect(x, top + (height - h) / 2 - rise, w, h); };

    Layout l;
    l.icon = centred(left + 18, 28, 28, 0);
    const Metrics& m = metrics_;
    // In a cell at 0 that is 600 wide, the badge starts at 600 - 18 - 42 = 540. A tempo 44 wide
    // then starts at 540 - 10 - 44 = 486; with width 0 it is an empty rectangle at 530, and the
    // marks move right by 44.
    l.badge = centred(left + width - 18 - 42, 42, m.badge + 1, c.badgeRise);
    // The quality takes the width of its own text and is centred under the badge, so it may reach
    // past the badge on both sides.
    const int qualityWidth = advance(fonts_.quality, r.quality) + 4;
    l.quality = QRect(l.badge.left() + (l.badge.width() - qualityWidth) / 2, l.badge.bottom() + 1, qualityWidth,
                      m.quality);
    l.tempo = centred(l.badge.left() - 10 - c.tempoWidth, c.tempoWidth, c.tempoIsKey ? m.keyInTempo : m.tempo,
                      c.tempoRise);
    l.musicKey = QRect(l.tempo.left(), l.tempo.bottom(), c.tempoWidth, m.musicKey);
    l.star = centred(l.tempo.left() - 6 - m.starWidth, m.starWidth, m.star, 0);
    l.pin = centred(l.star.left() - 2 - m.pinWidth, m.pinWidth, m.pin, 0);
    l.fix = centred(l.pin.left() - 4 - m.fixWidth, m.fixWidth, m.fix + 2, 0);

    // The text starts 18 + 28 + 10 = 56 from the cell's left edge. In a very narrow row the widths
    // below stop at 0 rather than turn negative, and drawLeading() then draws nothing.
    const int textLeft = l.icon.right() + 1 + 10, titleHeight = m.title;
    // With a folder line the title moves to 5 below the top to leave space under it; alone it is
    // centred in the row.
    const int titleTop = c.showsPath ? top + 5 : top + (height - titleHeight) / 2;
    l.title = QRect(textLeft, titleTop, std::max(0, l.fix.left() - 6 - textLeft), titleHeight);
    l.subtitle = QRect(textLeft, l.title.bottom() + 2, std::max(0, l.tempo.left() - 10 - textLeft),
                       m.subtitle);

    // Left-to-right rows come out unchanged. In a right-to-left cell 600 wide, the icon at 18 with
    // width 28 moves to 600 - 18 - 28 = 554. A part added to Layout must be listed here too, or it
    // stays on the wrong side.
    for (QRect* part : {&l.icon, &l.title, &l.subtitle, &l.badge, &l.quality, &l.tempo, &l.musicKey, &l.star, &l.pin,
                        &l.fix})
        *part = QStyle::visualRect(direction, cell, *part);
    return l;
}

TrackCellDelegate::Part TrackCellDelegate::partAt(int row, const QRect& cell, Qt::LayoutDirection direction, QPoint point) const {
    if (!cell.contains(point)) return Part::none;
    const TrackCellContent& c = model_.row(row).content;
    const Layout l = layout(row, cell, direction);
    // layout() gives hidden marks a rectangle as well, so each flag is tested first; over a hidden
    // mark the pointer gets the plain cell and its path.
    if (c.fix && l.fix.contains(point)) return Part::fix;
    if (c.pin && l.pin.contains(point)) return Part::pin;
    if (c.star && l.star.contains(point)) return Part::star;
    if (!c.tempoToolTip.empty() && l.tempo.contains(point)) return Part::tempo;
    return Part::cell;
}

QString TrackCellDelegate::toolTipAt(int row, const QRect& cell, Qt::LayoutDirection direction, QPoint point) const {
    const ResultsModel::Row& r = model_.row(row);
    switch (partAt(row, cell, direction, point)) {
        case Part::none:
            return {};
        case Part::fix:
            return QString::fromStdString(L("Fix reversed Hebrew in the tags"));
        case Part::pin:
            return QString::fromStdString(L("Pinned: waits under the search bar until you play it"));
        case Part::star:
            return QString::fromStdString(L("Learned: you drag this one often"));
        case Part::tempo:
            return r.tempoToolTip;
        case Part::cell:
            break;
    }
    return r.toolTip;
}

TrackCellDelegate::Title TrackCellDelegate::fittedTitle(int row, int maxWidth) const {
    const ResultsModel::Row& r = model_.row(row);
    // Measured as if every letter were bold, so marked words never push the end out of view.
    const QFont& widest = r.content.marks.empty() ? fonts_.title : fonts_.titleMarked;
    const QString elided = QFontMetrics(widest).elidedText(r.title, Qt::ElideMiddle, maxWidth);
    if (elided == r.title) return {r.title, r.content.marks};
    // The marks still count in the full title, so they are moved to the shortened one here. Using
    // them unmoved would put the bold on the wrong letters after the ellipsis.
    const auto [head, tail] = keptEnds(r.title, elided);
    return {elided, TitleHighlight::afterEliding(r.content.marks, int(r.title.size()), head, tail)};
}

void TrackCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const int row = index.row();
    const ResultsModel::Row& r = model_.row(row);
    const TrackCellContent& c = r.content;
    const bool selected = option.state & QStyle::State_Selected;
    const Colors colors = TrackCellDelegate::colors(option.palette, selected);
    const QColor &label = colors.label, &secondary = colors.secondary;

    // The pen, font and antialiasing set below must not leak into the next row; the restore() at
    // the end undoes them.
    painter->save();
    // The selection comes first because everything else is drawn over it.
    if (selected) RowSelection::paint(*painter, option.rect, option.palette);
    const Layout l = layout(row, option.rect, option.direction);
    painter->drawPixmap(l.icon, FileIcons::pixmap(r.ext, l.icon.width(), painter->device()->devicePixelRatioF()));

    const Title title = fittedTitle(row, l.title.width());
    QList<QTextLayout::FormatRange> marks;
    // The ranges index `title.text`, the shortened string. Their format replaces the label colour
    // for the marked units only.
    for (const TitleHighlight::Range& m : title.marks) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setForeground(colors.accent);
        marks.push_back({m.start, m.length, bold});
    }
    drawLeading(*painter, title.text, fonts_.title, marks, l.title, option.direction, label);
    if (c.showsPath) {
        const QString folder = QFontMetrics(fonts_.subtitle).elidedText(r.folder, Qt::ElideLeft, l.subtitle.width());
        drawLeading(*painter, folder, fonts_.subtitle, {}, l.subtitle, option.direction, secondary);
    }

    QPainterPath badge;
    badge.addRoundedRect(QRectF(l.badge), 4, 4);
    painter->setRenderHint(QPainter::Antialiasing);
    // Antialiasing is switched on before this fill so that the rounded corners come out smooth.
    painter->fillPath(badge, badgeColor(r.ext.toStdString()));
    drawCentred(*painter, r.badge, fonts_.badge, l.badge, Qt::black);
    drawCentred(*painter, r.quality, fonts_.quality, l.quality, secondary);
    drawCentred(*painter, r.tempo, c.tempoIsKey ? fonts_.keyInTempo : fonts_.tempo, l.tempo,
                c.tempoIsKey ? secondary : label);
    drawCentred(*painter, r.musicKey, fonts_.musicKey, l.musicKey, secondary);
    // These three go through the pixmap cache, not the local drawCentred(). paint() is const,
    // which is why the cache is mutable.
    if (c.star) marks_.drawCentred(*painter, starText, fonts_.star, l.star, colors.star);
    if (c.pin) marks_.drawCentred(*painter, pinText, fonts_.pin, l.pin, label);
    if (c.fix) marks_.drawCentred(*painter, fixText, fonts_.fix, l.fix, colors.fix);
    painter->restore();
}

QSize TrackCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // An option without a width yet falls back to the theme's width; the height depends on the
    // settings alone, so all rows are equally tall.
    return {option.rect.width() > 0 ? option.rect.width() : Theme::width, Theme::rowHeight(prefs_)};
}

bool TrackCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.row() >= model_.rowCount())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(index.row(), option.rect, option.direction, event->pos());
    // A tip left from another row is taken down, and returning true marks the event as handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // The tip stays while the pointer stays on what it describes.
    const Layout l = layout(index.row(), option.rect, option.direction);
    // The part rectangles and option.rect are in viewport coordinates, which is why showText()
    // gets the viewport as its widget. Over the plain cell the area stays the whole row, so the
    // path tip survives movement within it until the pointer leaves the row.
    QRect area = option.rect;
    switch (partAt(index.row(), option.rect, option.direction, event->pos())) {
        case Part::tempo: area = l.tempo; break;
        case Part::star: area = l.star; break;
        case Part::pin: area = l.pin; break;
        case Part::fix: area = l.fix; break;
        case Part::none: case Part::cell: break;
    }
    QToolTip::showText(event->globalPos(), PlainText::toolTip(tip), view->viewport(), area);
    return true;
}

TrackCellDelegate::Colors TrackCellDelegate::colors(const QPalette& palette, bool selected) {
    const QColor surface = palette.color(QPalette::Window);
    const auto [start, end] = Theme::selectionSurfaces(palette);
    // Texts ask for textContrast and symbols for symbolContrast. The pin has no entry of its own,
    // because paint() draws it in the label colour.
    const auto readable = [&](const QColor& c, double minimum) {
        return selected ? Theme::readable(c, {start, end}, minimum) : Theme::readable(c, {surface}, minimum);
    };
    const bool dark = Theme::isDark(palette);
    return {
        .label = readable(palette.color(QPalette::WindowText), Theme::textContrast),
        .secondary = readable(Theme::secondaryLabel(palette), Theme::textContrast),
        .accent = readable(Theme::accentText(palette), Theme::textContrast),
        .star = readable(systemYellow(dark), Theme::symbolContrast),
        .fix = readable(systemOrange(dark), Theme::symbolContrast),
    };
}

// The table's components run from 0 to 1, as fromRgbF() expects: the grey for an unknown
// extension, 0.8, corresponds to 204 of 255.
QColor TrackCellDelegate::badgeColor(const std::string& ext) {
    const HexColor c = TrackCellContent::badgeColorFor(ext);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

}  // namespace cratel
