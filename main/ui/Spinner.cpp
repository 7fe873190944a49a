/*
 * Draws twelve spokes around the centre and moves the darkest one a step clockwise with each timer
 * tick. Showing the widget starts the timer and hiding it stops it, so a hidden spinner causes no
 * wake-ups. The step is kept while hidden, and the turn resumes where it stopped.
 */
#include "main/ui/Spinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace cratel {

namespace {
constexpr int kSpokes = 12;
// Twelve steps of 83 ms make 996 ms.
constexpr int kFrameMs = 83;  // one turn a second
}  // namespace

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(16, 16);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = qMin(width(), height()) / 2.0;
    QColor color = palette().color(QPalette::WindowText);
    const float base = color.alphaF();
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; those behind it fade.
        const int age = (step_ - i + kSpokes) % kSpokes;
        // Age 0 keeps the text colour's full alpha and age 11 a fifth of it. At step 0, spoke 1
        // has age (0 - 1 + 12) % 12 = 11 and is the faintest.
        color.setAlphaF(base * (1.0f - 0.8f * age / (kSpokes - 1)));
        painter.setPen(QPen(color, radius * 0.2, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        // At 16 pixels the radius is 8, so a spoke runs from 4 to about 7 pixels from the centre.
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.88));
        painter.restore();
    }
}

void Spinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
    step_ = (step_ + 1) % kSpokes;
    update();
}

void Spinner::showEvent(QShowEvent* event) {
    timer_.start(kFrameMs, this);
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace cratel
