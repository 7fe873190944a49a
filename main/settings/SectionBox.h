#pragma once
// A titled section of a settings tab, drawn as the platform's group box: the title in the
// headline style above a rounded box whose rows are stacked at the leading edge, 10 apart,
// inside 8 of padding.
#include <QWidget>
#include <initializer_list>

class QLabel;
class QVBoxLayout;

namespace cratel {

class SectionBox : public QWidget {
public:
    explicit SectionBox(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // Adds a row stretched to the full width, or at its own width at the leading edge.
    void addRow(QWidget* row, bool leading = false);
    // A row of widgets side by side, `spacing` apart (-1: the style's), then free space.
    QWidget* addRowOf(std::initializer_list<QWidget*> widgets, int spacing = -1);
    QVBoxLayout* rows() const { return rows_; }

private:
    class Box;
    QLabel* title_;
    QVBoxLayout* rows_;
};

// A horizontal row of widgets, vertically centred, `spacing` apart, free space at the end.
QWidget* rowOf(std::initializer_list<QWidget*> widgets, int spacing = -1, bool stretch = true);

}  // namespace cratel
