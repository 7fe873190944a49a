// The engine's scan against the literal scoring on a synthetic index full of near misses:
// spelling-group words inside longer words, Hebrew, one-letter words, symbols, equal
// names, empty keys, every format and a spread of sizes and qualities.
#include <gtest/gtest.h>

#include <random>

#include "main/search/BoostTable.h"
#include "main/search/QueryWords.h"
#include "main/search/ScanNarrowing.h"
#include "main/search/SearchScan.h"
#include "main/search/Spellings.h"
#include "tests/search/LiteralSearch.h"

namespace cratel {
namespace {

const std::vector<std::string> vocabulary = {
    "mix", "remix", "remixes", "original", "extended", "radio", "edit", "credit", "club", "dub", "vocal", "vocals",
    "intro", "outro", "in", "out", "with", "w", "plus", "a", "i", "the", "deep", "house", "tech", "night", "drive",
    "acapella", "Acapella", "accapella", "capella", "cappella", "acapellas", "acapellaversion", "a cappella",
    "instrumental", "Instrumentals", "instrumentale", "intrumental",
    "\u05D0\u05E7\u05E4\u05DC\u05D4", "\u05D5\u05D0\u05E7\u05E4\u05DC\u05D4", "\u05E2\u05DD",
    "\u05D0\u05D9\u05E0\u05E1\u05D8\u05E8\u05D5\u05DE\u05E0\u05D8\u05DC\u05D9", "\u05D1\u05E1\u05D5\u05E3",
    "\u05D0\u05D4\u05D1\u05D4", "\u05E9\u05D9\u05E8", "2", "128", "8a", "track2", "x", "x-ray", "Don't", "Déjà",
    "Café", "\uFF21\uFF22\uFF23", "ab", "abc", "abcd", "bca", "cab", "aa", "aaa", "b", "dj", "ddj",
};
const std::vector<std::string> separators = {" ", " ", " ", " - ", " (", ") ", "_", ".", "/", "  ", "!!!", " & "};
const std::vector<uint16_t> qualities = {0, 128, 320, 0xFFFF, 0x8000 | 16, 0x8000 | 24, 0x8000, 9999};

class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

    std::string word() {
        if (chance(0.15)) {
            std::string w;
            for (size_t n = 1 + below(5); n > 0; --n) w += static_cast<char>('a' + below(4));
            return w;
        }
        return pick(vocabulary);
    }

    // Words joined by separators; `slashes` false keeps "/" out (file names).
    std::string text(size_t maxWords, bool slashes = true) {
        std::string out;
        for (size_t n = below(maxWords + 1); n > 0; --n) {
            std::string sep = pick(separators);
            if (!slashes && sep == "/") sep = " ";
            out += word() + (n > 1 ? sep : "");
        }
        return out;
    }

