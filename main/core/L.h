#pragma once
// Every interface text passes through L: the translation for the interface language,
// or the English text itself. The formatted form fills printf-style placeholders
// (%@ text, %d integer, %.1f double, %%) type-safely and without a locale; when the
// translation's placeholders do not fit the arguments, the English text is used.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace cratel {

class Prefs;

using LocArg = std::variant<std::string, int64_t, double>;

// The language L translates into: the provider's when one is set, else the language setting of
// the Prefs L follows, else English.
std::string currentLanguageId();

std::string L(const std::string& english);
std::string L(const std::string& english, const std::vector<LocArg>& args);

template <typename... Args>
    requires(sizeof...(Args) > 0)
std::string L(const std::string& english, const Args&... args) {
    auto toArg = [](const auto& a) -> LocArg {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_floating_point_v<T>) return static_cast<double>(a);
        else if constexpr (std::is_integral_v<T>) return static_cast<int64_t>(a);
        else return std::string(a);
    };
    return L(english, std::vector<LocArg>{toArg(args)...});
}

// Fills `format` with `args`; nullopt-like failure is reported through `ok`.
std::string formatLoc(const std::string& format, const std::vector<LocArg>& args, bool& ok);

// Translation source override for tests and the settings window preview.
void setLanguageProvider(std::string (*provider)());
// The settings whose language L follows (null: none); they outlive the following.
void followLanguageOf(const Prefs* prefs);

}  // namespace cratel
