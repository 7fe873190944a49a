#pragma once
// The screens and the pointer as the docking logic sees them, in the docking space
// (DockGeometry.h). QtDockScreens reads Qt's; tests give screens of any size.
#include <optional>
#include <vector>

#include "main/panel/DockGeometry.h"

namespace cratel {

class DockScreens {
public:
    virtual ~DockScreens() = default;
    // Every screen, in the system's order.
    virtual std::vector<DockScreen> screens() const = 0;
    // The primary screen; none only while no screen exists at all.
    virtual std::optional<DockScreen> mainScreen() const = 0;
    // Where the pointer is now.
    virtual DockPoint pointer() const = 0;
};

}  // namespace cratel
