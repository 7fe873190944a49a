#pragma once
// A two-way binding handed to a shared control: it reads the value at each redraw and writes
// a change at once. bind() ties it to a setting.
#include <functional>

#include "main/core/Prefs.h"

namespace cratel {

template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

template <typename T>
Binding<T> bind(Setting<T>& setting) {
    return {[&setting] { return setting.get(); }, [&setting](const T& value) { setting = value; }};
}

}  // namespace cratel
