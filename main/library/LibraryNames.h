#pragma once
// What the DJ programs (rekordbox, Traktor, Serato, Mixxx) know about each file: titles, comments,
// tempo and key by path, reloaded from their library files whenever one of them changes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/observable/Signal.h"

namespace cratel {

class LibraryNames {
public:
    using TextMap = std::unordered_map<std::string, std::string>;
    struct Tempo {
        uint16_t bpm = 0;  // tenths; 0 unknown
        std::string key;   // "" unknown
        bool operator==(const Tempo&) const = default;
    };
    using TempoMap = std::unordered_map<std::string, Tempo>;

    // One track as a library file describes it.
    struct Entry {
        std::string path;
        std::optional<std::string> name;     // title and artist; never empty, at most 300 characters
        std::optional<std::string> comment;  // never empty, at most 500 characters
        uint16_t bpm = 0;
        std::string key;
    };

    using Date = std::chrono::system_clock::time_point;
    // The date of a library file whose attributes cannot be read.
    static constexpr Date distantPast = Date::min();
    // The connected export as last read; no date until it was read.
    struct RekordboxStatus {
        int64_t tracks = 0;
        std::optional<Date> date;
        bool unreadable = false;  // read, but no collection came out of it (not XML, or broken off)
        int64_t tracksHere = 0;   // of `tracks`, those whose file is on this computer
        bool operator==(const RekordboxStatus&) const = default;
    };

    // Mixxx's database as last looked at.
    struct MixxxStatus {
        std::string path;          // where it was found; "" when it is in none of Mixxx's places
        int64_t tracks = 0;        // in the rows now, from the last read that worked
        std::optional<Date> read;  // when that read was
        bool unreadable = false;   // the last try failed (locked, damaged, newer schema); the rows stay
        bool operator==(const MixxxStatus&) const = default;
    };

    // How Traktor's volume names become folders: the start-up volume's name, the mounted
    // drives (one is chosen by its folder name) and the folder a drive not mounted now
    // would appear in.
    struct VolumeNames {
        std::string bootVolume;
        std::vector<std::string> mounted;
        std::string folder;
    };

    // Everything the service takes from its surroundings; empty members get the real ones.
    struct Environment {
        dispatch::Queue* queue = nullptr;                    // own serial queue "cratel.libraries"
        std::function<dispatch::Queue&()> mainQueue;         // dispatch::mainQueue()
        std::string home;                                    // the user's home folder
        std::function<std::vector<std::string>()> volumes;   // roots of the mounted external drives
        std::function<std::string()> bootVolume;             // name of the volume holding "/"
        std::string volumesFolder;                           // where unmounted drives would appear
        // Required: delivers the connected export's path now and on every change (main thread).
        std::function<Subscription(std::function<void(const std::string&)>)> watchRekordboxPath;
        std::function<void()> libraryChanged;                // nothing until setOnLibraryChanged
        std::function<Date()> now;                           // the system clock
        std::function<void(const std::string&)> log;         // a line on standard error
    };

    // The in-process notification "CratelLibrariesChanged", emitted on the main queue after
    // every reload.
    static constexpr std::string_view changedName = "CratelLibrariesChanged";
    static Signal<>& changed();

    explicit LibraryNames(Environment environment);
    ~LibraryNames();
    LibraryNames(const LibraryNames&) = delete;
    LibraryNames& operator=(const LibraryNames&) = delete;

    // Who hears of every reload (the indexer). Main thread, before start() or refresh().
    void setOnLibraryChanged(std::function<void()> handler);

    // Main thread, once: follows the export path setting and checks now and every 20 s.
    void start();
    // Queues one check; returns at once. Unchanged files are not read again.
    void refresh();

    // The published maps (every non-ASCII path under its NFC and NFD spelling). Any thread.
    std::shared_ptr<const TextMap> names() const;
    std::shared_ptr<const TextMap> comments() const;
    // Tempo and key of a path; {0, ""} when no library knows either.
    Tempo tempo(const std::string& path) const;
    RekordboxStatus rekordboxStatus() const;
    MixxxStatus mixxxStatus() const;

    // True when the first 4096 bytes of the file hold "<DJ_PLAYLISTS".
    static bool isRekordboxXML(const std::string& path);

    // The readers. Each returns the tracks in file order, and what it read before any fault.
    static std::vector<Entry> rekordbox(const std::string& path);
    static std::vector<Entry> traktor(const std::string& path);
    static std::vector<Entry> traktor(const std::string& path, const VolumeNames& volumes);
    // `volumePrefix` goes in front of paths stored relative to the database's volume.
    static std::vector<Entry> serato(const std::string& path, const std::string& volumePrefix = "/");

    // The title-and-artist and comment texts all readers share.
    static std::optional<std::string> join(std::string_view title, std::string_view artist);
    static std::optional<std::string> comment(std::string_view text);
    // A four-letter tag as a number, the first letter in the highest byte.
    static constexpr uint32_t fourCC(std::string_view tag) {
        uint32_t n = 0;
        for (char c : tag) n = n << 8 | static_cast<unsigned char>(c);
        return n;
    }

private:
    struct Core;

    Environment env_;
    std::unique_ptr<dispatch::Queue> ownQueue_;
    dispatch::Queue* q_;
    std::shared_ptr<Core> core_;
    dispatch::RepeatingTimer timer_;
    Subscription pathWatch_;
    bool started_ = false;
};

}  // namespace cratel
