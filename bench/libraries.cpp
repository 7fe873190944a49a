// Reads a generated rekordbox export, Traktor collection and Serato database of 100,000
// tracks each and prints the time and peak memory of each read, then of a full reload of
// the service (all three merged) and of a check that finds nothing changed.
//   bench_libraries [tracks]
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "main/library/LibraryNames.h"
#include "platform/dispatch/ManualQueue.h"
#include "platform/text/Codecs.h"

using cratel::LibraryNames;
namespace fs = std::filesystem;

namespace {

// Most significant byte first; each cast keeps only the low 8 bits, so 300 gives 00 00 01 2C. The
// braces build the string from four separate characters, so zero bytes stay in it as data and the
// result is 4 bytes long for any n.
std::string be32(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
// A four-character tag, the value's length in bytes, then the value. Since a value may itself be a
// run of items, writeSerato nests a track's fields by passing them here as one string.
std::string item(const std::string& tag, const std::string& value) { return tag + be32(static_cast<uint32_t>(value.size())) + value; }
std::string utf16(const std::string& tag, const std::string& s) {
    // The length counts converted bytes, not characters: "mp3" becomes 6 bytes, so the whole item
    // takes 4 + 4 + 6 = 14.
    return item(tag, *cratel::text::utf8ToUtf16(s, cratel::text::Utf16Order::BigEndian));
}

// Every tenth title has accents, every tenth artist is Hebrew: the paths of those are
// non-ASCII and get both spellings.
struct Track {
    // The folder starts and ends with a slash, so folder + file is the absolute path; writeSerato
    // relies on the leading one.
    std::string folder, file, title, artist, comment, bpm, key;
};
// Depends on nothing but i, so the three writers describe the same tracks at the same paths. Track
// 7 lies in "Crate 7", has the Hebrew artist, the title "Summer Groove 7", no comment, 97.00 bpm
// and key 8A.
Track track(int i) {
    const std::string n = std::to_string(i);
    Track t;
    t.folder = "/home/dj/Music/Crate " + std::to_string(i % 200) + "/";
    // Remainder 3 here and 7 for the artist never meet in one track, so a fifth of the paths are
    // non-ASCII, each through one part only.
    t.title = (i % 10 == 3 ? "Caf\u00E9 d\u00E9j\u00E0 vu " : "Summer Groove ") + n;
    t.artist = i % 10 == 7 ? "\u05D0\u05DE\u05DF " + n : "DJ Example " + n;
    // Built from artist and title, so it must follow both. The number in them keeps file names
    // unique.
    t.file = t.artist + " - " + t.title + ".mp3";
    t.comment = i % 3 == 0 ? "Energy 7 - great opener for warm-up sets" : "";
    t.bpm = std::to_string(90 + i % 60) + ".00";
    // Number and letter both follow i, so only 12 keys occur: 0 gives 1B, 1 gives 2A, 11 gives
    // 12A, and 12 starts again at 1B.
    t.key = std::to_string(1 + i % 12) + (i % 2 ? "A" : "B");
    return t;
}

std::string percentEncoded(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on UTF-8 bytes, not characters: a space becomes %20 and an accented e, C3 A9, becomes
    // %C3%A9. The bytes must be unsigned, because a negative char would be out of range for
    // isalnum and would index outside the hex table.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
        else out += std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// Enough for attribute values in double quotes, where an apostrophe or ">" may stand as it is.
// Going character by character means the "&" of an inserted entity is not escaped again.
std::string xmlEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

void writeRekordbox(const std::string& path, int tracks) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DJ_PLAYLISTS Version=\"1.0.0\">\n"
        << "  <PRODUCT Name=\"rekordbox\" Version=\"6.6.2\" Company=\"AlphaTheta\"/>\n  <COLLECTION Entries=\"" << tracks << "\">\n";
    for (int i = 0; i < tracks; ++i) {
        const Track t = track(i);
        out << "    <TRACK TrackID=\"" << 100000 + i << "\" Name=\"" << xmlEscaped(t.title) << "\" Artist=\""
            << xmlEscaped(t.artist) << "\" Composer=\"\" Album=\"Album\" Genre=\"House\" Kind=\"MP3 File\" Size=\"9000000\" "
            << "TotalTime=\"300\" AverageBpm=\"" << t.bpm << "\" DateAdded=\"2024-01-01\" BitRate=\"320\" Comments=\""
            << xmlEscaped(t.comment) << "\" PlayCount=\"0\" Rating=\"0\" Location=\"file://localhost"
            << percentEncoded(t.folder + t.file) << "\" Tonality=\"" << t.key << "\" Label=\"\">\n"
            << "      <TEMPO Inizio=\"0.025\" Bpm=\"" << t.bpm << "\" Metro=\"4/4\" Battito=\"1\"/>\n    </TRACK>\n";
    }
    out << "  </COLLECTION>\n  <PLAYLISTS>\n    <NODE Type=\"0\" Name=\"ROOT\" Count=\"0\"/>\n  </PLAYLISTS>\n</DJ_PLAYLISTS>\n";
}

void writeTraktor(const std::string& path, int tracks) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<NML VERSION=\"20\">\n  <COLLECTION ENTRIES=\""
        << tracks << "\">\n";
    for (int i = 0; i < tracks; ++i) {
        const Track t = track(i);
        std::string dir;
        // Each slash becomes "/:", so "/home/dj/" is written as "/:home/:dj/:"; the file name goes
        // into its own attribute.
        for (char c : t.folder) dir += c == '/' ? std::string("/:") : std::string(1, c);
        out << "    <ENTRY MODIFIED_DATE=\"2025/7/7\" TITLE=\"" << xmlEscaped(t.title) << "\" ARTIST=\"" << xmlEscaped(t.artist)
            << "\">\n      <LOCATION DIR=\"" << xmlEscaped(dir) << "\" FILE=\"" << xmlEscaped(t.file)
            << "\" VOLUME=\"Macintosh HD\" VOLUMEID=\"1\"></LOCATION>\n      <ALBUM TRACK=\"1\" TITLE=\"Album\"></ALBUM>\n"
            << "      <INFO BITRATE=\"320000\" GENRE=\"House\" KEY=\"" << t.key << "\" COMMENT=\"" << xmlEscaped(t.comment)
            << "\" PLAYCOUNT=\"3\"></INFO>\n      <TEMPO BPM=\"" << t.bpm << "\" BPM_QUALITY=\"100.000000\"></TEMPO>\n"
            << "      <CUE_V2 NAME=\"AutoGrid\" TYPE=\"4\" START=\"52.2\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"-1\"></CUE_V2>\n"
            << "    </ENTRY>\n";
    }
    out << "  </COLLECTION>\n  <PLAYLISTS></PLAYLISTS>\n</NML>\n";
}

void writeSerato(const std::string& path, int tracks) {
    std::ofstream out(path, std::ios::binary);
    out << utf16("vrsn", "2.0/Serato Scratch LIVE Database");
    for (int i = 0; i < tracks; ++i) {
        const Track t = track(i);
        // The fields are joined first because otrk's length precedes them. substr(1) drops the
        // leading slash, giving "home/dj/Music/...". Zero-valued fields use the counted string
        // constructor, since a "\0" literal would convert to an empty string.
        std::string fields = utf16("ttyp", "mp3") + utf16("pfil", (t.folder + t.file).substr(1)) + utf16("tsng", t.title) +
                             utf16("tart", t.artist) + utf16("talb", "Album") + utf16("tgen", "House") +
                             utf16("tbpm", t.bpm) + utf16("tcom", t.comment) + utf16("tkey", t.key) +
                             item("uadd", be32(1747147273)) + item("sbav", std::string(2, '\0')) + item("bhrt", "\x01") +
                             item("bmis", std::string(1, '\0'));
        out << item("otrk", fields);
    }
}

// Peak resident memory since the last reset, in MiB.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The kernel gives the figure in kB, hence the division by 1024. strtod starts after the 6
// characters of "VmHWM:", skips the blanks and stops at the unit.
double peakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}
double currentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Best of three runs; `run` returns a count that is printed.
void measure(const char* label, const std::string& file, const std::function<size_t()>& run) {
    double best = 1e9, peak = 0;
    size_t count = 0;
    for (int round = 0; round < 3; ++round) {
        // Read before the run, so the peak printed is growth over what the process already held.
        // Memory the allocator keeps from an earlier round raises this base and can shrink later
        // figures, which is why the largest of the three is reported.
        const double before = currentMiB();
        // Writing 5 to clear_refs sets VmHWM back to the current resident size; without it a round
        // would show the highest peak of all earlier work. The stream is a temporary, so the write
        // is flushed before the clock starts.
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        count = run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = std::max(peak, peakMiB() - before);
    }
    // The service measurements read no single file and pass an empty name, which prints as 0.0
    // MiB.
    const double mib = file.empty() ? 0 : static_cast<double>(fs::file_size(file)) / (1 << 20);
    std::printf("%-34s %8.1f ms  %8zu entries  file %6.1f MiB  peak +%6.1f MiB\n", label, best * 1000, count, mib, peak);
}

}  // namespace

