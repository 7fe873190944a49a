/*
 * Looks a language up by exact id in a table built on first use; an unknown id gets the first row,
 * so English has to stay at the front.
 */
#include "main/core/AppLanguage.h"

#include "main/core/L.h"

namespace cratel {

const std::vector<AppLanguage>& AppLanguage::all() {
    static const std::vector<AppLanguage> languages = {
        {"en", "English", "\U0001F1FA\U0001F1F8", false},
        {"he", "עברית", "\U0001F1EE\U0001F1F1", true},
    };
    return languages;
}

const AppLanguage& AppLanguage::forId(const std::string& id) {
    for (const auto& language : all()) {
        if (language.id == id) return language;
    }
    return all().front();
}

const AppLanguage& AppLanguage::current() { return forId(currentLanguageId()); }

}  // namespace cratel
