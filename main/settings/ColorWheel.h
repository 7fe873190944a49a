#pragma once
// The one colour panel of the program: the platform's colour dialog, non-modal, without an
// opacity control, floating above other windows and shown without taking the focus. Every
// colour picked in it is reported as "#RRGGBB" (upper-case), live, to the closure of the last
// open() call, also after the settings window closes.
#include <QColorDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

namespace cratel {

class ColorWheel : public QObject {
public:
    ColorWheel() = default;
    ~ColorWheel() override;
    ColorWheel(const ColorWheel&) = delete;
    ColorWheel& operator=(const ColorWheel&) = delete;

    // Replaces the closure; sets the panel to `current` when it reads as "#RRGGBB", else leaves
    // the panel's colour as it was; shows the panel in front.
    void open(const std::string& current, std::function<void(const std::string&)> onChange);
    // The panel's colour changed.
    void changed(const QColor& color);

    QColorDialog* panel() const { return panel_; }

private:
    QColorDialog& ensurePanel();

    QPointer<QColorDialog> panel_;
    std::function<void(const std::string&)> onChange_;
    bool settingColor_ = false;
};

}  // namespace cratel
