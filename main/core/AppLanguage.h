#pragma once
// The two selectable interface languages.
#include <string>
#include <vector>

namespace cratel {

struct AppLanguage {
    std::string id;
    std::string name;
    std::string flag;
    bool rtl;

    static const std::vector<AppLanguage>& all();
    // The entry whose id is the interface language; English when none is.
    static const AppLanguage& current();
    static const AppLanguage& forId(const std::string& id);
};

}  // namespace cratel
