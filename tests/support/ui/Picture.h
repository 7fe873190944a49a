#pragma once
// A picture of a widget, saved like every screenshot and read back from its file, and what
// tests ask of it: that it holds the whole widget, how light a place is, and where the drawn
// text and symbols of a part lie.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <ostream>
#include <string>

class QWidget;

namespace cratel::testing {

// Which side of an area its ink keeps to: nearer its left or its right edge, as far from both
// (centred), or nothing drawn.
enum class Side { none, left, centre, right };
void PrintTo(Side side, std::ostream* out);
// The sides a line in this language ("en", "he") starts from and ends on.
Side startOf(const std::string& language);
Side endOf(const std::string& language);

class Picture {
public:
    Picture(QWidget& widget, const QString& name);

    // The file holds the widget at its full size.
    bool whole() const;
    // The part is in the picture whole: inside the widget and every widget between, so not
    // scrolled out of a view.
    bool shows(const QWidget& part) const;
    // The colour at a point of the widget.
    QColor at(QPoint point) const;
    bool darkAt(QPoint point) const { return at(point).lightnessF() < 0.5; }
    // The mean colour of an area of the widget: a place's tone, whatever is written on it.
    QColor average(QRect area) const;
    // The box around the pixels of `area` (widget coordinates) that differ from the colour at
    // its top-left corner: what was drawn there. Empty when nothing was.
    QRect ink(QRect area) const;
    // The side the ink of an area keeps to.
    Side inkSide(QRect area) const;
    // The same for a part of the widget, over the part's whole rectangle.
    Side inkSide(const QWidget& part) const;

private:
    QRect areaOf(const QWidget& part) const;

    QWidget& widget_;
    QImage image_;
};

}  // namespace cratel::testing
