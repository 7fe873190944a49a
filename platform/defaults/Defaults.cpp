#include "platform/defaults/Defaults.h"

#include <cmath>
#include <limits>

#include "platform/files/AtomicFile.h"
#include "platform/files/XdgPaths.h"
#include "platform/text/Base64.h"
#include "platform/text/Numbers.h"

namespace cratel {

using nlohmann::json;

namespace {
constexpr const char* kDataMember = "$data";

std::mutex standardMutex;
std::unique_ptr<Defaults>& standardSlot() {
    static std::unique_ptr<Defaults> slot;
    return slot;
}

bool isDataValue(const json& v) { return v.is_object() && v.size() == 1 && v.contains(kDataMember) && v[kDataMember].is_string(); }
}  // namespace

Defaults::Defaults(std::string filePath, bool readOnly) : path_(std::move(filePath)), readOnly_(readOnly) { load(); }

Defaults& Defaults::standard() {
    std::lock_guard lock(standardMutex);
    auto& slot = standardSlot();
    if (!slot) slot = std::make_unique<Defaults>(files::configHome() + "/Cratel/defaults.json");
    return *slot;
}

void Defaults::resetStandard() {
    std::lock_guard lock(standardMutex);
    standardSlot().reset();
}

std::unique_ptr<Defaults> Defaults::domain(const std::string& name) {
    return std::make_unique<Defaults>(files::configHome() + "/" + name + ".json", true);
}

void Defaults::load() {
    std::string bytes;
    if (!files::readWhole(path_, bytes)) return;
    json parsed = json::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (!readOnly_) files::moveAside(path_);
        return;
    }
    values_ = std::move(parsed);
}

void Defaults::save() const {
    if (readOnly_) return;
    // Replace rather than throw on text that is not UTF-8: one odd value must not block every save.
    const std::string bytes = values_.dump(-1, ' ', false, json::error_handler_t::replace);
    (void)files::writeAtomically(path_, bytes);
}

std::optional<json> Defaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end() || it->is_null()) return std::nullopt;
    return *it;
}

std::optional<std::vector<std::string>> Defaults::stringList(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& e : *v) {
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::string> Defaults::string(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return text::formatInt(v->get<int64_t>());
    if (v->is_number_unsigned()) return std::to_string(v->get<uint64_t>());
    if (v->is_number_float()) return text::formatShortest(v->get<double>());
    return std::nullopt;
}

bool Defaults::boolValue(const std::string& key) const {
    auto v = object(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s == "yes" || s == "true" || s == "1";
    }
    return false;
}

std::optional<bool> Defaults::asBool(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) {
        const double d = v->get<double>();
        if (d == 0 || d == 1) return d == 1;
    }
    return std::nullopt;
}

std::optional<int64_t> Defaults::asInt(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
        return std::nullopt;
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    }
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> Defaults::asDouble(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<std::string> Defaults::data(const std::string& key) const {
    auto v = object(key);
    if (!v || !isDataValue(*v)) return std::nullopt;
    return text::base64Decode((*v)[kDataMember].get<std::string>());
}

void Defaults::set(const std::string& key, json value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    save();
}

void Defaults::setData(const std::string& key, const std::string& bytes) {
    set(key, json{{kDataMember, text::base64Encode(bytes)}});
}

void Defaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
    save();
}

}  // namespace cratel
