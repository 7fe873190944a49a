#pragma once
// Where the decks of each DJ program are: the drop points the calibration learned, kept under
// "deckPoints" in the program's settings as a dictionary from a DJ program's key to four
// numbers (lx, ly, rx, ry), each a fraction of the program's window width (x) or height (y)
// from its top-left corner; and the points built in for Serato's vertical layout, used only
// where Serato's settings say that layout is on. Main thread only.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/Defaults.h"
#include "platform/x11/ScreenGeometry.h"

namespace cratel {

class DeckPoints {
public:
    using Saved = std::map<std::string, std::vector<double>>;

    static constexpr const char* storeKey = "deckPoints";
    static constexpr const char* seratoDomain = "com.serato.seratodj";
    static constexpr const char* seratoLayoutKey = "display_online_view_mode";

    // `seratoSettings` opens Serato's settings domain, read only, at each use.
    DeckPoints(Defaults& store, std::function<std::unique_ptr<Defaults>()> seratoSettings);

    // The stored dictionary; entries that are not lists of numbers are left out, and a value
    // that is not a dictionary reads as empty. Writing replaces it whole.
    Saved saved() const;
    void setSaved(const Saved& points);

    // The left and right deck's fractions for a program: its stored entry when that holds
    // exactly four finite numbers from 0 to 1; else, for "serato" in its vertical layout, the
    // built-in points; else none.
    std::optional<std::array<x11::Point, 2>> fractions(const std::string& appKey) const;
    // True only when Serato's settings hold the layout setting as the integer 0. Serato under
    // Wine writes no settings here, and a layout that is not known is calibrated.
    bool seratoUsesVerticalLayout() const;

    // Stores the points (screen coordinates) as fractions of `window`, replacing the program's
    // entry and keeping the others. A window without area stores nothing.
    void save(const std::string& appKey, const std::vector<x11::Point>& points, x11::Rect window);
    // Every program needs calibrating again (Serato's vertical layout keeps its built-in points).
    void forget();

    static constexpr std::array<x11::Point, 2> seratoVertical{{{0.2, 0.105}, {0.79, 0.105}}};

private:
    Defaults& store_;
    std::function<std::unique_ptr<Defaults>()> seratoSettings_;
};

}  // namespace cratel
