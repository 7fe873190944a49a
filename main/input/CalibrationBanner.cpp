/*
 * Shows one calibration message at a time in a small floating window. Text reaches the label
 * through say(), which stores it with its warning flag, breaks it into balanced lines and colours
 * it; finish() rearranges the banner first and then uses say() too. The label's colour comes from
 * the banner's own palette, so it is worked out again when that palette changes. Cancel only calls
 * the function given to the constructor, and closing is left to the owner.
 */
#include "main/input/CalibrationBanner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {

constexpr int messageWidth = 480;

// The lines a word-wrapping layout makes of `text` at `width`.
QStringList wrapped(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // A line's length is known only once its width is set, so setLineWidth comes before textStart
    // and textLength. Trimming drops the space left at a break; createLine gives an invalid line
    // when the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

CalibrationBanner::CalibrationBanner(Prefs& prefs, std::function<void()> onCancel)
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
    label_->setAlignment(Qt::AlignCenter);
    QFont font = label_->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setGeometry((width - messageWidth) / 2, 12, messageWidth, 46);

    cancel_->setObjectName("calibrationCancel");
    // A click on Cancel leaves the keyboard focus where it is.
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->resize(cancel_->sizeHint());
    cancel_->move((width - cancel_->width()) / 2, height - 6 - cancel_->height());
    connect(cancel_, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    Theme::follow(*this, Theme::Surface::panel, prefs);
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
    message_ = QString::fromStdString(text);
    warn_ = warn;
    showMessage();
    recolour();
}

void CalibrationBanner::finish(const std::string& text) {
    cancel_->hide();
    label_->setGeometry((width - messageWidth) / 2, 0, messageWidth, height);
    say(text, false);
}

// The text as given, without the line breaks the label gets.
QString CalibrationBanner::message() const { return message_; }

QStringList CalibrationBanner::lines() const { return label_->text().split(QLatin1Char('\n')); }

// The narrowest width that needs no more lines than the full width evens the lines out.
QStringList CalibrationBanner::balancedLines(const QString& text, const QFont& font, int width) {
    const QStringList widest = wrapped(text, font, width);
    if (widest.size() < 2) return widest;
    // Halves the range between a width that fits and one taken as too narrow until they are a
    // pixel apart; fits is then the answer. For a text of two lines at 480, the first try is 240:
    // three lines there make 240 too narrow and 360 the next try, two lines make 240 the new upper
    // end.
    int fits = width, tooNarrow = 0;
    while (fits - tooNarrow > 1) {
        const int middle = (fits + tooNarrow) / 2;
        (wrapped(text, font, middle).size() <= widest.size() ? fits : tooNarrow) = middle;
    }
    return wrapped(text, font, fits);
}

// The breaks are ours, so the label shows exactly these lines.
void CalibrationBanner::showMessage() {
    label_->setText(balancedLines(message_, label_->font(), label_->width()).join(QLatin1Char('\n')));
}

void CalibrationBanner::recolour() {
    QPalette p = label_->palette();
    // Starts from the banner's palette, not the label's: the label's own text colour may still be
    // the orange of an earlier warning.
    p.setColor(QPalette::WindowText, warn_ ? Theme::orange(palette()) : palette().color(QPalette::WindowText));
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
    // Half a pixel in on each side, the one-pixel pen covers whole pixels and stays inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
}

}  // namespace cratel
