#pragma once
// The program's settings: 24 observable values read once from the defaults store and
// written back under their own key on every assignment. Main thread only.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main/core/HotKeyCombo.h"
#include "platform/defaults/Defaults.h"
#include "platform/observable/Published.h"

namespace cratel {

// A setting's value as read from the store, and how each new value is written back.
template <typename T>
struct Stored {
    T initial;
    std::function<void(const T&)> writer;
};

// One published setting. Assignment announces the coming change, keeps the value, delivers
// it and writes it through, also when it equals the old value.
template <typename T>
class Setting {
public:
    Setting(Signal<>& willChange, Stored<T> stored)
        : willChange_(willChange), value_(std::move(stored.initial)), writer_(std::move(stored.writer)) {}
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    const T& get() const { return value_.get(); }
    operator const T&() const { return value_.get(); }
    void set(T v) {
        willChange_.emit();
        value_.set(v);
        writer_(value_.get());
    }
    Setting& operator=(T v) {
        set(std::move(v));
        return *this;
    }
    // The change publisher: first the current value, then every assignment.
    Subscription subscribe(std::function<void(const T&)> h) { return value_.subscribe(std::move(h)); }
    Subscription subscribeChanges(std::function<void(const T&)> h) { return value_.subscribeChanges(std::move(h)); }

private:
    Signal<>& willChange_;
    Published<T> value_;
    std::function<void(const T&)> writer_;
};

class Prefs {
public:
    // The settings kept in `store`, which outlives them; the defaults that depend on the user
    // come from `preferredLanguages` and `homeFolder`.
    Prefs(Defaults& store, const std::vector<std::string>& preferredLanguages, const std::string& homeFolder);
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // The user's preferred languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order.
    static std::vector<std::string> systemPreferredLanguages();

    Signal<> objectWillChange;

    Setting<std::set<std::string>> enabledFormats;
    Setting<std::vector<std::string>> folders;
    Setting<std::vector<std::string>> excluded;
    Setting<bool> includeExternalDrives;
    Setting<int64_t> maxResults;
    Setting<int64_t> learnThreshold;
    Setting<bool> learningEnabled;
    Setting<bool> hideOnDeactivate;
    Setting<bool> alwaysOnTop;
    Setting<int64_t> afterLoad;
    Setting<bool> searchWholeMac;
    Setting<std::string> language;
    Setting<std::string> appearance;
    Setting<std::string> panelColor;
    Setting<bool> showPaths;
    Setting<bool> showQuality;
    Setting<bool> showBPM;
    Setting<bool> showKey;
    Setting<std::string> rekordboxXML;
    Setting<bool> preferQuality;
    Setting<bool> hideSmallFiles;
    Setting<double> minSizeMB;
    Setting<std::vector<std::string>> excludedWords;
    Setting<HotKeyCombo> hotKey;

    // Read and written straight through the store on every access.
    std::optional<std::pair<double, double>> panelTopLeft() const;
    void setPanelTopLeft(std::optional<std::pair<double, double>> point);
    std::optional<std::string> dockEdge() const;
    void setDockEdge(std::optional<std::string> edge);
    double dockX() const;
    void setDockX(double x);
    double dockY() const;
    void setDockY(double y);
    bool hasLaunchedBefore() const;
    void setHasLaunchedBefore(bool value);
    // The welcome window has told how to reach the program on a desktop with no tray.
    bool noTrayNoticeShown() const;
    void setNoTrayNoticeShown(bool value);
    std::optional<std::string> lastRunVersion() const;
    void setLastRunVersion(std::optional<std::string> version);

    // Horizontal centre of the main screen for dockX's default; the interface installs it.
    std::function<double()> mainScreenCenterX = [] { return 0.0; };

private:
    Defaults& d_;
};

}  // namespace cratel
