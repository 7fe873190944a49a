#include "main/settings/ColorWheel.h"

#include <QColorDialog>

#include "main/core/HexColor.h"

namespace cratel {

// The panel has no parent widget: it outlives the settings window, not its wheel.
ColorWheel::~ColorWheel() { delete panel_.data(); }

QColorDialog& ColorWheel::ensurePanel() {
    if (!panel_) {
        // Qt's own dialog: a desktop's native one may be modal or report only the final pick.
        panel_ = new QColorDialog;
        panel_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        panel_->setOption(QColorDialog::ShowAlphaChannel, false);
        panel_->setWindowFlag(Qt::WindowStaysOnTopHint);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->setModal(false);
        connect(panel_, &QColorDialog::currentColorChanged, this, &ColorWheel::changed);
    }
    return *panel_;
}

void ColorWheel::open(const std::string& current, std::function<void(const std::string&)> onChange) {
    onChange_ = std::move(onChange);
    QColorDialog& panel = ensurePanel();
    if (const auto color = HexColor::fromHex(current)) {
        // Showing the stored colour is no pick: nothing is written back.
        settingColor_ = true;
        panel.setCurrentColor(QColor::fromRgbF(float(color->red), float(color->green), float(color->blue)));
        settingColor_ = false;
    }
    panel.show();
    panel.raise();
}

void ColorWheel::changed(const QColor& color) {
    if (settingColor_ || !onChange_ || !color.isValid()) return;
    const QColor rgb = color.toRgb();
    onChange_(HexColor{rgb.redF(), rgb.greenF(), rgb.blueF()}.hexString());
}

}  // namespace cratel
