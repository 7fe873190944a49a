/*
 * Builds a checkable row from a painted check box and a wrapping label, while the button itself
 * paints nothing. Both children let mouse events through, so a press on either lands on the row,
 * whose toggled signal repaints the box. The box reads the checked state, the focus and the
 * palette back from the row each time it paints. Font, palette and enabled changes arrive in
 * changeEvent, which resizes the box, recolours the label or fades the row. An accessibility
 * factory, installed with the first row, presents the row as a checkable button.
 */
#include "main/ui/RowToggle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "main/ui/Theme.h"
#include "main/ui/WrappedText.h"

namespace cratel {

namespace {
constexpr int kBox = 14;
constexpr int kGap = 6;
constexpr double kDisabledOpacity = 0.45;
// The box's bottom lies this far below the label's first baseline.
constexpr int kBelowBaseline = 3;
}  // namespace

// Always drawn left to right, also in right-to-left rows: the check mark is not mirrored.
class RowToggle::Box final : public QWidget {
public:
    // The row is parent as well as reference, so the box is destroyed with it and row_ stays valid
    // for the box's whole life.
    explicit Box(RowToggle& row) : QWidget(&row), row_(row) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setLayoutDirection(Qt::LeftToRight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = row_.isChecked();
        const QPalette& palette = row_.palette();
        // The box sits at the bottom of this widget, whose top follows the label's baseline.
        painter.translate(0, height() - kBox);
        QPainterPath square;
        // Inset by half a pixel: the edges run from 0.5 to 13.5, so the one-pixel outline covers
        // whole pixels and stays within the 14.
        square.addRoundedRect(QRectF(0.5, 0.5, kBox - 1, kBox - 1), 3.5, 3.5);
        // The Active group is named outright so that a disabled row keeps its normal colours here;
        // the opacity effect alone dims it.
        painter.fillPath(square, on ? palette.color(QPalette::Active, QPalette::Highlight)
                                    : palette.color(QPalette::Active, QPalette::Base));
        if (!on) painter.strokePath(square, QPen(Theme::tertiaryLabel(palette), 1));
        if (on) {
            QPainterPath check;
            check.moveTo(3.5, 7.2);
            check.lineTo(6, 9.8);
            check.lineTo(10.5, 4);
            painter.strokePath(check, QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        // The window carries this attribute once focus has been moved by keyboard, so a mouse
        // click gives focus without drawing the ring.
        if (row_.hasFocus() && row_.window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            QColor ring = palette.color(QPalette::Active, QPalette::Highlight);
            ring.setAlphaF(0.5f);
            painter.strokePath(square, QPen(ring, 2));
        }
    }

private:
    RowToggle& row_;
};

namespace {

class RowToggleAccessible final : public QAccessibleWidget {
public:
    explicit RowToggleAccessible(RowToggle* row) : QAccessibleWidget(row, QAccessible::Button) {}

    // The name has to come from the row's label, because the base class would look at the button's
    // own text, which is empty.
    QString text(QAccessible::Text t) const override {
        auto* row = static_cast<RowToggle*>(widget());
        if (t == QAccessible::Name) return row->text();
        if (t == QAccessible::Value) return row->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<RowToggle*>(widget())->isChecked();
        return s;
    }
    // Press comes first, ahead of the actions the base class offers, such as taking focus.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        // click() takes the same path as a user's click: toggled is emitted, and a disabled row
        // ignores it.
        if (name == pressAction()) static_cast<RowToggle*>(widget())->click();
        else QAccessibleWidget::doAction(name);
    }
};

// Qt asks with the class names of an object's meta-object chain, so a class derived from RowToggle
// is matched too. The null result lets other factories answer for other classes.
QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String("cratel::RowToggle") && object && object->isWidgetType())
        return new RowToggleAccessible(static_cast<RowToggle*>(object));
    return nullptr;
}

}  // namespace

RowToggle::RowToggle(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    // The static is initialised once per process, so further rows do not install the factory
    // again; the comma expression only gives it a value.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFor), true);
    (void)factoryInstalled;
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    box_ = new Box(*this);
    label_ = new QLabel(text, this);
    // A label text that looks like markup is shown literally.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    WrappedText::keepLinesInside(*label_);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    // Both are aligned to the top so that the box stays at the first line when the label wraps to
    // several.
    row->addWidget(box_, 0, Qt::AlignTop);
    row->addWidget(label_, 1, Qt::AlignTop);
    connect(this, &QAbstractButton::toggled, box_, qOverload<>(&QWidget::update));
    fitToFont();
    keepLabelColor();
}

QString RowToggle::text() const { return label_->text(); }

// The button's own text stays empty: it would turn a "&" in the label into a mnemonic shortcut.
void RowToggle::setText(const QString& text) {
    label_->setText(text);
    WrappedText::keepLinesInside(*label_);
}

// The box widget can be taller than the square painted at its bottom. With y 0 and height 17,
// bottom() is 16, so the square's top is 16 + 1 - 14 = 3.
QRect RowToggle::boxGeometry() const {
    const QRect area = box_->geometry();
    return {area.x(), area.bottom() + 1 - kBox, kBox, kBox};
}

// QAbstractButton leaves this pure virtual; it is empty because the two children do the drawing.
void RowToggle::paintEvent(QPaintEvent*) {}

// With an ascent of 14 the widget is 17 high and the square spans 3 to 17, three below the
// baseline. With an ascent of 10 the sum is 13, so the height is held at 14 and the square is not
// cut off.
void RowToggle::fitToFont() {
    const int baseline = label_->fontMetrics().ascent();
    box_->setFixedSize(kBox, qMax(kBox, baseline + kBelowBaseline));
}

// A disabled row fades as a whole; its label keeps the enabled colour so it does not fade twice.
void RowToggle::keepLabelColor() {
    // Only this one entry is set, so the label goes on inheriting its other colours from the row.
    // The palette goes to the label and not to the row, which would bring PaletteChange back here.
    QPalette own;
    own.setColor(QPalette::Disabled, QPalette::WindowText, palette().color(QPalette::Active, QPalette::WindowText));
    label_->setPalette(own);
}

void RowToggle::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange: fitToFont(); break;
        case QEvent::PaletteChange: keepLabelColor(); break;
        case QEvent::EnabledChange: {
            if (isEnabled()) {
                // Removing the effect also deletes it, since the widget owns its graphics effect.
                setGraphicsEffect(nullptr);
            } else {
                auto* faded = new QGraphicsOpacityEffect(this);
                faded->setOpacity(kDisabledOpacity);
                setGraphicsEffect(faded);
            }
            break;
        }
        default: break;
    }
    QAbstractButton::changeEvent(event);
}

}  // namespace cratel
