/*
 * Cuts a query at its first hash sign and breaks text into tokens in one pass over its folded
 * form. Both tokenizers skip separators, then take a run, and differ in what ends the run: a byte
 * that is no word character, or just a space or tab. Neither returns an empty token.
 */
#include "main/search/QueryWords.h"

#include "main/index/Fold.h"
#include "main/search/Matching.h"

namespace cratel::QueryWords {

std::pair<std::string, std::string> splitHashtags(std::string_view query) {
    const size_t hash = query.find('#');
    if (hash == std::string_view::npos) return {std::string(query), std::string()};
    // "deep#dub#live" gives "deep" and "dub live"; a query ending in its only "#" gives empty
    // comments.
    std::string comments(query.substr(hash + 1));
    for (char& c : comments) {
        if (c == '#') c = ' ';
    }
    return {std::string(query.substr(0, hash)), std::move(comments)};
}

std::vector<std::string> tokenize(std::string_view text) {
    const std::string folded = fold(text);
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !isWordChar(static_cast<uint8_t>(folded[i]))) ++i;
        const size_t start = i;
        while (i < folded.size() && isWordChar(static_cast<uint8_t>(folded[i]))) ++i;
        // The run is empty only when separators end the text.
        if (i > start) tokens.emplace_back(folded, start, i - start);
    }
    return tokens;
}

std::vector<std::string> symbolTokens(std::string_view text) {
    const std::string folded = fold(text);
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && (folded[i] == ' ' || folded[i] == '\t')) ++i;
        const size_t start = i;
        while (i < folded.size() && folded[i] != ' ' && folded[i] != '\t') ++i;
        if (i > start) tokens.emplace_back(folded, start, i - start);
    }
    return tokens;
}

}  // namespace cratel::QueryWords
