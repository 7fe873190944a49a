// Cost of folding file names and making tracks, per track, for ASCII and non-ASCII names.
// Prints nanoseconds per track over 1,000,000 synthetic DJ-style paths of each kind.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "main/index/Fold.h"
#include "main/index/Track.h"

namespace {

// A fixed seed makes the list repeatable from run to run, and both kinds draw random numbers in
// the same pattern, so they differ only in artist and genre text.
std::vector<std::string> makePaths(size_t count, bool nonAscii, uint32_t seed) {
    static const char* artists[] = {"Daft Punk", "Bicep", "Peggy Gou", "Fred again..", "Kerri Chandler", "DJ Koze"};
    static const char* hebrew[] = {"עומר אדם", "נועה קירל", "Café Del Mar", "Röyksopp", "Ninja Tune", "Sébastien Léger"};
    static const char* mixes[] = {"Original Mix", "Extended Mix", "Dub", "Radio Edit", "Acapella", "Instrumental"};
    std::mt19937 random(seed);
    std::vector<std::string> paths;
    paths.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string artist = nonAscii ? hebrew[random() % 6] : artists[random() % 6];
        // The artist is drawn once and used as both folder and file name; the index in the title
        // keeps every path distinct, e.g. ".../House/Bicep/12 Bicep - Track 7 (Dub).mp3".
        paths.push_back("/home/dj/Music/" + std::string(nonAscii ? "Mizrahi" : "House") + "/" + artist + "/" +
                        std::to_string(random() % 99) + " " + artist + " - Track " + std::to_string(i) + " (" +
                        mixes[random() % 6] + ").mp3");
    }
    return paths;
}

// Runs the body once, so the body must itself handle `count` items, and `count` must not be zero:
// 0.25 s over 1,000,000 items gives 250 ns.
template <typename F>
double nanosPerItem(size_t count, F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / double(count);
}

void run(const char* label, bool nonAscii) {
    constexpr size_t kCount = 1'000'000;
    const auto paths = makePaths(kCount, nonAscii, 42);
    // Summing the folded sizes and printing a digit of the sum keeps the compiler from dropping
    // the folding as unused work.
    size_t sink = 0;
    // This figure includes splitting the path as well as folding.
    const double foldNs = nanosPerItem(kCount, [&] {
        for (const auto& p : paths) sink += cratel::fold(cratel::Track::split(p).first).size();
    });
    // The first pass pays for first-touch page faults of fresh memory; time the second.
    double trackNs = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<cratel::TrackPtr> tracks;
        // Reserved outside the timed body, so growth of the vector is not counted.
        tracks.reserve(kCount);
        trackNs = nanosPerItem(kCount, [&] {
            for (const auto& p : paths) tracks.push_back(cratel::Track::make(p, 0, 1, 1));
        });
    }
    std::printf("%-10s fold(name): %8.1f ns/track   Track(): %8.1f ns/track   (%zu)\n", label, foldNs, trackNs,
                sink % 10);
}

}  // namespace

int main() {
    run("ASCII", false);
    run("non-ASCII", true);
    return 0;
}
