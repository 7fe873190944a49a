#pragma once
// A colour scheme the test sets by hand.
#include "platform/desktop/ColorScheme.h"

namespace cratel::desktop {

class FakeColorScheme final : public ColorSchemeSource {
public:
    std::optional<ColorScheme> current() const override { return current_; }
    void set(std::optional<ColorScheme> scheme) {
        current_ = scheme;
        changed.emit();
    }

private:
    std::optional<ColorScheme> current_;
};

}  // namespace cratel::desktop
