// How quickly the search panel answers, on a private desktop of its own (Xvfb and openbox):
//
// 1. From a key event in the search field to the rows painted, typing "house" one key at a
//    time over synthetic indexes (default 250,000 and 1,000,000 tracks). Each keystroke is
//    split into the user-interface part (the key reaching the field, then the list replaced,
//    laid out and painted) and the scan (search started to its answer back on the main queue).
//    Baseline: the same key reaching a bare line edit and its repaint. Targets at 1,000,000:
//    median under 16 ms, 95th percentile under 33 ms.
// 2. From the global shortcut's key press (option+Space, the factory shortcut) to the panel
//    mapped with the field focused, through the program's shortcut manager calling toggle().
//    Baseline: the same shortcut showing and focusing a bare tool window. Target: median under
//    50 ms.
//
//   build-rel/bench/bench_panel [TRACKS...]
#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "main/core/HotKeyCombo.h"
#include "main/core/Prefs.h"
#include "main/index/IndexSnapshot.h"
#include "main/input/HotKeyManager.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/SearchEngine.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/qtdispatch/QtMainQueue.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11RawKeyEvents.h"
#include "platform/x11/XConnection.h"
#include "support/ui/FakeInput.h"
#include "support/ui/X11Session.h"
#include "support/x11/FakeButtonPresses.h"

namespace {

using namespace cratel;
using Clock = std::chrono::steady_clock;

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
};

Figures summarise(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

void print(const char* label, const Figures& f, double baseline) {
    std::printf("  %-30s median %7.2f  p95 %7.2f  max %7.2f ms", label, f.median, f.p95, f.max);
    if (baseline > 0) std::printf("   (median %.1fx the baseline)", f.median / baseline);
    std::printf("\n");
}

// Runs the event loop until `done` holds; false after two seconds.
bool spin(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 2000) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A DJ's library in miniature: artists and titles from a vocabulary, one track in about thirty
// a "house" one, folders by genre.
SnapshotPtr syntheticIndex(size_t count) {
    std::mt19937 r(7);
    const std::vector<std::string> words = {
        "Night", "Love", "Deep", "Summer", "Groove", "Dance", "Fire", "Dream", "Soul", "City", "Heart", "Rise",
        "Light", "Sun", "Moon", "Star", "Funk", "Disco", "Bass", "Drum", "Tech", "Acid", "Trance", "Beach",
        "Club", "Original Mix", "Extended", "Remix", "Edit", "Dub", "Vocal", "Radio", "Lights", "Warehouse"};
    const std::vector<std::string> genres = {"House", "Techno", "Trance", "Hip Hop", "Pop", "Disco", "Mizrahit"};
    const std::vector<std::string> exts = {"mp3", "mp3", "mp3", "flac", "wav", "aiff", "m4a"};
    auto pick = [&](const auto& v) -> const auto& { return v[r() % v.size()]; };
    std::vector<TrackPtr> tracks;
    tracks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string title = pick(words) + " " + pick(words);
        if (r() % 30 == 0) title += " House";
        const std::string artist = pick(words) + " " + pick(words);
        const std::string& ext = pick(exts);
        const std::string path =
            "/home/dj/Music/" + pick(genres) + "/" + artist + "/" + artist + " - " + title + " " + std::to_string(i) + "." + ext;
        const std::string tags = title + " " + artist + " " + pick(genres);
        tracks.push_back(Track::make(path, Formats::formatForExt(ext).value_or(0), 8'000'000, 0, tags, 320,
                                     static_cast<uint16_t>(1200 + r() % 400)));
    }
    return std::make_shared<IndexSnapshot>(std::move(tracks), 1);
}

// Paint events of a widget, and the moment the loop is back after them (the frame is done).
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget& widget) { widget.installEventFilter(this); }
    std::optional<Clock::time_point> painted;
    void reset() { painted.reset(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] {
                if (!painted) painted = Clock::now();
            });
        return false;
    }
};

