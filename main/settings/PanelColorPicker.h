#pragma once
// The search-bar colour chooser: "Default 1" ("dark"), "Default 2" ("light") and "Like the
// look" (the empty text), the fourteen preset swatches and the colour wheel, each with its
// selection ring, and the caption. It shows what its binding holds at each refresh() and
// writes a click through it.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "main/settings/Binding.h"

namespace cratel {

class ChoiceButton;
class ColorWheel;

class PanelColorPicker : public QWidget {
public:
    // `wheel`: the one colour panel, shared with every other picker.
    PanelColorPicker(Binding<std::string> color, ColorWheel& wheel, QWidget* parent = nullptr);

    static constexpr size_t presetCount = 14;
    static const std::array<std::string, presetCount>& presets();
    // A preset's ring: the text equals the preset exactly (letter case counts).
    static bool presetRinged(const std::string& color, const std::string& preset);
    // The wheel's ring: a "#" text that is none of the presets exactly.
    static bool wheelRinged(const std::string& color);

    // Reads the binding again.
    void refresh();

    const std::vector<ChoiceButton*>& choices() const { return choices_; }
    // The fourteen swatches in order, then the wheel.
    const std::vector<QWidget*>& swatches() const { return swatches_; }
    bool ringed(size_t swatch) const;

private:
    class Swatch;
    Binding<std::string> color_;
    ColorWheel& wheel_;
    std::vector<ChoiceButton*> choices_;
    std::vector<QWidget*> swatches_;
};

}  // namespace cratel
