#include "main/input/CalibrationBanner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {

// The platform's orange for warnings, a shade lighter on dark surfaces.
QColor warningOrange(const QPalette& palette) {
    return Theme::isDark(palette) ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

}  // namespace

CalibrationBanner::CalibrationBanner(std::function<void()> onCancel)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus),
      label_(new QLabel(this)),
      cancel_(new QPushButton(QString::fromStdString(L("Cancel")), this)) {
    setObjectName("calibrationBanner");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(width, height);
    // Hard rounded corners everywhere; a compositor is not needed to see through them.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), corner, corner);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);

    label_->setObjectName("calibrationMessage");
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    QFont font = label_->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setGeometry(20, 12, 480, 46);

    cancel_->setObjectName("calibrationCancel");
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->resize(cancel_->sizeHint());
    cancel_->move((width - cancel_->width()) / 2, height - 6 - cancel_->height());
    connect(cancel_, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    Theme::follow(*this, Theme::Surface::panel);
    recolour();
}

void CalibrationBanner::present() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        move(visible.left() + (visible.width() - width) / 2, visible.top() + topMargin);
    }
    show();
    raise();
}

void CalibrationBanner::say(const std::string& text, bool warn) {
    label_->setText(QString::fromStdString(text));
    warn_ = warn;
    recolour();
}

QString CalibrationBanner::message() const { return label_->text(); }

void CalibrationBanner::recolour() {
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, warn_ ? warningOrange(palette()) : palette().color(QPalette::WindowText));
    label_->setPalette(p);
}

void CalibrationBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) recolour();
    QWidget::changeEvent(event);
}

void CalibrationBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The edge keeps the banner apart from a window of the same colour behind it.
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
}

}  // namespace cratel
