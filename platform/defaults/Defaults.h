#pragma once
// A typed per-user key-value store kept in one JSON file. Lists, text, Booleans,
// integers and doubles keep their JSON types; a data value is {"$data":"<base64>"}.
// Every change rewrites the file whole and atomically, at once or, once writes are coalesced,
// at most once per interval on a writer queue (every value is visible to readers at once;
// flush() or the destructor writes what is pending). A file that cannot be read, fails
// to parse or is nested deeper than any setting needs starts the store empty and is renamed
// aside (".corrupt-<time>") at the first save, so it is never overwritten.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dispatch/Queue.h"
#include "platform/files/StoreFile.h"

namespace cratel {

class Defaults {
public:
    // The store kept at `filePath`. A read-only store never writes (another program's domain).
    explicit Defaults(std::string filePath, bool readOnly = false);
    // Writes what is still pending.
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // The program's own store: $XDG_CONFIG_HOME/Cratel/defaults.json, writes coalesced on a
    // writer thread of its own every kWriteInterval.
    static Defaults& standard();
    // Another program's domain, read only: $XDG_CONFIG_HOME/<domain>.json, empty when absent.
    static std::unique_ptr<Defaults> domain(const std::string& name);

    const std::string& path() const { return file_.path(); }
    // Where the file that could not be used when the store started lies now: moved aside at
    // once if no save has moved it yet, or at its own path while it cannot be moved. Nothing
    // when the file was fine or missing.
    std::optional<std::string> unusableFileKeptAt();

    // The raw stored value; data values come back as their {"$data": ...} object.
    std::optional<nlohmann::json> object(const std::string& key) const;
    bool has(const std::string& key) const { return object(key).has_value(); }

    // A list whose elements are all text; anything else counts as absent.
    std::optional<std::vector<std::string>> stringList(const std::string& key) const;
    // Text, or a number given as its text; anything else counts as absent.
    std::optional<std::string> string(const std::string& key) const;
    // The store's own Boolean accessor: false when absent or not convertible.
    bool boolValue(const std::string& key) const;
    // The raw value when it converts: Booleans, 0/1 numbers; integral numbers; any number.
    std::optional<bool> asBool(const std::string& key) const;
    std::optional<int64_t> asInt(const std::string& key) const;
    std::optional<double> asDouble(const std::string& key) const;
    // Bytes of a data value.
    std::optional<std::string> data(const std::string& key) const;

    void set(const std::string& key, nlohmann::json value);
    void setData(const std::string& key, const std::string& bytes);
    void remove(const std::string& key);

    // A live colour drag or slider sets dozens of values a second, and one synced file write
    // costs more than a frame: from now on the file is written on `queue` (a writer thread of
    // the store's own when null), at most once per `interval`. Call before any set.
    static constexpr dispatch::Duration kWriteInterval = dispatch::seconds(0.2);
    void coalesceWrites(dispatch::Duration interval = kWriteInterval, dispatch::Queue* queue = nullptr);
    // Writes pending changes now, on the calling thread; returns when they are on disk (or
    // the write failed). The program calls it before it quits.
    void flush();
    // Told after every write of the file, on the thread that wrote it, whether it was saved.
    // A write that failed (a full disk) leaves the changes pending for the next write, and
    // the file as it was.
    void setWriteObserver(std::function<void(bool saved)> observer);

private:
    void load();
    bool changed();  // caller holds mutex_; true: write now, on the calling thread
    void writePending();

    StoreFile file_;
    bool readOnly_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();

    // Coalescing: guarded by mutex_.
    dispatch::Queue* writer_ = nullptr;
    dispatch::Duration interval_{};
    bool dirty_ = false;
    dispatch::WorkItem scheduled_;
    dispatch::TimePoint lastWrite_{};
    // Held from taking the bytes until they are written, so writes land in the order taken.
    std::mutex writeMutex_;
    std::function<void(bool saved)> writeObserver_;  // guarded by writeMutex_
    std::unique_ptr<dispatch::Queue> ownWriter_;  // last: stops before the members its work uses
};

}  // namespace cratel
