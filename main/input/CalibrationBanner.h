#pragma once
// The banner of the deck calibration: 520 × 92 pixels, centred near the top of the primary
// screen above every window (override-redirect, never focused, so the DJ program keeps the
// keyboard), with one message and a "Cancel" button. A message that needs two lines or more
// is broken into lines of even length, so no word is left alone on the last one.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace cratel {

class Prefs;

class CalibrationBanner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 520;
    static constexpr int height = 92;
    static constexpr int topMargin = 40;
    static constexpr int corner = 14;

    // Its look follows the panel colour in `prefs`, which outlives it.
    CalibrationBanner(Prefs& prefs, std::function<void()> onCancel);

    // Shows the banner at its place on the primary screen.
    void present();
    // An orange message warns: the click did not count.
    void say(const std::string& text, bool warn);
    // The last message: nothing is left to cancel, so the button goes and the message takes its room.
    void finish(const std::string& text);
    QString message() const;
    // The message as it is shown, line by line.
    QStringList lines() const;
    // `text` in as few lines of at most `width` pixels as it needs, each as long as the others.
    static QStringList balancedLines(const QString& text, const QFont& font, int width);
    bool warning() const { return warn_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    void showMessage();

    QLabel* label_;
    QPushButton* cancel_;
    QString message_;
    bool warn_ = false;
};

}  // namespace cratel