int main(int argc, char** argv) {
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The process id keeps runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("cratel-bench-libraries-" + std::to_string(::getpid()));
    const std::string home = (dir / "home").string();
    const std::string rekordbox = (dir / "export.xml").string();
    const std::string traktorDir = home + "/Documents/Native Instruments/Traktor 4";
    const std::string traktor = traktorDir + "/collection.nml";
    const std::string serato = home + "/Music/_Serato_/database V2";
    // The folders must exist before the writers run: ofstream creates a file but not its parents.
    fs::create_directories(traktorDir);
    fs::create_directories(home + "/Music/_Serato_");
    writeRekordbox(rekordbox, tracks);
    writeTraktor(traktor, tracks);
    writeSerato(serato, tracks);
    std::printf("DJ-library readers, %d tracks per file (best of 3)\n", tracks);

    measure("rekordbox export", rekordbox, [&] { return LibraryNames::rekordbox(rekordbox).size(); });
    // The same volume name stands in writeTraktor's entries and in env.bootVolume below; change
    // them together.
    const LibraryNames::VolumeNames volumes{"Macintosh HD", {}, "/media/dj"};
    measure("Traktor collection.nml", traktor, [&] { return LibraryNames::traktor(traktor, volumes).size(); });
    measure("Serato database V2", serato, [&] { return LibraryNames::serato(serato).size(); });

    // Tasks wait until runUntilIdle is called, so the service's work happens on this thread,
    // inside the timed span.
    cratel::dispatch::ManualQueue queue("cratel.libraries"), mainQueue("main");
    LibraryNames::Environment env;
    env.queue = &queue;
    env.mainQueue = [&]() -> cratel::dispatch::Queue& { return mainQueue; };
    env.home = home;
    env.volumes = [] { return std::vector<std::string>{}; };
    env.bootVolume = [] { return std::string("Macintosh HD"); };
    env.volumesFolder = "/media/dj";
    // The Traktor and Serato files lie under home, but the export's path comes through this
    // callback. It is delivered once, at once, and never changes, so an empty subscription is
    // enough.
    env.watchRekordboxPath = [&](std::function<void(const std::string&)> h) {
        h(rekordbox);
        return cratel::Subscription();
    };
    env.libraryChanged = [] {};
    measure("reload of all three, merged", "", [&] {
        // A new service each round, so no round starts with names an earlier one loaded. Its
        // construction and destruction are part of the time.
        LibraryNames names(env);
        names.start();
        // The reading queue runs before the main queue, so anything it posts there is done before
        // the names are counted.
        queue.runUntilIdle();
        mainQueue.runUntilIdle();
        return names.names()->size();
    });
    {
        // One service lives through all three rounds, and its first load runs before measure, so
        // only the refresh calls are timed.
        LibraryNames names(env);
        names.start();
        queue.runUntilIdle();
        measure("check with nothing changed", "", [&] {
            names.refresh();
            queue.runUntilIdle();
            return names.names()->size();
        });
    }
    // Comes after the block above so that the service is gone before its files are.
    fs::remove_all(dir);
    return 0;
}
