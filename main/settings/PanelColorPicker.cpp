/*
 * Draws the rows of colour choices and keeps their selection marks in step with one bound string.
 * That string holds a word ("dark", "light"), the empty text or a "#" colour, and the ring tests
 * compare it as plain text. A click writes through the binding but marks nothing itself; the marks
 * move at the next refresh(), which the owner has to call after a change. The preset swatches and
 * the wheel share one painted button class, told apart by whether it holds a preset.
 */
#include "main/settings/PanelColorPicker.h"

#include <QAbstractButton>
#include <QConicalGradient>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "main/core/HexColor.h"
#include "main/core/L.h"
#include "main/settings/ChoiceButton.h"
#include "main/settings/ColorWheel.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsText.h"
#include "main/ui/Theme.h"

namespace cratel {

namespace {
constexpr int kLabelWidth = 70;
constexpr int kSwatch = 22;
constexpr int kCell = 31;  // the swatch and its ring, which always takes its place

struct Choice {
    const char* emoji;
    const char* word;
    const char* value;
};
// refresh() pairs these entries with choices_ by index, so the buttons must be created in this
// order.
const Choice kChoices[] = {
    {"\U0001F319  ", "Default 1", "dark"},
    {"\u2600\uFE0F  ", "Default 2", "light"},
    {"\U0001F313  ", "Like the look", ""},
};
}  // namespace

// One preset (or, with no preset, the colour wheel): a 22-pixel circle with its ring.
class PanelColorPicker::Swatch : public QAbstractButton {
public:
    explicit Swatch(std::optional<std::string> preset) : preset_(std::move(preset)) {
        setFixedSize(kCell, kCell);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The name is the preset's own text, such as "#141224", and serves as the accessible name
        // too.
        setObjectName(preset_ ? QString::fromStdString(*preset_) : QStringLiteral("wheel"));
        setAccessibleName(objectName());
    }
    bool ringed() const { return ringed_; }
    void setRinged(bool ringed) {
        if (ringed_ != ringed) {
            ringed_ = ringed;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        const QRectF dot(c.x() - kSwatch / 2.0, c.y() - kSwatch / 2.0, kSwatch, kSwatch);
        p.setPen(Qt::NoPen);
        if (preset_) {
            // A preset that doesn't parse as a colour is painted grey instead of being left out.
            const auto hex = HexColor::fromHex(*preset_);
            p.setBrush(hex ? QColor::fromRgbF(float(hex->red), float(hex->green), float(hex->blue)) : QColor(Qt::gray));
            p.drawEllipse(dot);
            QColor outline = palette().color(QPalette::WindowText);
            outline.setAlphaF(0.25f);
            p.setPen(QPen(outline, 1));
            p.setBrush(Qt::NoBrush);
            // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the outline
            // inside the 22-pixel disc.
            p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            QConicalGradient wheel(c, 0);
            // Six stops at 0, 0.2, 0.4, 0.6, 0.8 and 1. Red stands at both ends so that the circle
            // closes without a seam.
            const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::blue, QColor(0x80, 0x00, 0x80), Qt::red};
            for (int i = 0; i < 6; ++i) wheel.setColorAt(i / 5.0, stops[i]);
            p.setBrush(wheel);
            p.drawEllipse(dot);
        }
        // Qt sets this window attribute when the focus last moved by keyboard, so the fainter
        // focus ring stays away while the mouse is in use.
        const bool keyboardFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
        if (ringed_ || keyboardFocus) {
            QColor ring = palette().color(QPalette::Active, QPalette::Highlight);
            if (!ringed_) ring.setAlphaF(0.4f);
            p.setPen(QPen(ring, 2.5));
            p.setBrush(Qt::NoBrush);
            // 31 / 2 - 1.25 = 14.25. With half of the 2.5 pen added, the ring ends at 15.5, the
            // cell's edge; its inner side at 13 leaves a 2-pixel gap around the disc of radius 11.
            const qreal r = kCell / 2.0 - 1.25;
            p.drawEllipse(c, r, r);
        }
    }

private:
    std::optional<std::string> preset_;
    bool ringed_ = false;
};

const std::array<std::string, PanelColorPicker::presetCount>& PanelColorPicker::presets() {
    static const std::array<std::string, presetCount> all = {"#141224", "#2B1B4F", "#5B2A86", "#EB4AE4", "#C2185B",
                                                             "#D32F2F", "#F57C00", "#F9A825", "#2E7D32", "#00897B",
                                                             "#88FCFA", "#1565C0", "#0D1B2A", "#FFFFFF"};
    return all;
}

bool PanelColorPicker::presetRinged(const std::string& color, const std::string& preset) { return color == preset; }

// "dark" and the empty text fail the first test, and "#FFFFFF" matches a preset, so all three give
// false. "#ffffff" gives true, because its case differs from the preset's.
bool PanelColorPicker::wheelRinged(const std::string& color) {
    if (!color.starts_with('#')) return false;
    for (const auto& preset : presets())
        if (presetRinged(color, preset)) return false;
    return true;
}

PanelColorPicker::PanelColorPicker(Binding<std::string> color, ColorWheel& colorWheel, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), wheel_(colorWheel) {
    using namespace SettingsText;
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* label = new QLabel(q(L("Search bar")));
    label->setFixedWidth(kLabelWidth);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(label);
    for (const Choice& choice : kChoices) {
        const std::string value = choice.value;
        auto* button = new ChoiceButton(QString::fromUtf8(choice.emoji) + q(L(choice.word)), false,
                                        [this, value] { color_.set(value); });
        choices_.push_back(button);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    stack->addLayout(buttons);

    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(0);
    // The swatches start under the buttons, not under the label (less the ring's margin).
    swatchRow->addSpacing(kLabelWidth + 10 - (kCell - kSwatch) / 2);
    for (const auto& preset : presets()) {
        auto* swatch = new Swatch(preset);
        connect(swatch, &QAbstractButton::clicked, this, [this, preset] { color_.set(preset); });
        swatches_.push_back(swatch);
        swatchRow->addWidget(swatch);
    }
    auto* wheel = new Swatch(std::nullopt);
    connect(wheel, &QAbstractButton::clicked, this, [this] {
        // The callback holds its own copy of the binding instead of this, so a colour picked later
        // is written without going through the picker.
        wheel_.open(color_.get(), [color = color_](const std::string& picked) { color.set(picked); });
    });
    swatches_.push_back(wheel);
    swatchRow->addWidget(wheel);
    swatchRow->addStretch();
    stack->addLayout(swatchRow);

    stack->addWidget(text(L("Colors only the search bar. Default 1 and Default 2 are the dark and light grey, whatever the "
                            "desktop's style."),
                          Style::caption, Tone::secondary));
    // Comes last, since it walks choices_ and swatches_ and needs both filled.
    refresh();
}

// The index 14 is the wheel; a larger one makes at() throw.
bool PanelColorPicker::ringed(size_t swatch) const { return static_cast<Swatch*>(swatches_.at(swatch))->ringed(); }

void PanelColorPicker::refresh() {
    const std::string color = color_.get();
    for (size_t i = 0; i < choices_.size(); ++i) choices_[i]->setSelected(color == kChoices[i].value);
    // Stops at presetCount because swatches_ has one more entry, the wheel, which follows its own
    // rule below.
    for (size_t i = 0; i < presetCount; ++i) static_cast<Swatch*>(swatches_[i])->setRinged(presetRinged(color, presets()[i]));
    static_cast<Swatch*>(swatches_.back())->setRinged(wheelRinged(color));
}

}  // namespace cratel
