/*
 * Turns clicked deck positions into fractions of a window and back into a checked pair of points.
 * Both save() and fractions() go through saved(), so the settings are read afresh at each call and
 * nothing is cached here.
 */
#include "main/input/DeckPoints.h"

#include <algorithm>
#include <cmath>

namespace cratel {

using nlohmann::json;

DeckPoints::DeckPoints(Defaults& store, std::function<std::unique_ptr<Defaults>()> seratoSettings)
    : store_(store), seratoSettings_(std::move(seratoSettings)) {}

DeckPoints::Saved DeckPoints::saved() const {
    Saved out;
    const std::optional<json> value = store_.object(storeKey);
    if (!value || !value->is_object()) return out;
    for (const auto& [key, entry] : value->items()) {
        if (!entry.is_array()) continue;
        std::vector<double> numbers;
        for (const json& n : entry) {
            if (!n.is_number()) break;
            numbers.push_back(n.get<double>());
        }
        // A non-number stops the loop early, so the sizes differ and the whole entry is dropped;
        // an empty list passes here and is turned down by fractions().
        if (numbers.size() == entry.size()) out.emplace(key, std::move(numbers));
    }
    return out;
}

void DeckPoints::setSaved(const Saved& points) {
    json value = json::object();
    for (const auto& [key, numbers] : points) value[key] = numbers;
    store_.set(storeKey, std::move(value));
}

std::optional<std::array<x11::Point, 2>> DeckPoints::fractions(const std::string& appKey) const {
    const Saved points = saved();
    if (auto it = points.find(appKey); it != points.end() && it->second.size() == 4) {
        const auto& n = it->second;
        // One bad number rejects the whole entry, so a click saved from outside the window counts
        // as not calibrated.
        const bool valid = std::all_of(n.begin(), n.end(), [](double v) { return std::isfinite(v) && v >= 0 && v <= 1; });
        if (valid) return std::array<x11::Point, 2>{{{n[0], n[1]}, {n[2], n[3]}}};
    }
    if (appKey == "serato" && seratoUsesVerticalLayout()) return seratoVertical;
    return std::nullopt;
}

bool DeckPoints::seratoUsesVerticalLayout() const {
    const std::unique_ptr<Defaults> serato = seratoSettings_ ? seratoSettings_() : nullptr;
    if (!serato) return false;
    const std::optional<json> mode = serato->object(seratoLayoutKey);
    // The type test comes first, so 0.0, false or "0" do not count as the layout.
    return mode && mode->is_number_integer() && mode->get<int64_t>() == 0;
}

void DeckPoints::save(const std::string& appKey, const std::vector<x11::Point>& points, x11::Rect window) {
    // Keeps the divisions below from dividing by zero; written as a negation so that NaN sizes are
    // refused too.
    if (!(window.width > 0 && window.height > 0)) return;
    std::vector<double> numbers;
    for (const x11::Point& p : points) {
        // With a window at x 100 and 1000 wide, a click at x 300 is stored as 0.2.
        numbers.push_back((p.x - window.x) / window.width);
        numbers.push_back((p.y - window.y) / window.height);
    }
    Saved all = saved();
    all[appKey] = std::move(numbers);
    setSaved(all);
}

void DeckPoints::forget() { setSaved({}); }

}  // namespace cratel