struct Keystroke {
    double total, input, scan, render;  // the interface part is input + render
    double handling;                    // of input: from the key event reaching the field
};

// When the field receives a key event.
class KeyWatch final : public QObject {
public:
    explicit KeyWatch(QWidget& widget) { widget.installEventFilter(this); }
    Clock::time_point arrived;  // of the first key event since it was cleared

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (dynamic_cast<QKeyEvent*>(event) && arrived == Clock::time_point{}) arrived = Clock::now();
        return false;
    }
};

// Types "house" into the panel key by key, `rounds` times; each word starts from an empty field.
std::vector<Keystroke> typeIntoPanel(SearchPanelController& panel, testing::FakeInput& input, int rounds) {
    std::vector<Keystroke> out;
    Clock::time_point edited, answered;
    QObject::connect(&panel.field(), &QLineEdit::textEdited, [&] { edited = Clock::now(); });
    QObject::connect(panel.list().model(), &QAbstractItemModel::modelReset, [&] { answered = Clock::now(); });
    PaintWatch paints(*panel.list().viewport());
    KeyWatch keys(panel.field());
    for (int round = 0; round < rounds; ++round) {
        panel.show(QString());
        spin([&] { return panel.panel().isActiveWindow() && panel.results().empty(); });
        for (const char* key : {"h", "o", "u", "s", "e"}) {
            const int before = panel.field().text().size();
            answered = {};
            keys.arrived = {};
            paints.reset();
            const auto sent = Clock::now();
            input.tap(key);
            const bool ok = spin([&] {
                return panel.field().text().size() > before && answered != Clock::time_point{} && paints.painted &&
                       *paints.painted > answered;
            });
            if (!ok) {
                std::fprintf(stderr, "keystroke %s was not answered\n", key);
                continue;
            }
            out.push_back({ms(sent, *paints.painted), ms(sent, edited), ms(edited, answered),
                           ms(answered, *paints.painted), ms(keys.arrived, edited)});
        }
    }
    return out;
}

// The floor: a key reaching a bare line edit and its repaint.
std::vector<double> typeIntoBareField(testing::FakeInput& input, int keys) {
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto* field = new QLineEdit(&window);
    field->resize(600, 40);
    window.resize(700, 88);
    window.show();
    window.activateWindow();
    field->setFocus();
    spin([&] { return field->hasFocus() && window.isActiveWindow(); });
    PaintWatch paints(*field);
    std::vector<double> out;
    for (int i = 0; i < keys; ++i) {
        if (field->text().size() > 40) field->clear();
        spin([] { return false; });  // nothing pending
        paints.reset();
        const int before = field->text().size();
        const auto sent = Clock::now();
        input.tap("h");
        if (spin([&] { return field->text().size() > before && paints.painted; })) out.push_back(ms(sent, *paints.painted));
    }
    return out;
}

// The global shortcut (option+Space, Alt+Space here) opens the window; `focused` tells when it
// has the keyboard, `close` puts it away between rounds.
std::vector<double> shortcutToFocus(HotKeyManager& shortcut, const std::function<void()>& open,
                                    const std::function<bool()>& focused, const std::function<void()>& close,
                                    testing::FakeInput& input, int rounds) {
    shortcut.handler = open;
    std::vector<double> out;
    for (int i = 0; i < rounds; ++i) {
        close();
        spin([] { return false; });
        input.press("Alt_L");
        const auto sent = Clock::now();
        input.press("space");
        if (spin(focused)) out.push_back(ms(sent, Clock::now()));
        input.release("space");
        input.release("Alt_L");
    }
    close();
    return out;
}

