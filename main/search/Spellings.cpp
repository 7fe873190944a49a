/*
 * Looks words up in two fixed lists of variant spellings by exact, linear comparison. The lists
 * are built in groups, and alternatives and isGrouped both rest on groupOf.
 */
#include "main/search/Spellings.h"

#include "main/index/Fold.h"

namespace cratel::Spellings {

namespace {

Group folded(std::initializer_list<const char*> words) {
    Group group;
    for (const char* w : words) group.push_back(fold(w));
    return group;
}

}  // namespace

const std::vector<Group>& groups() {
    // Initialised once even when threads race here; pointers from groupOf stay valid after the
    // call.
    static const std::vector<Group> all = {
        folded({"acapella", "acappella", "accapella", "accappella", "acapela", "accapela", "capella", "cappella",
                "\u05D0\u05E7\u05E4\u05DC\u05D4", "\u05D0\u05E7\u05D0\u05E4\u05DC\u05D4",
                "\u05D0\u05E7\u05E4\u05DC\u05D0", "\u05D0\u05E7\u05D0\u05E4\u05DC\u05D0"}),
        folded({"instrumental", "instrumentale", "intrumental", "instrumantal", "instrumetal",
                "\u05D0\u05D9\u05E0\u05E1\u05D8\u05E8\u05D5\u05DE\u05E0\u05D8\u05DC",
                "\u05D0\u05D9\u05E0\u05E1\u05D8\u05E8\u05D5\u05DE\u05E0\u05D8\u05D0\u05DC",
                "\u05D0\u05D9\u05E0\u05E1\u05D8\u05E8\u05D5\u05DE\u05E0\u05D8\u05DC\u05D9"}),
    };
    return all;
}

const Group* groupOf(std::string_view token) {
    for (const Group& group : groups()) {
        for (const std::string& member : group) {
            // Members are folded but token is compared as given, so it must arrive folded the same
            // way.
            if (member == token) return &group;
        }
    }
    return nullptr;
}

std::vector<std::string> alternatives(std::string_view token) {
    // The copy includes token itself: 12 strings for the first group.
    if (const Group* group = groupOf(token)) return *group;
    return {std::string(token)};
}

bool isGrouped(std::string_view token) { return groupOf(token) != nullptr; }

}  // namespace cratel::Spellings
