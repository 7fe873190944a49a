/*
 * Parses the embedded translations into a hash table on first use and offers it by language id;
 * malformed or non-object data leaves the table empty, so each lookup simply misses.
 */
#include "main/core/Loc.h"

#include <nlohmann/json.hpp>

#include "main/core/LocData.h"

namespace cratel::Loc {

const Table& he() {
    static const Table table = [] {
        Table t;
        const auto j = nlohmann::json::parse(LocData::hebrewJson(), nullptr, false);
        if (!j.is_object()) return t;
        for (const auto& [english, hebrew] : j.items()) {
            // An entry that is not text is passed over without losing the others.
            if (hebrew.is_string()) t.emplace(english, hebrew.get<std::string>());
        }
        return t;
    }();
    return table;
}

const std::unordered_map<std::string, const Table*>& tables() {
    static const std::unordered_map<std::string, const Table*> map = {{"he", &he()}};
    return map;
}

}  // namespace cratel::Loc
