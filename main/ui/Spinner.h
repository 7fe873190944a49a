#pragma once
// A small indeterminate progress indicator that spins while it is shown (16 × 16, spokes in
// the text colour). It stands beside a button or a status text while work runs.
#include <QBasicTimer>
#include <QWidget>

namespace cratel {

class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr);

    bool isSpinning() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QBasicTimer timer_;
    int step_ = 0;
};

}  // namespace cratel
