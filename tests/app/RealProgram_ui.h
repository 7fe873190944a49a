#pragma once
// Driving the real program from outside: the tools that list its windows, the bus signals it
// listens to, and a fresh profile for it to start from.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "main/panel/PanelLayout.h"
#include "support/TempDir.h"

namespace cratel::testing {

// Runs a tool to its end; its standard output.
inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10'000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline std::string readFile(const std::string& path) { return fileBytes(path); }

// A window of another program: its id, size and place on the screen, and the height its shape
// shows (the whole height for an unshaped window).
struct ProgramWindow {
    QString id;
    int x = 0, y = 0, width = 0, height = 0;
    int shownHeight = 0;
};

// xwininfo, unlike xdotool, reports the place of the window's own content, not of its frame.
// Without an id xwininfo would grab the pointer and wait for a click.
inline ProgramWindow windowInfo(const QString& id) {
    ProgramWindow w{id};
    if (id.trimmed().isEmpty()) return w;
    std::optional<int> shapeHeight;
    for (const QString& line : run("xwininfo", {"-shape", "-id", id}).split('\n')) {
        const QString value = line.section(':', 1).trimmed();
        if (line.contains("Absolute upper-left X")) w.x = value.toInt();
        if (line.contains("Absolute upper-left Y")) w.y = value.toInt();
        if (line.trimmed().startsWith("Width:")) w.width = value.toInt();
        if (line.trimmed().startsWith("Height:")) w.height = value.toInt();
        // "Window shape extents:  700x200+0+0"
        if (line.contains("Window shape extents:")) shapeHeight = value.section('x', 1).section('+', 0, 0).toInt();
    }
    w.shownHeight = shapeHeight.value_or(w.height);
    return w;
}

inline std::vector<ProgramWindow> visibleWindows(qint64 pid) {
    std::vector<ProgramWindow> out;
    for (const QString& id : run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n'))
        if (!id.isEmpty()) out.push_back(windowInfo(id));
    return out;
}

// The search panel is the one window 700 wide; the height its shape shows grows with its rows.
inline int panelHeight(qint64 pid) {
    for (const ProgramWindow& w : visibleWindows(pid))
        if (w.width == 700) return w.shownHeight;
    return 0;
}

// The number of rows the open panel shows, from its height; -1 when it is hidden.
inline int panelRows(qint64 pid, int rowHeight) {
    const int height = panelHeight(pid);
    for (int rows = 0; height > 0 && rows <= 9; ++rows)
        if (PanelLayout::compute(static_cast<size_t>(rows), rowHeight).height == height) return rows;
    return -1;
}

inline void sendSignal(const QStringList& args) {
    QStringList all{"--session", "--type=signal", "/com/cratel"};
    all += args;
    QProcess::execute("dbus-send", all);
}

// A fresh profile that indexes only the given folders, past its first launch (and past the
// welcome window that a desktop with no tray shows once).
inline void writeProfile(const std::string& configHome, const nlohmann::json& extra) {
    nlohmann::json settings = {{"searchWholeMac", false},   {"includeExternalDrives", false},
                               {"hideSmallFiles", false},   {"hasLaunchedBefore", true},
                               {"noTrayNoticeShown", true}, {"lastRunVersion", "1.0"}};
    settings.update(extra);
    std::filesystem::create_directories(configHome + "/Cratel");
    std::ofstream(configHome + "/Cratel/defaults.json") << settings.dump();
}

}  // namespace cratel::testing
