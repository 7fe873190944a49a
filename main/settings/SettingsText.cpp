/*
 * Gives settings labels their font and colour. The label makers create a widget without a parent,
 * set its style, then its tone. For a tone other than primary, setTone() attaches a keeper object
 * that computes the colour from the parent's palette and does so again when the palette or the
 * parent changes.
 */
#include "main/settings/SettingsText.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "main/ui/IconLabel.h"
#include "main/ui/Theme.h"
#include "main/ui/WrappedText.h"

namespace cratel::SettingsText {

namespace {

int pixelSize(Style style) {
    switch (style) {
        case Style::body: return 13;
        case Style::callout: return 12;
        case Style::caption: return 11;
        case Style::headline: return 13;
    }
    return 13;
}

QColor toneColor(Tone tone, const QPalette& around) {
    switch (tone) {
        case Tone::primary: return around.color(QPalette::WindowText);
        case Tone::secondary: return Theme::secondaryLabel(around);
        case Tone::orange: return Theme::orange(around);
        case Tone::green: return Theme::green(around);
    }
    return around.color(QPalette::WindowText);
}

// Sets the tone again whenever the palette around the widget changes; the widget's own
// palette change that this causes is ignored.
class ToneKeeper : public QObject {
public:
    // The widget owns its keeper as a child, so both go together and setTone() can find it among
    // the children.
    ToneKeeper(QWidget& widget, Tone tone) : QObject(&widget), widget_(widget), tone_(tone) {
        widget.installEventFilter(this);
        apply();
    }
    void setTone(Tone tone) {
        tone_ = tone;
        apply();
    }

protected:
    // ParentChange matters because labels are toned before a layout gives them a parent. Returning
    // false lets the widget handle the event too.
    bool eventFilter(QObject*, QEvent* event) override {
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !applying_) apply();
        return false;
    }

private:
    void apply() {
        // The parent's palette is used because the widget's own already carries the tone.
        const QPalette around = widget_.parentWidget() ? widget_.parentWidget()->palette() : QApplication::palette();
        const QColor c = toneColor(tone_, around);
        QColor off = c;
        // Disabled text gets half the opacity: an alpha of 0.8 becomes 0.4.
        off.setAlphaF(c.alphaF() * 0.5f);
        // Only the three text roles are set, so the other colours are still inherited.
        QPalette own;
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            own.setColor(QPalette::Active, role, c);
            own.setColor(QPalette::Inactive, role, c);
            own.setColor(QPalette::Disabled, role, off);
        }
        // setPalette() sends PaletteChange at once, which would bring eventFilter() back into
        // apply() without this flag.
        applying_ = true;
        widget_.setPalette(own);
        applying_ = false;
    }

    QWidget& widget_;
    Tone tone_;
    bool applying_ = false;
};

}  // namespace

void setTextStyle(QWidget& widget, Style style, bool semibold) {
    QFont font = widget.font();
    font.setPixelSize(pixelSize(style));
    // Headline and body are both 13 pixels, so weight alone tells them apart; headline is semibold
    // whatever the argument says.
    font.setWeight(style == Style::headline || semibold ? QFont::DemiBold : QFont::Normal);
    widget.setFont(font);
}

// A widget has at most one keeper: an existing one is given the new tone, even primary. Without
// one, primary needs nothing, as the inherited colour is already right. dynamic_cast is used
// because ToneKeeper has no Q_OBJECT, which qobject_cast requires.
void setTone(QWidget& widget, Tone tone) {
    for (QObject* child : widget.children())
        if (auto* keeper = dynamic_cast<ToneKeeper*>(child)) return keeper->setTone(tone);
    if (tone != Tone::primary) new ToneKeeper(widget, tone);
}

QString q(const std::string& text) { return QString::fromStdString(text); }

QLabel* text(const std::string& text, Style style, Tone tone, bool wraps) {
    auto* label = new QLabel(q(text));
    // Plain text shows characters such as < as they are, with no rich text detection.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    if (wraps) WrappedText::keepLinesInside(*label);
    setTextStyle(*label, style);
    setTone(*label, tone);
    return label;
}

IconLabel* warning(const std::string& text) { return status(text, "exclamationmark.triangle.fill", Tone::orange); }

IconLabel* status(const std::string& text, const QString& symbol, Tone tone) {
    auto* label = new IconLabel(q(text), symbol);
    setTextStyle(*label, Style::callout);
    setTone(*label, tone);
    return label;
}

}  // namespace cratel::SettingsText