// The panel over a synthetic index, searching on a queue of its own.
struct PanelOverIndex {
    explicit PanelOverIndex(size_t tracks) : snapshot(syntheticIndex(tracks)) {
        SearchPanelController::Environment env;
        env.engine = &engine;
        env.presses = &presses;
        env.availableVersion = &version;
        panel = std::make_unique<SearchPanelController>(std::move(env));
    }
    SnapshotPtr snapshot;
    dispatch::SerialQueue searchQueue{"cratel.search", dispatch::Priority::UserInitiated};
    SearchEngine engine{[this] { return snapshot; }, searchQueue};
    x11::FakeButtonPresses presses;
    SearchPanelController::VersionSource version;
    std::unique_ptr<SearchPanelController> panel;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {250'000, 1'000'000};

    testing::X11Session desktop({});
    if (!desktop.error().empty()) {
        std::fprintf(stderr, "private desktop: %s\n", desktop.error().c_str());
        return 1;
    }
    desktop.exportEnvironment();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::string config = "/tmp/cratel-bench-panel-" + std::to_string(::getpid());
    ::setenv("XDG_CONFIG_HOME", (config + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);

    QApplication app(argc, argv);
    qtdispatch::QtMainQueue mainQueue(app);
    dispatch::setMainQueue(&mainQueue);
    Theme::install(app, nullptr);
    Prefs::shared().hideSmallFiles = false;
    Prefs::shared().maxResults = 50;
    testing::FakeInput input;

    std::printf("Search panel on a private X desktop (Xvfb + openbox)\n");
    const Figures bare = summarise(typeIntoBareField(input, 60));
    std::printf("key event to rows painted, typing \"house\" (5 keys x 12 rounds):\n");
    print("baseline: bare line edit", bare, 0);
    for (size_t count : sizes) {
        PanelOverIndex over(count);
        SearchPanelController& panel = *over.panel;
        typeIntoPanel(panel, input, 2);  // warm up caches and fonts
        const auto strokes = typeIntoPanel(panel, input, 12);
        std::vector<double> total, ui, toSearch, render, scan, handling;
        for (const auto& k : strokes) {
            total.push_back(k.total);
            ui.push_back(k.input + k.render);
            toSearch.push_back(k.input);
            render.push_back(k.render);
            scan.push_back(k.scan);
            handling.push_back(k.handling);
        }
        std::printf(" %zu tracks:\n", count);
        print("key to rows painted", summarise(total), bare.median);
        print("  user interface part", summarise(ui), bare.median);
        print("    key to search started", summarise(toSearch), 0);
        print("      of which in the panel", summarise(handling), 0);
        print("    answer to rows painted", summarise(render), 0);
        print("  scan part", summarise(scan), 0);
        panel.hide(false, true);
    }

    std::printf("shortcut key press (Alt+Space) to panel mapped and focused, 40 rounds:\n");
    x11::XConnection connection;
    x11::X11KeyGrabber grabber(connection);
    x11::X11RawKeyEvents raw(connection);
    HotKeyManager shortcut(grabber, raw);
    if (!shortcut.registerCombo(HotKeyCombo::defaultCombo())) {
        std::fprintf(stderr, "the shortcut could not be grabbed\n");
        return 1;
    }
    std::vector<double> baseline;
    {
        QWidget bareWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        auto* field = new QLineEdit(&bareWindow);
        bareWindow.resize(700, 88);
        baseline = shortcutToFocus(
            shortcut,
            [&] {
                bareWindow.show();
                bareWindow.activateWindow();
                field->setFocus();
            },
            [&] { return bareWindow.isActiveWindow() && field->hasFocus(); }, [&] { bareWindow.hide(); }, input, 40);
    }
    const Figures base = summarise(baseline);
    print("baseline: bare tool window", base, 0);
    {
        PanelOverIndex over(sizes.back());
        SearchPanelController& panel = *over.panel;
        const auto shown = shortcutToFocus(
            shortcut, [&] { panel.toggle(); },
            [&] { return panel.panel().isActiveWindow() && panel.field().hasFocus(); },
            [&] { panel.hide(false, true); }, input, 40);
        print("panel", summarise(shown), base.median);
    }
    shortcut.unregister();
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    return 0;
}
