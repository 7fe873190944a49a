#pragma once
// The settings window's switch: a 14-point check box beside a label that wraps, the whole row
// one clickable area. Disabled rows draw at 0.45 opacity and ignore clicks; assistive
// technology sees a button whose value is "1" when on and "0" when off. A row that is one
// choice of several draws a round radio mark instead and is seen as a radio button.
#include <QAbstractButton>

class QLabel;

namespace cratel {

class RowToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit RowToggle(const QString& text, QWidget* parent = nullptr);

    enum class Mark { checkBox, radio };
    Mark mark() const { return mark_; }
    void setMark(Mark mark);

    QString text() const;
    void setText(const QString& text);
    QLabel* label() const { return label_; }
    // The check box's rectangle within the row.
    QRect boxGeometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Box;
    void fitToFont();
    void keepLabelColor();

    Box* box_ = nullptr;
    QLabel* label_ = nullptr;
    Mark mark_ = Mark::checkBox;
};

}  // namespace cratel
