#pragma once
// The banner of the deck calibration: 520 × 92 pixels, centred near the top of the primary
// screen above every window (override-redirect, never focused, so the DJ program keeps the
// keyboard), with one message and a "Cancel" button.
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace cratel {

class CalibrationBanner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 520;
    static constexpr int height = 92;
    static constexpr int topMargin = 40;
    static constexpr int corner = 14;

    explicit CalibrationBanner(std::function<void()> onCancel);

    // Shows the banner at its place on the primary screen.
    void present();
    // An orange message warns: the click did not count.
    void say(const std::string& text, bool warn);
    QString message() const;
    bool warning() const { return warn_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    QLabel* label_;
    QPushButton* cancel_;
    bool warn_ = false;
};

}  // namespace cratel