    std::mt19937& engine() { return random_; }

private:
    std::mt19937 random_;
};

std::string withoutSlashes(std::string s) {
    for (char& c : s) {
        if (c == '/') c = '_';
    }
    return s.empty() ? "x" : s;
}

SnapshotPtr makeIndex(Generator& g, size_t count) {
    std::vector<TrackPtr> tracks;
    IndexSnapshot::TextMap names, comments;
    for (size_t i = 0; i < count; ++i) {
        std::string name = i > 0 && g.chance(0.05) ? std::string(tracks[g.below(i)]->name()) : g.text(5, false);
        const std::string path = "/" + withoutSlashes(g.text(2, false)) + "/" + withoutSlashes(g.text(2, false)) + "/" +
                                 (name.empty() ? "" : name) + ".mp3";
        std::optional<std::string> tags;
        if (g.chance(0.6)) tags = g.text(6);
        const auto size = static_cast<int64_t>(g.below(3'000'000));
        tracks.push_back(Track::make(path, static_cast<uint8_t>(g.below(Formats::count)), size, 0, tags,
                                     g.pick(qualities)));
        if (g.chance(0.2)) names[path] = g.text(4);
        if (g.chance(0.25)) comments[path] = g.text(4);
    }
    return std::make_shared<const IndexSnapshot>(std::move(tracks), 7, names, comments);
}

std::string randomQuery(Generator& g, const IndexSnapshot& snap) {
    switch (g.below(10)) {
        case 0: return g.pick(std::vector<std::string>{"a", "e", "-", "!!!", "( )", ".", "'", "x", "2", "\u05D0", "/"});
        case 1: {  // a piece of a real file name
            const std::string& key = snap.tracks()[g.below(snap.size())]->key();
            if (key.empty()) return "mix";
            const size_t from = g.below(key.size());
            return key.substr(from, 1 + g.below(key.size() - from));
        }
        case 2: return g.text(2) + " #" + g.text(2);
        case 3: return "#" + g.text(2);
        case 4: return g.pick(std::vector<std::string>{"acap", "cap", "ac", "instrumentals", "acapella intro",
                                                       "\u05D0\u05E7\u05D0\u05E4\u05DC\u05D0", "a cappella"});
        default: return g.text(4);
    }
}

// The query's words and comment words, as the engine splits them; every other setting default.
ScanQuery wordsOf(const std::string& query) {
    ScanQuery q;
    auto [words, comments] = QueryWords::splitHashtags(query);
    std::vector<std::string> tokens = QueryWords::tokenize(words);
    if (tokens.empty()) tokens = QueryWords::symbolTokens(words);
    for (const auto& t : tokens) q.tokens.push_back(Spellings::alternatives(t));
    q.noteTokens = QueryWords::tokenize(comments);
    return q;
}

ScanQuery randomSettings(Generator& g, const std::string& query) {
    ScanQuery q = wordsOf(query);
    for (bool& on : q.enabled) on = g.chance(0.85);
    q.minSize = g.pick(std::vector<int64_t>{0, 0, 1'000'000, static_cast<int64_t>(g.below(3'000'000))});
    q.preferQuality = g.chance(0.5);
    q.limit = g.pick(std::vector<int64_t>{1, 2, 3, 5, 50, std::numeric_limits<int64_t>::max()});
    std::vector<std::string> excluded;
    for (size_t n = g.below(3); n > 0; --n) {
        excluded.push_back(g.pick(std::vector<std::string>{"acapella", "radio edit", "intro", "A Cappella",
                                                           "instrumental", "!!!", "\u05D0\u05E7\u05E4\u05DC\u05D4", "ab"}));
    }
    q.blocked = ExcludedWords::blockedPhrases(excluded, q.tokens);
    return q;
}

std::unordered_map<std::string, double> randomBoosts(Generator& g, const IndexSnapshot& snap) {
    std::unordered_map<std::string, double> boosts;
    if (g.chance(0.3)) return boosts;
    for (size_t n = g.below(12); n > 0; --n) {
        boosts[std::string(snap.tracks()[g.below(snap.size())]->path())] = g.pick(std::vector<double>{-5, 0, 100, 100, 250.5, 7e8});
    }
    boosts["/not/in/the/index.mp3"] = 1000;
    return boosts;
}

void expectSameResults(const std::vector<SearchResult>& expected, const std::vector<SearchResult>& actual,
                       const std::string& query) {
    ASSERT_EQ(expected.size(), actual.size()) << "query: " << query;
    for (size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(expected[k].track(), actual[k].track()) << "query: " << query << " row " << k;
        ASSERT_EQ(expected[k].score(), actual[k].score()) << "query: " << query << " row " << k;
        ASSERT_EQ(expected[k].learned(), actual[k].learned()) << "query: " << query << " row " << k;
        ASSERT_FALSE(actual[k].pinned);
    }
}

void compareOn(uint32_t seed, size_t tracks, int queries) {
    Generator g(seed);
    const SnapshotPtr snap = makeIndex(g, tracks);
    int scans = 0, answered = 0;
    for (int n = 0; n < queries; ++n) {
        const std::string query = randomQuery(g, *snap);
        const ScanQuery q = randomSettings(g, query);
        if (q.tokens.empty() && q.noteTokens.empty()) continue;  // the pin list, not a scan
        const auto boosts = randomBoosts(g, *snap);
        const auto expected = literal::run(q, *snap, literal::boostTable(*snap, boosts));
        const auto actual = SearchScan::run(q, *snap, BoostTable(*snap, boosts), [] { return true; });
        ASSERT_TRUE(actual.has_value());
        expectSameResults(expected, *actual, query);
        ++scans;
        answered += expected.empty() ? 0 : 1;
    }
    // The generator must keep producing queries that find something.
    EXPECT_GT(answered * 3, scans) << answered << " of " << scans;
}

TEST(SearchScanDifferential, MatchesTheLiteralScoringWithinOneBlock) { compareOn(1, 2000, 2600); }

TEST(SearchScanDifferential, MatchesTheLiteralScoringAcrossParallelBlocks) {
    compareOn(2, 3 * SearchScan::blockSize + 123, 300);
}

// Typing: each query is the last one with a character added or, now and then, taken away, so
// most scans look only at the tracks the one before kept.
TEST(SearchScanDifferential, ScansNarrowedWhileTypingMatchTheLiteralScoring) {
    Generator g(4);
    const SnapshotPtr snap = makeIndex(g, 2 * SearchScan::blockSize + 321);
    ScanNarrowing narrowing;
    int narrowed = 0;
    for (int typed = 0; typed < 60; ++typed) {
        const std::string target = randomQuery(g, *snap) + (g.chance(0.5) ? " " + g.text(2) : "");
        std::string field;
        for (char c : target) {
            if (!field.empty() && g.chance(0.1)) field.pop_back();
            else field += c;
            const ScanQuery q = randomSettings(g, field);
            if (q.tokens.empty() && q.noteTokens.empty()) continue;
            narrowed += narrowing.tracksFor(q.tokens) && q.noteTokens.empty() ? 1 : 0;
            const auto expected = literal::run(q, *snap, {});
            const auto actual = SearchScan::run(q, *snap, BoostTable(), [] { return true; }, &narrowing);
            ASSERT_TRUE(actual.has_value());
            expectSameResults(expected, *actual, field);
        }
    }
    EXPECT_GT(narrowed, 150);
}

// Settings a user can hold while typing a common word: each is applied to every query below.
struct Settings {
    const char* name;
    bool preferQuality;
    int64_t limit;
    bool someFormatsOff;
    int64_t minSize;
    std::vector<std::string> excluded;
    bool boosted;  // learned and starred tracks, some of them filtered out
};

const std::vector<Settings> settingsTable = {
    {"defaults", true, 50, false, 0, {}, false},
    {"score first", false, 50, false, 0, {}, false},
    {"one row", true, 1, false, 0, {}, false},
    {"filters", true, 50, true, 1'000'000, {}, false},
    {"excluded words", false, 5, false, 0, {"acapella", "radio edit", "\u05D0\u05E7\u05E4\u05DC\u05D4"}, false},
    {"learned and starred", true, 3, true, 0, {}, true},
    {"everything", false, std::numeric_limits<int64_t>::max(), false, 0, {}, true},
};

ScanQuery queryWith(const std::string& text, const Settings& s) {
    ScanQuery q = wordsOf(text);
    for (size_t i = 0; i < q.enabled.size(); ++i) q.enabled[i] = !s.someFormatsOff || i % 3 != 1;
    q.minSize = s.minSize;
    q.preferQuality = s.preferQuality;
    q.limit = s.limit;
    q.blocked = ExcludedWords::blockedPhrases(s.excluded, q.tokens);
    return q;
}

std::unordered_map<std::string, double> everyHundredth(const IndexSnapshot& snap) {
    std::unordered_map<std::string, double> boosts;
    for (size_t i = 5; i < snap.size(); i += 100) boosts[std::string(snap.tracks()[i]->path())] = static_cast<double>(i % 7);
    return boosts;
}

// Each query under every setting (every hundredth track learned where a setting says so) gives
// the rows of the literal scoring.
void expectLiteralRowsUnderEverySetting(const IndexSnapshot& snap, const std::vector<std::string>& queries) {
    for (const Settings& s : settingsTable) {
        const auto boosts = s.boosted ? everyHundredth(snap) : std::unordered_map<std::string, double>{};
        for (const std::string& text : queries) {
            const ScanQuery q = queryWith(text, s);
            const auto expected = literal::run(q, snap, literal::boostTable(snap, boosts));
            const auto actual = SearchScan::run(q, snap, BoostTable(snap, boosts), [] { return true; });
            ASSERT_TRUE(actual.has_value());
            expectSameResults(expected, *actual, text + " / " + s.name);
        }
    }
}

// A rare word typed first keeps few tracks; a common word typed after it is then looked for
// among those by their names' facts alone, under every setting.
TEST(SearchScanDifferential, ACommonWordTypedAfterARareOneMatchesTheLiteralScoring) {
    Generator g(12);
    const SnapshotPtr snap = makeIndex(g, 2 * SearchScan::blockSize + 99);
    const std::vector<std::string> typed = {"x-ray de", "acapellas in", "\u05D1\u05E1\u05D5\u05E3 a", "ddj a b"};
    for (const Settings& s : settingsTable) {
        const auto boosts = s.boosted ? everyHundredth(*snap) : std::unordered_map<std::string, double>{};
        ScanNarrowing narrowing;
        for (const std::string& target : typed) {
            for (size_t end = 1; end <= target.size(); ++end) {
                if (end < target.size() && (static_cast<uint8_t>(target[end]) & 0xC0) == 0x80) continue;  // mid-letter
                const std::string field = target.substr(0, end);
                const ScanQuery q = queryWith(field, s);
                const auto expected = literal::run(q, *snap, literal::boostTable(*snap, boosts));
                const auto actual = SearchScan::run(q, *snap, BoostTable(*snap, boosts), [] { return true; }, &narrowing);
                ASSERT_TRUE(actual.has_value());
                expectSameResults(expected, *actual, field + " / " + s.name);
            }
        }
    }
}

// Common words, found in a large share of the tracks, over several blocks: the queries where
// the scan skips the most tracks, each under every setting, against the literal scoring.
TEST(SearchScanDifferential, CommonWordsUnderEverySettingMatchTheLiteralScoring) {
    Generator g(11);
    const SnapshotPtr snap = makeIndex(g, 3 * SearchScan::blockSize + 77);
    const std::vector<std::string> queries = {"a", "d", "de", "dee", "deep", "deep h", "deep house", "b a", "in out",
                                              "mix", "cap", "\u05D0", "\u05D0\u05E7\u05E4", "-", "x-ray", "aa b #vocal"};
    expectLiteralRowsUnderEverySetting(*snap, queries);
}

// A word missing from a file name can still score up to 11 at the start of a tag or DJ-library
// title: such a track, scanned after hundreds of weaker file-name matches have raised the bar,
// must still make the rows (and fall below them when quality is preferred, being tier 0).
TEST(SearchScanDifferential, AWordOnlyAtTheStartOfATagOrLibraryTitleStillMakesTheRows) {
    std::vector<TrackPtr> tracks;
    IndexSnapshot::TextMap libraryNames;
    for (int i = 0; i < 600; ++i) {
        const std::string name = "x vocals " + std::to_string(i) + (i % 2 ? " in" : "");
        tracks.push_back(Track::make("/m/" + name + ".mp3", 0, 2'000'000, 0, std::nullopt, 320));
    }
    // Longer names than the rows before them, so only their score can carry them past the bar.
    const std::string tagged = "/m/zz tagged, with a longer file name than all the others.mp3";
    const std::string titled = "/m/zz titled, with a longer file name than all the others.mp3";
    tracks.push_back(Track::make(tagged, 0, 2'000'000, 0, std::string("vocal in"), 320));
    tracks.push_back(Track::make(titled, 0, 2'000'000, 0, std::nullopt, 128));
    libraryNames[titled] = "Vocal";
    tracks.push_back(Track::make("/m/in zz folder/vocal/zz.mp3", 0, 2'000'000, 0, std::nullopt, 320));
    const auto snap = std::make_shared<const IndexSnapshot>(std::move(tracks), 1, libraryNames);
    for (const std::string text : {"vocal", "vocal in", "in vocal"}) {
        for (const Settings& s : settingsTable) {
            const ScanQuery q = queryWith(text, s);
            const auto expected = literal::run(q, *snap, {});
            const auto actual = SearchScan::run(q, *snap, BoostTable(), [] { return true; });
            ASSERT_TRUE(actual.has_value());
            expectSameResults(expected, *actual, text + " / " + s.name);
            if (text == "vocal" && !s.preferQuality) {
                EXPECT_EQ(expected.front().track()->path(), tagged) << s.name;
            }
        }
    }
}

uint8_t formatOf(const std::string& id) {
    for (size_t i = 0; i < Formats::all().size(); ++i) {
        if (Formats::all()[i].id == id) return static_cast<uint8_t>(i);
    }
    return 0;
}

// Tracks holding query words outside their file name, or inside it only as another spelling,
// inside a longer word or in Hebrew, over several blocks. Each group of eight shares a filler
// that shortens along the table, so later rows tie with earlier ones on score and beat them on
// length: a track judged on too low a best score would be skipped while it still belongs.
SnapshotPtr wordsMissingFromNamesIndex() {
    const std::string hebrewAcapella = "\u05D0\u05E7\u05E4\u05DC\u05D4";
    const size_t count = 2 * SearchScan::blockSize + 700, groups = count / 8 + 1;
    std::vector<TrackPtr> tracks;
    IndexSnapshot::TextMap libraryNames;
    for (size_t i = 0; i < count; ++i) {
        const std::string filler(1 + (groups - i / 8) / 40, 'q');
        std::string folder = "/m/" + std::to_string(i % 5) + "/", name;
        std::optional<std::string> tags;
        switch (i % 8) {
            case 0: name = "deep " + filler, tags = "house " + filler; break;
            case 1: name = filler + " house deep"; break;
            case 2: name = "deep " + filler, folder = "/m/Deep House/"; break;
            case 3: name = hebrewAcapella + " " + filler, tags = "deep house"; break;
            case 4: name = filler + " acapela deephouse"; break;
            case 5: name = "zz " + filler, libraryNames[folder + name + ".flac"] = "House Deep Acapella"; break;
            case 6: name = "deep " + filler, tags = "house"; break;  // ties with case 0 but for its folder
            case 7: name = "d h " + filler, tags = "deep house a cappella"; break;
        }
        const uint16_t quality = i % 3 == 0 ? 320 : 0x8000 | (i % 3 == 1 ? 24 : 16);
        tracks.push_back(Track::make(folder + name + (i % 3 ? ".flac" : ".mp3"), formatOf(i % 3 ? "flac" : "mp3"),
                                     2'000'000, 0, tags, quality));
    }
    return std::make_shared<const IndexSnapshot>(std::move(tracks), 9, libraryNames);
}

// The scan rules a track's words out of its file name by letter pairs before reading it: such
// tracks must still make the rows they earn in tags, DJ-library titles and folders.
TEST(SearchScanDifferential, WordsMissingFromFileNamesUnderEverySettingMatchTheLiteralScoring) {
    const SnapshotPtr snap = wordsMissingFromNamesIndex();
    const std::vector<std::string> queries = {"deep house", "house deep", "deep h", "de ho", "house", "h",
                                              "acapella", "\u05D0\u05E7\u05E4\u05DC\u05D4", "acapella deep",
                                              "deep acapella house", "zz house"};
    expectLiteralRowsUnderEverySetting(*snap, queries);
}

TEST(SearchScanDifferential, EmptyIndexGivesNothing) {
    const auto snap = IndexSnapshot::empty();
    ScanQuery q;
    q.tokens = {{"mix"}};
    q.enabled.fill(true);
    const auto results = SearchScan::run(q, *snap, BoostTable(), [] { return true; });
    ASSERT_TRUE(results.has_value());
    EXPECT_TRUE(results->empty());
}

TEST(SearchScanDifferential, ASupersededScanStopsAtABlockBoundary) {
    Generator g(3);
    const SnapshotPtr snap = makeIndex(g, 4 * SearchScan::blockSize);
    ScanQuery q;
    q.tokens = {{"a"}};
    q.enabled.fill(true);
    std::atomic<int> checks{0};
    const auto results = SearchScan::run(q, *snap, BoostTable(), [&] { return ++checks > 1; });
    EXPECT_FALSE(results.has_value());
    EXPECT_LE(checks.load(), 3);  // one per block at most, and every block checks before it scans
}

}  // namespace
}  // namespace cratel
