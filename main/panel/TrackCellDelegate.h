#pragma once
// Draws one result row: the file icon, the name with the query words in bold accent, the
// folder under it, the format badge with the quality under it, tempo and key, and the star,
// pin and repair marks. Parts sit at fixed distances from the row's leading and trailing
// edges, so a right-to-left row is the mirror image of a left-to-right one; hidden parts keep
// their place. Main thread only.
#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <string>
#include <vector>

#include "main/panel/TitleHighlight.h"
#include "main/ui/TextPixmapCache.h"

namespace cratel {

class Prefs;
class ResultsModel;

class TrackCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TrackCellDelegate(const ResultsModel& model, const Prefs& prefs, QObject* parent = nullptr);

    // Where each part of a row stands in view coordinates.
    struct Layout {
        QRect icon, title, subtitle, badge, quality, tempo, musicKey, star, pin, fix;
    };
    Layout layout(int row, const QRect& cell, Qt::LayoutDirection direction) const;

    // The parts that answer the pointer.
    enum class Part { none, cell, tempo, star, pin, fix };
    Part partAt(int row, const QRect& cell, Qt::LayoutDirection direction, QPoint point) const;
    // The tool tip at `point`: the tempo's, a mark's, or the full path.
    QString toolTipAt(int row, const QRect& cell, Qt::LayoutDirection direction, QPoint point) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static QColor badgeColor(const std::string& ext);
    // The colours of a row's texts and symbols, each readable on what it is drawn on: the
    // palette's surface, or on a selected row both ends of the selection over it.
    struct Colors {
        QColor label, secondary, accent, star, fix;
    };
    static Colors colors(const QPalette& palette, bool selected);

private:
    struct Fonts {
        QFont title, titleMarked, subtitle, badge, quality, tempo, keyInTempo, musicKey, star, pin, fix;
    };
    // Of the fixed fonts and symbols, measured once: shaping the pin emoji for every row of
    // every repaint costs more than drawing the row.
    struct Metrics {
        int badge, quality, tempo, keyInTempo, musicKey, star, pin, fix, title, subtitle;  // line heights
        int starWidth, pinWidth, fixWidth;
    };
    struct Title {
        QString text;
        std::vector<TitleHighlight::Range> marks;
    };
    // The title shortened in its middle to fit `maxWidth`, with its marks.
    Title fittedTitle(int row, int maxWidth) const;

    const ResultsModel& model_;
    const Prefs& prefs_;
    Fonts fonts_;
    Metrics metrics_;
    mutable TextPixmapCache marks_;
};

}  // namespace cratel
