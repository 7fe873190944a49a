// Search speed on synthetic DJ libraries of 100,000 and 1,000,000 tracks: per query class,
// the median and 95th percentile from search() to completion, the literal (score every
// track, sort every row) implementation's time, and one single-threaded memchr pass over
// all key bytes, the memory-bandwidth floor, all measured in the same run. Then a typed
// sequence (words letter by letter, backspaces, a second word, Hebrew): per keystroke the
// time to completion and the CPU time of the search threads.
//
//   build-rel/bench/bench_search [tracks...]     (default: 100000 1000000)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <vector>

#include "main/core/Prefs.h"
#include "main/index/IndexSnapshot.h"
#include "main/search/BoostTable.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/search/QueryWords.h"
#include "main/search/SearchEngine.h"
#include "main/index/SearchKeys.h"
#include "main/search/Spellings.h"
#include "platform/dispatch/ManualQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "tests/search/LiteralSearch.h"

using namespace cratel;
using Clock = std::chrono::steady_clock;

namespace {

// Builds a seeded random library, indexes it and sends queries through a SearchEngine, timing each
// from the call to its callback. The benchmark thread spins meanwhile and drains a manual queue,
// so one query is finished before the next begins. A separate step runs up to three queries of
// each class through the literal search and the scan directly and compares their rows. Library
// sizes share one set of fresh settings, but each gets its own library, snapshot and engine. CPU
// figures are differences of two readings taken on the waiting thread.
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Every random choice comes from one generator, so the order of calls decides the content: one
// extra draw anywhere changes what is drawn after it. The vocabularies are filled first, in the
// constructor, and tracks then pick from them.
class Library {
public:
    explicit Library(uint32_t seed) : r_(seed) {
        for (int i = 0; i < 6000; ++i) words_.push_back(syllables(2 + below(3)));
        for (int i = 0; i < 4000; ++i) {
            std::string artist = capital(pick(words_));
            if (chance(0.5)) artist.append(" ").append(capital(pick(words_)));
            artists_.push_back(std::move(artist));
        }
        for (int i = 0; i < 600; ++i) hebrewWords_.push_back(hebrew(2 + below(3)));
    }

