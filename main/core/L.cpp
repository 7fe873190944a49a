/*
 * Looks the English text up in the current language's table and fills in the arguments. The
 * language is worked out afresh at each call from two shared pointers, so a change shows in the
 * next text asked for. Formatting tries the translation first and the English second, and a
 * failure of both still yields the plain English text.
 */
#include "main/core/L.h"

#include <atomic>

#include "main/core/Loc.h"
#include "main/core/Prefs.h"
#include "platform/text/Numbers.h"

namespace cratel {

namespace {
// Both pointers start null, which means English. Being atomic covers the pointer itself, not the
// settings object it leads to.
std::atomic<std::string (*)()> provider{nullptr};
std::atomic<const Prefs*> languagePrefs{nullptr};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Appends one argument for the conversion `conv` (with optional precision); false on a type mismatch.
bool appendArg(std::string& out, char conv, int precision, const LocArg& arg) {
    switch (conv) {
        case '@':
            if (auto s = std::get_if<std::string>(&arg)) return out += *s, true;
            if (auto i = std::get_if<int64_t>(&arg)) return out += text::formatInt(*i), true;
            return false;
        case 'd':
        case 'i':
        case 'u':
            if (auto i = std::get_if<int64_t>(&arg)) return out += text::formatInt(*i), true;
            return false;
        case 'f':
            // A negative precision means none was given, and six digits is printf's own default.
            // Integers are accepted for %f as well.
            if (auto d = std::get_if<double>(&arg)) return out += text::formatFixed(*d, precision < 0 ? 6 : precision), true;
            if (auto i = std::get_if<int64_t>(&arg)) return out += text::formatFixed(double(*i), precision < 0 ? 6 : precision), true;
            return false;
        default:
            return false;
    }
}
}  // namespace

void setLanguageProvider(std::string (*p)()) { provider.store(p); }

void followLanguageOf(const Prefs* prefs) { languagePrefs.store(prefs); }

std::string currentLanguageId() {
    if (auto p = provider.load()) return p();
    if (const Prefs* prefs = languagePrefs.load()) return prefs->language.get();
    return "en";
}

std::string L(const std::string& english) {
    const std::string lang = currentLanguageId();
    if (lang == "en") return english;
    const auto& tables = Loc::tables();
    auto table = tables.find(lang);
    // A language without a table and a text without an entry both end in the English text.
    if (table == tables.end()) return english;
    auto it = table->second->find(english);
    return it == table->second->end() ? english : it->second;
}

std::string formatLoc(const std::string& format, const std::vector<LocArg>& args, bool& ok) {
    std::string out;
    out.reserve(format.size() + 16);
    // Arguments are used strictly in order. A positional form such as %1$@ fails, because the '1'
    // is taken for the conversion letter.
    size_t next = 0;
    ok = true;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        int precision = -1;
        if (j < format.size() && format[j] == '.') {
            precision = 0;
            // Reading stops once the value reaches 20, so it can never exceed 199 (19, then a 9).
            // A digit left over is then taken for the conversion letter and fails. "%.f" leaves
            // the precision at 0.
            for (++j; j < format.size() && isDigit(format[j]) && precision < 20; ++j) precision = precision * 10 + (format[j] - '0');
        }
        while (j < format.size() && format[j] == 'l') ++j;  // %ld, %lld
        // The bounds tests come first because they guard format[j] and args[next]; a lone "%" at
        // the end stops at the first one. The partly filled text is thrown away.
        if (j >= format.size() || next >= args.size() || !appendArg(out, format[j], precision, args[next])) {
            ok = false;
            return format;
        }
        ++next;
        i = j;
    }
    // Leftover arguments count as a mismatch too: one "%@" with two arguments returns the format
    // unfilled.
    ok = next == args.size();
    return ok ? out : format;
}

std::string L(const std::string& english, const std::vector<LocArg>& args) {
    bool ok = false;
    std::string translated = formatLoc(L(english), args, ok);
    if (ok) return translated;
    std::string fallback = formatLoc(english, args, ok);
    return ok ? fallback : english;
}

}  // namespace cratel
