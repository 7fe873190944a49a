// Cost of showing a search's rows: from handing the table new results to the nine visible rows
// painted (each row worked out from the settings and stores, then drawn), and of repainting
// them. Baseline, measured in the same run: a plain Qt list drawing the same nine titles.
// Prints the median and the 95th percentile in milliseconds. Runs on Qt's offscreen platform.
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "main/core/Prefs.h"
#include "main/library/TempoFix.h"
#include "main/panel/ResultsListView.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/ui/Theme.h"
#include "platform/qtdispatch/QtMainQueue.h"

namespace {

using namespace cratel;

// Times four passes of 400 rounds over one shared canvas: the plain list shown and repainted, then
// the table shown and repainted. Result sets and title lists are built before the first clock
// starts, so building them counts toward no figure. Each repaint pass draws whatever the show pass
// before it left in the widget, so that order has to stay. The table reads its settings and stores
// from a fresh temporary folder, which is deleted at the end.
constexpr int kRounds = 400;

// The round number is part of each path, so no two rounds share a track path. Names and extensions
// repeat every nine tracks, which puts each of the nine names once in the first nine rows: round
// 2, i = 10 gives "/home/dj/Music/Set 2/Lighthouse House (Extended Mix) 10.wav".
std::vector<SearchResult> results(int round) {
    static const char* names[] = {"Deep House Mix", "Lighthouse House (Extended Mix)", "מחרוזת שירים ישראליים - האוס",
                                  "Café del Mar (Chill House Edit)", "Acid House Anthem", "House Nation (Original Mix)",
                                  "Tech House Tool 04", "Kerri Chandler - Bar A Thym", "Peggy Gou - Starry Night"};
    static const char* exts[] = {"mp3", "wav", "flac", "aiff", "m4a", "mp3", "mp3", "ogg", "mov"};
    std::vector<SearchResult> out;
    for (int i = 0; i < 50; ++i) {
        const std::string path = "/home/dj/Music/Set " + std::to_string(round) + "/" + names[i % 9] + " " +
                                 std::to_string(i) + "." + exts[i % 9];
        out.emplace_back(Track::make(path, 0, 8'000'000, 0, "tags", uint16_t(i % 3 ? 320 : 0x8000 | 24),
                                     uint16_t(1200 + i), "8A"),
                         0, i == 0, i == 3);
    }
    return out;
}

struct Figures {
    double median, p95;
};

Figures time(const std::function<void(int)>& body) {
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        body(round);
        // The clock is read before push_back runs, so growing the vector is not timed.
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With 400 sorted samples these are indexes 200 and 380.
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100]};
}

void print(const char* label, Figures f, Figures base) {
    std::printf("%-34s median %6.3f ms  p95 %6.3f ms   (%.1f× the plain list)\n", label, f.median, f.p95,
                f.median / base.median);
}

}  // namespace

int main(int argc, char** argv) {
    char home[] = "/tmp/cratel-bench-rows-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("XDG_CONFIG_HOME", home, 1);
    ::setenv("XDG_DATA_HOME", home, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The environment has to be set by now: Qt picks its platform plugin while QApplication is
    // constructed.
    QApplication app(argc, argv);
    qtdispatch::QtMainQueue mainQueue(app);
    Theme::install(app, nullptr);

    const std::string dir(home);
    // The callback refers to dir, which is declared first so that it outlives the store.
    TempoFix tempoFix([&] { return dir + "/tempo-fixes.json"; });
    Defaults defaults(dir + "/defaults.json");
    Prefs prefs(defaults, {}, dir);
    Learning learning(dir + "/learning.json", prefs);
    Pins pins(dir + "/pins.json");
    // Holds plain pointers, so the stores have to live as long as the table that uses them.
    RowSources sources{.prefs = &prefs,
                       .libraryTempo = [](const std::string&) { return LibraryNames::Tempo{}; },
                       .tempoFix = &tempoFix,
                       .learning = &learning,
                       .pins = &pins,
                       .home = "/home/dj"};

    const QSize size(Theme::width, int(Theme::maxVisibleRows) * Theme::rowHeight(prefs) + 10);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // render() draws at once into the image, with no event loop or visible window needed, so the
    // time around it covers the whole paint.
    auto paint = [&](QWidget& w) {
        QPainter painter(&canvas);
        w.render(&painter);
    };

    ResultsListView table(nullptr, sources);
    table.resize(size);
    Theme::apply(table, Appearance::dark);
    QListView plain;
    QStringListModel titles;
    plain.setModel(&titles);
    plain.resize(size);
    // Lets Qt take one row's size for all of them, which keeps the baseline cheap.
    plain.setUniformItemSizes(true);

    std::vector<std::vector<SearchResult>> sets;
    std::vector<QStringList> names;
    for (int round = 0; round < kRounds; ++round) {
        sets.push_back(results(round));
        QStringList n;
        for (const SearchResult& r : sets.back()) n << QString::fromStdString(r.track()->name());
        names.push_back(n);
    }

    const Figures baseShow = time([&](int round) {
        titles.setStringList(names[size_t(round)]);
        paint(plain);
    });
    const Figures baseRepaint = time([&](int) { paint(plain); });
    const Figures show = time([&](int round) {
        table.setResults(sets[size_t(round)], {"house", "mix"});
        table.selectOnly(0);
        paint(table);
    });
    const Figures repaint = time([&](int) { paint(table); });

    std::printf("nine rows of 50 results, %d rounds, %dx%d\n", kRounds, size.width(), size.height());
    print("new results to rows painted", show, baseShow);
    print("repaint of the rows", repaint, baseRepaint);
    std::printf("%-34s median %6.3f ms  p95 %6.3f ms\n", "plain list, new titles painted", baseShow.median, baseShow.p95);
    defaults.flush();
    std::filesystem::remove_all(home);
    return 0;
}
