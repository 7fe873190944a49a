#pragma once
// A one-line text that loses its middle when it does not fit, keeping its beginning and end
// (a long folder path stays recognisable).
#include <QWidget>

namespace cratel {

class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // What fits in the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace cratel
