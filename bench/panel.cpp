// How quickly the search panel answers, on a private desktop of its own (Xvfb and openbox):
//
// 1. From a key event in the search field to the rows painted, typing a mixed sequence one key
//    at a time over synthetic indexes (default 250,000 and 1,000,000 tracks): a word, two
//    backspaces, the word again, a second word, then Hebrew words from an empty field. Each
//    keystroke is timed to the first paint of its rows and to its complete rows (the last
//    paint before the panel has been still for 50 ms, so a panel that grows counts until it
//    is drawn whole), and split into the user-interface part and the scan. A keystroke whose
//    rows never come within two seconds is a failure, never left out. The sequence runs on
//    the machine as it is and again beside a generated load: one child process per
//    `BENCH_LOAD` (default 6) spinning at normal priority. Baseline: the same key reaching a
//    bare line edit and its repaint. Goals at 1,000,000, complete rows: median under 16 ms
//    and 95th percentile under 33 ms under load, median under 10 ms without it.
// 2. From the global shortcut's key press (Alt+Space, the factory shortcut) to the panel
//    mapped (exposed) with the field focused, through the program's shortcut manager calling
//    toggle().
//    Baseline: the same shortcut showing and focusing a bare tool window. Target: median under
//    50 ms. Beside the wall-clock figure, the main thread's CPU time per showing, which a busy
//    machine disturbs less.
//
//   build-rel/bench/bench_panel [TRACKS...]
//   build-rel/bench/bench_panel shortcut [TRACKS]    (the shortcut step alone)
#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <sys/wait.h>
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
#include <thread>
#include <vector>

#include "main/core/HotKeyCombo.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/IndexStatus.h"
#include "main/input/HotKeyManager.h"
#include "main/install/AppVersion.h"
#include "main/library/TempoFix.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/DeckHandOver.h"
#include "main/panel/PanelSearch.h"
#include "main/panel/PanelVisibility.h"
#include "main/panel/ResultCommands.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "main/search/SearchEngine.h"
#include "main/ui/Theme.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/qtdispatch/QtMainQueue.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11RawKeyEvents.h"
#include "platform/x11/XConnection.h"
#include "support/desktop/FakeWorkspace.h"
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

// Handles what events come within 5 ms, asleep meanwhile: a loop that polls would take a core
// from the program it measures, and its own CPU time would hide the program's.
void handleEvents() {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(5);
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until `done` holds; false after two seconds.
bool spin(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 2000) return false;
        handleEvents();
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
    const std::vector<std::string> genres = {"House", "Techno", "Trance", "Hip Hop", "Pop", "Disco", "Mizrahit",
                                             "\u05DE\u05D6\u05E8\u05D7\u05D9\u05EA"};
    const std::vector<std::string> exts = {"mp3", "mp3", "mp3", "flac", "wav", "aiff", "m4a"};
    auto pick = [&](const auto& v) -> const auto& { return v[r() % v.size()]; };
    std::vector<TrackPtr> tracks;
    tracks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string title = pick(words) + " " + pick(words);
        if (r() % 30 == 0) title += " House";
        if (r() % 40 == 0) title += " \u05E9\u05D9\u05E8 \u05D0\u05D4\u05D1\u05D4";  // "song of love"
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
    std::optional<Clock::time_point> painted, last;
    void reset() { painted.reset(), last.reset(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] {
                last = Clock::now();
                if (!painted) painted = last;
            });
        return false;
    }
};

struct Keystroke {
    double total, input, scan, render;  // the interface part is input + render
    double handling;                    // of input: from the key event reaching the field
    double complete;                    // to the last paint of its rows
};

struct Typed {
    std::vector<Keystroke> strokes;
    int failed = 0;
};

// Keys the test keyboard lacks (the Hebrew letters) are put on key codes that have no symbol.
class SpareKeys {
public:
    explicit SpareKeys(Display* display) : display_(display) {}
    int codeFor(const std::string& name) {
        const KeySym sym = XStringToKeysym(name.c_str());
        if (const KeyCode code = XKeysymToKeycode(display_, sym)) return code;
        int low = 0, high = 0, perCode = 0;
        XDisplayKeycodes(display_, &low, &high);
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &perCode);
        int spare = 0;
        for (int code = high; code >= low && spare == 0; --code) {
            if (map[(code - low) * perCode] == NoSymbol && code != lastUsed_) spare = code;
        }
        XFree(map);
        if (spare == 0) return 0;
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(display_, spare, 2, syms, 1);
        XSync(display_, False);
        lastUsed_ = spare;
        return spare;
    }

private:
    Display* display_;
    int lastUsed_ = 0;
};