    // Besides returning the track, adds an entry under its path to names for about 20% of tracks
    // and to comments for about 5%. The index i matters only for planting rare words; the rest
    // depends on the draws made before.
    TrackPtr track(size_t i, IndexSnapshot::TextMap& names, IndexSnapshot::TextMap& comments) {
        const bool isHebrew = chance(0.08);
        const std::string artist = isHebrew ? hebrewPhrase(1 + below(2)) : pick(artists_);
        std::string title = isHebrew ? hebrewPhrase(1 + below(3)) : titleWords();
        // With 100,000 tracks this hits i = 7, 10014 and so on up to 90070: ten tracks shared
        // among four words. A million tracks give 100.
        if (i % 10007 == 7) title += " " + pick(rareWords);  // a handful of tracks per rare word
        const std::string name = nameOf(artist, title);
        const std::string folder = chance(0.3) ? "/home/dj/Downloads/Beatport " + std::to_string(2015 + below(9))
                                               : "/home/dj/Music/" + pick(genres) + "/" + artist;
        // extension() also sets format_, so it has to run before Track::make and quality() read it
        // below.
        const std::string path = folder + "/" + name + "." + extension();
        std::optional<std::string> tags;
        if (chance(0.9)) tags = title + " " + artist + " " + capital(pick(words_)) + " " + pick(genres) + " " + std::to_string(1995 + below(30));
        if (chance(0.2)) names[path] = artist + " - " + title;
        if (chance(0.05)) comments[path] = commentText();
        const int64_t size = chance(0.03) ? static_cast<int64_t>(below(900'000)) : static_cast<int64_t>(2'000'000 + below(18'000'000));
        return Track::make(path, format_, size, 0, tags, quality(), static_cast<uint16_t>(1200 + below(600)));
    }

    static inline const std::vector<std::string> genres = {"House", "Deep House", "Tech House", "Techno", "Trance",
                                                           "Hip Hop", "Mizrahit", "Pop", "Drum and Bass", "Disco"};
    // Read by both track() and queryClasses(), so the rare-word queries ask for exactly the words
    // planted.
    static inline const std::vector<std::string> rareWords = {"zephyrine", "quokkaland", "marimbula", "xylophonia"};

    // These draw from the same generator as track(). benchmark() calls them after the last track
    // is made, so sampling cannot change the library, but the words picked depend on the track
    // count.
    std::string sampleWord() { return pick(words_); }
    std::string sampleArtist() { return pick(artists_); }
    std::string sampleHebrew() { return pick(hebrewWords_); }

private:
    // n has to be at least 1: the bounds are inclusive, and 0 - 1 would wrap to the largest
    // size_t. pick() therefore needs a non-empty vector.
    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(r_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(r_); }
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

    std::string syllables(size_t n) {
        static const std::vector<std::string> parts = {"ka", "lo", "ven", "dor", "mi", "sa", "ra", "te", "no", "bel",
                                                       "zu", "ar", "in", "ex", "tor", "ma", "li", "on", "se", "da",
                                                       "ri", "que", "vo", "lu", "phe", "an", "gra", "sto", "mer", "ta"};
        std::string s;
        while (n-- > 0) s += pick(parts);
        return s;
    }
    // Writes each letter as two UTF-8 bytes. U+05D0 gives 0xC0 | 0x17 = 0xD7 and 0x80 | 0x10 =
    // 0x90; the 27 letters up to U+05EA share the lead byte 0xD7.
    std::string hebrew(size_t letters) {
        std::string s;
        while (letters-- > 0) {
            const char32_t c = 0x05D0 + static_cast<char32_t>(below(27));
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        return s;
    }
    // n has to be at least 1, as the first word is added before the loop and --n on 0 would wrap.
    // For n = 3 the loop runs twice.
    std::string hebrewPhrase(size_t n) {
        std::string s = pick(hebrewWords_);
        while (--n > 0) s += " " + pick(hebrewWords_);
        return s;
    }
    static std::string capital(std::string s) {
        if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
        return s;
    }
    std::string titleWords() {
        static const std::vector<std::string> common = {"Love", "Night", "Drive", "House", "Deep", "Feel", "You", "Me",
                                                        "Dance", "Fire", "Light", "Dream", "Summer", "Heart", "Soul",
                                                        "Baby", "Music", "Time", "Move", "Body", "Sun", "Alive"};
        std::string s;
        for (size_t n = 1 + below(3); n > 0; --n) s += (s.empty() ? "" : " ") + (chance(0.5) ? pick(common) : capital(pick(words_)));
        return s;
    }
    std::string nameOf(const std::string& artist, const std::string& title) {
        static const std::vector<std::string> mixes = {"", "", " (Extended Mix)", " (Original Mix)", " (Radio Edit)",
                                                       " (Club Mix)", " (Acapella)", " (Instrumental)", " (Dub Mix)",
                                                       " (VIP)", " (Remix)", " (Intro Clean)", " [Extended]"};
        std::string mix = pick(mixes);
        if (mix == " (Remix)") mix = " (" + pick(artists_) + " Remix)";
        switch (below(6)) {
            case 0: return std::to_string(1 + below(20)) + " " + artist + " - " + title + mix;
            case 1: return artist + "_-_" + title + mix;
            default: return artist + " - " + title + mix;
        }
    }
    std::string extension() {
        const size_t roll = below(100);
        // The first number is a cumulative limit: a roll of 72 fails < 70 and passes < 80, giving
        // wav, so wav gets 10%. The last limit of 100 catches every roll left, since below(100)
        // stops at 99.
        static const std::vector<std::pair<size_t, std::pair<uint8_t, const char*>>> shares = {
            {70, {0, "mp3"}}, {80, {1, "wav"}}, {85, {2, "aiff"}}, {92, {3, "flac"}}, {97, {4, "m4a"}}, {100, {6, "mp4"}}};
        for (const auto& [upTo, f] : shares) {
            if (roll < upTo) {
                format_ = f.first;
                return f.second;
            }
        }
        return "mp3";
    }
    uint16_t quality() {
        // Depends on the format_ left by the latest extension() call. wav, aiff and flac get
        // 0x8000 combined with 16 or 24; the others get a plain rate, 320 in half the cases.
        if (format_ == 1 || format_ == 2 || format_ == 3) return static_cast<uint16_t>(0x8000 | (chance(0.7) ? 16 : 24));
        static const std::vector<uint16_t> rates = {128, 192, 256, 320, 320, 320};
        return pick(rates);
    }
    std::string commentText() {
        static const std::vector<std::string> words = {"Vocal", "Dub", "Energy 7", "Peak", "Warmup", "Banger", "8A",
                                                       "Classic", "Closing", "Tool", "Acapella intro"};
        std::string s;
        for (size_t n = 1 + below(3); n > 0; --n) s += (s.empty() ? "" : " ") + pick(words);
        return s;
    }

    std::mt19937 r_;
    std::vector<std::string> words_, artists_, hebrewWords_;
    uint8_t format_ = 0;
};

struct QueryClass {
    const char* name;
    std::vector<std::string> queries;
};

std::vector<QueryClass> queryClasses(Library& lib) {
    // The loop below fills entries 2 and 4 by position, so reordering this list means changing
    // those indexes.
    std::vector<QueryClass> classes = {
        {"rare word", Library::rareWords},
        {"one letter", {"a", "s", "m", "d", "t"}},
        {"three words", {}},
        {"# comment", {"#vocal", "#dub", "#peak", "#classic", "#tool"}},
        {"Hebrew word", {}},
    };
    for (int i = 0; i < 8; ++i) {
        std::string artist = lib.sampleArtist();
        artist = artist.substr(0, artist.find(' '));
        classes[2].queries.push_back(artist + " " + lib.sampleWord() + " mix");
        classes[2].queries.push_back("deep love " + artist);
        classes[4].queries.push_back(lib.sampleHebrew());
    }
    return classes;
}

// Settings, learning and pins of a fresh user kept in `folder`, never the real ones.
struct FreshUser {
    explicit FreshUser(const std::string& folder)
        : defaults(folder + "/defaults.json"), prefs(defaults, {}, folder), learning(folder + "/learning.json", prefs),
          pins(folder + "/pins.json") {}
    // Members are constructed in this order: prefs takes defaults, and learning takes prefs, so
    // each has to come after what it uses.
    Defaults defaults;
    Prefs prefs;
    Learning learning;
    Pins pins;
};

// The settings the engine copies from Prefs, for the literal implementation.
ScanQuery literalQuery(const std::string& text, const Prefs& prefs) {
    ScanQuery q;
    auto [words, comments] = QueryWords::splitHashtags(text);
    auto tokens = QueryWords::tokenize(words);
    if (tokens.empty()) tokens = QueryWords::symbolTokens(words);
    for (const auto& t : tokens) q.tokens.push_back(Spellings::alternatives(t));
    q.noteTokens = QueryWords::tokenize(comments);
    for (size_t i = 0; i < Formats::count; ++i) q.enabled[i] = prefs.enabledFormats.get().count(Formats::all()[i].id) > 0;
    // Megabytes are decimal: a setting of 1.5 becomes 1,500,000 bytes. With hiding off the minimum
    // is 0.
    q.minSize = prefs.hideSmallFiles.get() ? static_cast<int64_t>(prefs.minSizeMB.get() * 1e6) : 0;
    q.preferQuality = prefs.preferQuality.get();
    // A maximum below 1 means no limit, written as the largest int64_t.
    q.limit = prefs.maxResults.get() >= 1 ? prefs.maxResults.get() : std::numeric_limits<int64_t>::max();
    return q;
}

// Nearest rank: 200 values at 0.95 give 189.05 + 0.5, cut to index 189, and 1.0 gives the maximum.
// v has to hold something, since size() - 1 wraps on an empty vector. It is taken by value so that
// sorting leaves the caller's order alone.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// CPU time of every thread but the calling one, which only waits for the answer.
double scanCpuMs() {
    // Process time minus the caller's own, so the spinning wait loop drops out. A single reading
    // covers the whole run so far; the cost of a query is the difference of two, both taken on the
    // waiting thread.
    rusage all{}, waiting{};
    ::getrusage(RUSAGE_SELF, &all);
    ::getrusage(RUSAGE_THREAD, &waiting);
    const auto ms = [](const rusage& u) {
        const auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        return of(u.ru_utime) + of(u.ru_stime);
    };
    return ms(all) - ms(waiting);
}

// What the search field holds after each keystroke: `\b` deletes the last character.
std::vector<std::string> keystrokes(const std::vector<std::string>& typed) {
    std::vector<std::string> states;
    for (const std::string& text : typed) {
        // Each text starts from an empty field. Typing "housx", a backspace and "e" yields h, ho,
        // hou, hous, housx, hous and house: seven states, the slip included.
        std::string field;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\b') {
                do field.pop_back();
                while (!field.empty() && (static_cast<uint8_t>(field.back()) & 0xC0) == 0x80);
                if (!field.empty() && (static_cast<uint8_t>(field.back()) & 0xC0) == 0xC0) field.pop_back();
            } else {
                field += text[i];
                // A UTF-8 character is one keystroke.
                while (i + 1 < text.size() && (static_cast<uint8_t>(text[i + 1]) & 0xC0) == 0x80) field += text[++i];
            }
            states.push_back(field);
        }
    }
    return states;
}

double memchrFloor(const SearchKeys& keys) {
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        const auto t0 = Clock::now();
        // With no match possible, memchr has to read to the end. Testing hit after the clock stops
        // keeps the scan from being optimised away.
        const void* hit = std::memchr(keys.bytes(), 0xFF, keys.byteCount());  // never in UTF-8
        times.push_back(msSince(t0));
        if (hit) std::printf("unexpected 0xFF byte\n");
    }
    return percentile(times, 0.5);
}

void benchmark(size_t count, const FreshUser& user) {
    // The fixed seed gives both default sizes the same vocabulary, and the smaller library equals
    // the first 100,000 tracks of the larger.
    Library lib(42);
    IndexSnapshot::TextMap names, comments;
    std::vector<TrackPtr> tracks;
    tracks.reserve(count);
    auto t0 = Clock::now();
    for (size_t i = 0; i < count; ++i) tracks.push_back(lib.track(i, names, comments));
    const double makeMs = msSince(t0);
    t0 = Clock::now();
    const auto snapshot = std::make_shared<const IndexSnapshot>(std::move(tracks), 1, names, comments);
    const double snapshotMs = msSince(t0);
    // Only non-empty keys are kept, each with its track index, in ascending order. They are
    // collected before the clock restarts, so the layout figure covers the SearchKeys constructor
    // alone.
    SearchKeys::SparseKeys libKeys, commentKeys;
    for (size_t i = 0; i < snapshot->size(); ++i) {
        if (!snapshot->libKeys()[i].empty()) libKeys.emplace_back(i, snapshot->libKeys()[i]);
        if (!snapshot->commentKeys()[i].empty()) commentKeys.emplace_back(i, snapshot->commentKeys()[i]);
    }
    t0 = Clock::now();
    const SearchKeys layout(snapshot->tracks(), libKeys, commentKeys);
    const double layoutMs = msSince(t0);
    const SearchKeys& keys = snapshot->searchKeys();
    const double floorMs = memchrFloor(keys);

    std::printf("\n%zu tracks: %.1f MB of key bytes, %zu with comments; tracks made in %.0f ms, snapshot in %.0f ms "
                "(key layout alone %.0f ms)\n",
                count, static_cast<double>(keys.byteCount()) / 1e6, keys.commented().size(), makeMs, snapshotMs, layoutMs);
    std::printf("memchr floor (one thread, all key bytes): %.2f ms\n", floorMs);
    std::printf("%-12s %9s %9s %9s %9s %12s %9s %8s  %s\n", "class", "median", "p95", "CPU/query", "x floor", "literal",
                "speedup", "results", "same as literal");

    dispatch::SerialQueue searchQueue("cratel.search", dispatch::Priority::UserInitiated);
    // The wait loops below drain this queue on the benchmark thread; without that, a search's
    // callback would not run and the loop would not end.
    dispatch::ManualQueue mainQueue("main");
    SearchEngine engine([snapshot] { return snapshot; }, {user.prefs, user.learning, user.pins}, searchQueue,
                        &mainQueue);
    const int runs = count > 200'000 ? 60 : 200;

    for (const QueryClass& c : queryClasses(lib)) {
        std::vector<double> times;
        size_t resultCount = 0;
        const double classCpu0 = scanCpuMs();
        for (int i = 0; i < runs; ++i) {
            const std::string& query = c.queries[static_cast<size_t>(i) % c.queries.size()];
            std::atomic<bool> done{false};
            const auto start = Clock::now();
            double took = 0;
            engine.search(query, [&](std::vector<SearchResult> results) {
                // Read first, so counting the results is not timed. done is set last because it
                // ends the wait below, after which took and done, locals of this round that the
                // callback refers to, go away.
                took = msSince(start);
                resultCount += results.size();
                done = true;
            });
            while (!done) {
                if (mainQueue.runUntilIdle() == 0) std::this_thread::yield();
            }
            times.push_back(took);
        }
        const double cpuPerQuery = (scanCpuMs() - classCpu0) / runs;
        std::vector<double> literalTimes;
        bool same = true;
        for (size_t i = 0; i < 3; ++i) {
            const std::string& query = c.queries[i % c.queries.size()];
            const ScanQuery q = literalQuery(query, user.prefs);
            const auto t = Clock::now();
            const auto expected = literal::run(q, *snapshot, {});
            literalTimes.push_back(msSince(t));
            // Runs outside the clock, with the same query and a default boost table, so the
            // comparison covers the scan and not the engine's use of learning or pins.
            const auto actual = SearchScan::run(q, *snapshot, BoostTable(), [] { return true; });
            // The size test has to come before std::equal, which reads as many rows from actual as
            // expected holds. A scan without a result, or equal rows in another order, counts as a
            // difference.
            same = same && actual && actual->size() == expected.size() &&
                   std::equal(expected.begin(), expected.end(), actual->begin(), [](const auto& a, const auto& b) {
                       return a.track() == b.track() && a.score() == b.score();
                   });
        }
        const double median = percentile(times, 0.5);
        const double literalMs = percentile(literalTimes, 0.5);
        std::printf("%-12s %7.2fms %7.2fms %7.2fms %9.2f %10.1fms %8.0fx %8.1f  %s\n", c.name, median,
                    percentile(times, 0.95), cpuPerQuery, median / floorMs, literalMs, literalMs / median, static_cast<double>(resultCount) / runs,
                    same ? "yes" : "NO");
    }

    std::string artist = lib.sampleArtist();
    artist = artist.substr(0, artist.find(' '));
    for (char& ch : artist) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Five backspaces take "night" away again, so the second text ends as "summer drive mix".
    const std::vector<std::string> states = keystrokes({"deep housx\be " + artist, "summer night\b\b\b\b\bdrive mix",
                                                        lib.sampleWord() + " love", lib.sampleHebrew() + " " + lib.sampleHebrew()});
    std::vector<double> times;
    std::vector<double> keyCpu(states.size(), 0);
    const double cpu0 = scanCpuMs();
    for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < states.size(); ++k) {
            const std::string& query = states[k];
            const double keyCpu0 = scanCpuMs();
            std::atomic<bool> done{false};
            const auto start = Clock::now();
            double took = 0;
            engine.search(query, [&](std::vector<SearchResult>) {
                took = msSince(start);
                done = true;
            });
            while (!done) {
                if (mainQueue.runUntilIdle() == 0) std::this_thread::yield();
            }
            times.push_back(took);
            // Each of the three rounds adds a third, which leaves the mean; a change to the round
            // count has to change this 3 as well.
            keyCpu[k] += (scanCpuMs() - keyCpu0) / 3;
        }
    }
    std::printf("typed, %zu keystrokes: median %.2f ms, p95 %.2f ms, max %.2f ms, search CPU %.2f ms per keystroke\n",
                times.size(), percentile(times, 0.5), percentile(times, 0.95), percentile(times, 1.0),
                (scanCpuMs() - cpu0) / static_cast<double>(times.size()));
    std::vector<size_t> costliest(states.size());
    // Positions are sorted instead of the costs, so each cost still finds its text in states. A
    // text reached twice, such as "deep hous" before and after the slip, has two entries.
    for (size_t k = 0; k < states.size(); ++k) costliest[k] = k;
    std::sort(costliest.begin(), costliest.end(), [&](size_t a, size_t b) { return keyCpu[a] > keyCpu[b]; });
    std::printf("costliest keystrokes (search CPU ms):");
    for (size_t k = 0; k < std::min<size_t>(8, costliest.size()); ++k) {
        std::printf(" \"%s\" %.1f", states[costliest[k]].c_str(), keyCpu[costliest[k]]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The process id keeps benchmarks running at the same time out of each other's folder.
    const auto home = std::filesystem::temp_directory_path() / ("cratel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::printf("search benchmark, %u hardware threads\n", std::thread::hardware_concurrency());
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {100'000, 1'000'000};
    {
        // The inner scope destroys the stores before their folder is removed below.
        const FreshUser user(home.string());
        for (size_t n : sizes) benchmark(n, user);
    }
    std::filesystem::remove_all(home);
    return 0;
}
