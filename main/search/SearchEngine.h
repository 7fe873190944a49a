#pragma once
// Answers the search panel's queries. search() runs on the main thread: it numbers the
// search, turns the query into tokens and copies the settings, learned boosts and pins;
// the scan runs on the engine's own serial queue against the current index snapshot; the
// completion runs back on the main queue, and only if no newer search has started.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "main/index/IndexSnapshot.h"
#include "main/search/BoostTable.h"
#include "main/search/ExcludedWords.h"
#include "main/search/ScanNarrowing.h"
#include "main/search/SearchResult.h"
#include "main/search/SearchScan.h"
#include "platform/dispatch/Queue.h"

namespace cratel {

class Learning;
class Pins;
class Prefs;

class SearchEngine {
public:
    using Completion = std::function<void(std::vector<SearchResult>)>;
    using SnapshotSource = std::function<SnapshotPtr()>;
    // What each search copies besides the index; all outlive the engine.
    struct Inputs {
        const Prefs& prefs;
        const Learning& learning;
        const Pins& pins;
    };

    // Searches the snapshots `snapshots` hands out on `searchQueue` and answers on `mainQueue`
    // (null: dispatch::mainQueue()).
    SearchEngine(SnapshotSource snapshots, Inputs inputs, dispatch::Queue& searchQueue,
                 dispatch::Queue* mainQueue = nullptr);
    ~SearchEngine();
    SearchEngine(const SearchEngine&) = delete;
    SearchEngine& operator=(const SearchEngine&) = delete;

    // Main thread only; returns at once.
    void search(const std::string& query, Completion completion);

    static std::pair<std::string, std::string> splitHashtags(std::string_view query);
    static std::vector<std::string> tokenize(std::string_view text);
    static std::vector<std::string> symbolTokens(std::string_view text);
    static std::vector<ExcludedWords::Phrase> blockedPhrases(const std::vector<std::string>& entries,
                                                             const std::vector<Alternatives>& query);
    static bool isBlocked(const Track& track, std::string_view libKey, const std::vector<ExcludedWords::Phrase>& phrases);
    static int qualityRank(const Track& track);
    static const std::set<std::string>& losslessFormats();
    static const std::set<std::string>& videoFormats();
    static const std::array<uint8_t, Formats::count>& formatKind();

private:
    struct Generation {
        std::mutex genLock;
        int64_t value = 0;
    };
    struct Request {
        int64_t gen = 0;
        ScanQuery query;
        std::vector<std::string> pins;
        Completion completion;
        int64_t learningVersion = 0;
        int64_t threshold = 0;
        std::unordered_map<std::string, double> boosts;
    };

    bool isCurrent(int64_t gen) const;
    void runRequest(const Request& request);
    void refreshBoosts(const IndexSnapshot& snapshot, const Request& request);
    static std::vector<SearchResult> pinList(const std::vector<std::string>& pins, const IndexSnapshot& snapshot);
    void deliver(const Request& request, std::vector<SearchResult> results);
    dispatch::Queue& mainQueue() const;

    SnapshotSource snapshots_;
    Inputs inputs_;
    std::shared_ptr<Generation> generation_ = std::make_shared<Generation>();
    std::array<int64_t, 3> boostKey_{0, -1, 0};  // snapshot version, learning version, threshold
    BoostTable boostTable_;
    // Search queue only: the tracks the last scans kept, and the snapshot they index.
    ScanNarrowing narrowing_;
    std::weak_ptr<const IndexSnapshot> narrowedSnapshot_;
    dispatch::Queue* main_;
    dispatch::Queue* q_;
};

}  // namespace cratel