// Processes that keep cores busy at normal priority while they live.
class BackgroundLoad {
public:
    explicit BackgroundLoad(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile uint64_t x = 1;
                for (;;) x = x * 6364136223846793005u + 1442695040888963407u;
            }
            if (pid > 0) children_.push_back(pid);
        }
    }
    ~BackgroundLoad() {
        for (pid_t pid : children_) ::kill(pid, SIGKILL);
        for (pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::vector<pid_t> children_;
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

// Types the mixed sequence into the panel key by key, `rounds` times.
Typed typeIntoPanel(SearchPanelController& panel, testing::FakeInput& input, int rounds) {
    const std::vector<std::vector<std::string>> words = {
        {"h", "o", "u", "s", "e", "BackSpace", "BackSpace", "s", "e", "space", "d", "e", "e", "p"},
        {"hebrew_shin", "hebrew_yod", "hebrew_resh", "space", "hebrew_aleph", "hebrew_he", "hebrew_beth"},
    };
    SpareKeys spare(input.display());
    Typed out;
    Clock::time_point edited, answered;
    QObject::connect(&panel.field(), &QLineEdit::textEdited, [&] { edited = Clock::now(); });
    QObject::connect(panel.list().model(), &QAbstractItemModel::modelReset, [&] { answered = Clock::now(); });
    PaintWatch paints(*panel.list().viewport());
    KeyWatch keys(panel.field());
    for (int round = 0; round < rounds; ++round) {
        for (const auto& sequence : words) {
            panel.show(QString());
            spin([&] { return panel.panel().isActiveWindow() && panel.results().empty(); });
            for (const std::string& key : sequence) {
                const QString before = panel.field().text();
                const int code = spare.codeFor(key);
                answered = {};
                keys.arrived = {};
                paints.reset();
                const auto sent = Clock::now();
                input.pressCode(code);
                input.releaseCode(code);
                const bool ok = spin([&] {
                    return panel.field().text() != before && answered != Clock::time_point{} && paints.painted &&
                           *paints.painted > answered;
                });
                if (!ok) {
                    std::fprintf(stderr, "keystroke %s was not answered\n", key.c_str());
                    ++out.failed;
                    continue;
                }
                // Complete: no paint for 50 ms since the last one (a second at most).
                QElapsedTimer still, all;
                still.start();
                all.start();
                for (auto seen = paints.last; still.elapsed() < 50 && all.elapsed() < 1000;) {
                    handleEvents();
                    if (paints.last != seen) seen = paints.last, still.restart();
                }
                out.strokes.push_back({ms(sent, *paints.painted), ms(sent, edited), ms(edited, answered),
                                       ms(answered, *paints.painted), ms(keys.arrived, edited), ms(sent, *paints.last)});
            }
        }
    }
    return out;
}

// CPU time of the calling thread.
double threadCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : 0;
}

// The figures of one run, and whether they meet the goals.
bool report(const Typed& typed, double bare, bool loaded) {
    std::vector<double> total, complete, ui, toSearch, render, scan, handling;
    for (const auto& k : typed.strokes) {
        total.push_back(k.total);
        complete.push_back(k.complete);
        ui.push_back(k.input + k.render);
        toSearch.push_back(k.input);
        render.push_back(k.render);
        scan.push_back(k.scan);
        handling.push_back(k.handling);
    }
    const Figures done = summarise(complete);
    print("key to first rows painted", summarise(total), bare);
    print("key to rows complete", done, bare);
    print("  user interface part", summarise(ui), bare);
    print("    key to search started", summarise(toSearch), 0);
    print("      of which in the panel", summarise(handling), 0);
    print("    answer to rows painted", summarise(render), 0);
    print("  scan part", summarise(scan), 0);
    const bool pass = typed.failed == 0 && (loaded ? done.median < 16 && done.p95 < 33 : done.median < 10);
    std::printf("  %zu keystrokes answered, %d failed; goal %s: %s\n", typed.strokes.size(), typed.failed,
                loaded ? "median < 16 ms, p95 < 33 ms" : "median < 10 ms", pass ? "PASS" : "FAIL");
    return pass;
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

// Mapped and painted: Qt can count a window active before the window manager has even mapped it.
bool exposed(const QWidget& window) { return window.windowHandle() && window.windowHandle()->isExposed(); }

struct Showings {
    std::vector<double> wall, cpu;
};

// The global shortcut (option+Space, Alt+Space here) opens the window; `focused` tells when it
// has the keyboard, `close` puts it away between rounds.
Showings shortcutToFocus(HotKeyManager& shortcut, const std::function<void()>& open,
                         const std::function<bool()>& focused, const std::function<void()>& close,
                         testing::FakeInput& input, int rounds) {
    shortcut.handler = open;
    Showings out;
    for (int i = 0; i < rounds; ++i) {
        close();
        spin([] { return false; });
        input.press("Alt_L");
        const double cpu = threadCpuMs();
        const auto sent = Clock::now();
        input.press("space");
        if (spin(focused)) {
            out.wall.push_back(ms(sent, Clock::now()));
            out.cpu.push_back(threadCpuMs() - cpu);
        }
        input.release("space");
        input.release("Alt_L");
    }
    close();
    return out;
}

// Settings and stores of a fresh user kept in `folder`, never the real ones.
struct FreshUser {
    explicit FreshUser(const std::string& folder)
        : defaults(folder + "/defaults.json"), prefs(defaults, {}, folder), learning(folder + "/learning.json", prefs),
          pins(folder + "/pins.json"), tempoFix([folder] { return folder + "/tempo-fixes.json"; }) {}
    Defaults defaults;
    Prefs prefs;
    Learning learning;
    Pins pins;
    TempoFix tempoFix;
    IndexStatus status;
};

// The panel over a synthetic index, searching on a queue of its own.
struct PanelOverIndex {
    PanelOverIndex(size_t tracks, FreshUser& user)
        : snapshot(syntheticIndex(tracks)),
          engine([this] { return snapshot; }, {user.prefs, user.learning, user.pins}, searchQueue) {
        SearchPanelController::Environment env;
        env.engine = &engine;
        env.status = &user.status;
        env.learning = &user.learning;
        env.pins = &user.pins;
        env.tempoFix = &user.tempoFix;
        env.prefs = &user.prefs;
        env.presses = &presses;
        env.availableVersion = &version;
        env.currentVersion = AppVersion::currentVersion;
        env.workspace = &workspace;
        panel = std::make_unique<SearchPanelController>(std::move(env));
    }
    SnapshotPtr snapshot;
    dispatch::SerialQueue searchQueue{"cratel.search", dispatch::Priority::UserInitiated};
    SearchEngine engine;
    x11::FakeButtonPresses presses;
    desktop::FakeWorkspace workspace;
    SearchPanelController::VersionSource version;
    std::unique_ptr<SearchPanelController> panel;
};

// Step 1 at each size: idle, then beside the generated load.
void typeInEachIndex(const std::vector<size_t>& sizes, testing::FakeInput& input, FreshUser& user) {
    const Figures bare = summarise(typeIntoBareField(input, 60));
    std::printf("key event to rows, typing words, backspaces, a second word and Hebrew (21 keys x 6 rounds):\n");
    print("baseline: bare line edit", bare, 0);
    const int loadProcesses = std::getenv("BENCH_LOAD") ? std::atoi(std::getenv("BENCH_LOAD")) : 6;
    for (size_t count : sizes) {
        PanelOverIndex over(count, user);
        SearchPanelController& panel = *over.panel;
        typeIntoPanel(panel, input, 1);  // warm up caches and fonts
        std::printf(" %zu tracks, machine as it is (load average %.1f):\n", count, loadAverage());
        report(typeIntoPanel(panel, input, 6), bare.median, false);
        {
            BackgroundLoad load(loadProcesses);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::printf(" %zu tracks, beside %d spinning processes (load average %.1f):\n", count, loadProcesses,
                        loadAverage());
            report(typeIntoPanel(panel, input, 6), bare.median, true);
        }
        panel.visibility().hide(false, true);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortcutOnly = argc > 1 && std::string(argv[1]) == "shortcut";
    std::vector<size_t> sizes;
    for (int i = shortcutOnly ? 2 : 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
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
    std::filesystem::create_directories(config);
    FreshUser user(config);
    user.prefs.hideSmallFiles = false;
    user.prefs.maxResults = 50;
    followLanguageOf(&user.prefs);
    testing::FakeInput input;

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("Search panel on a private X desktop (Xvfb + openbox)\n");
    if (!shortcutOnly) typeInEachIndex(sizes, input, user);

    std::printf("shortcut key press (Alt+Space) to panel mapped and focused, 40 rounds:\n");
    x11::XConnection connection;
    x11::X11KeyGrabber grabber(connection);
    x11::X11RawKeyEvents raw(connection);
    HotKeyManager shortcut(grabber, raw);
    if (!shortcut.registerCombo(HotKeyCombo::defaultCombo())) {
        std::fprintf(stderr, "the shortcut could not be grabbed\n");
        return 1;
    }
    Showings baseline;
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
            [&] { return exposed(bareWindow) && bareWindow.isActiveWindow() && field->hasFocus(); },
            [&] { bareWindow.hide(); }, input, 40);
    }
    const Figures base = summarise(baseline.wall);
    print("baseline: bare tool window", base, 0);
    print("  main thread CPU", summarise(baseline.cpu), 0);
    {
        PanelOverIndex over(sizes.back(), user);
        SearchPanelController& panel = *over.panel;
        const auto shown = shortcutToFocus(
            shortcut, [&] { panel.toggle(); },
            [&] { return exposed(panel.panel()) && panel.panel().isActiveWindow() && panel.field().hasFocus(); },
            [&] { panel.visibility().hide(false, true); }, input, 40);
        print("panel", summarise(shown.wall), base.median);
        print("  main thread CPU", summarise(shown.cpu), summarise(baseline.cpu).median);
    }
    shortcut.unregister();
    user.defaults.flush();  // nothing left to write into the folder once it is gone
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    return 0;
}
