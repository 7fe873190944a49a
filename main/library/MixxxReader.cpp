#include "main/library/MixxxReader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <memory>

#include "main/index/TagReader.h"
#include "platform/text/Codecs.h"

namespace cratel::MixxxReader {

namespace {

using Entry = LibraryNames::Entry;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// While Mixxx commits, the file is locked for a moment; longer than this, the next check tries again.
constexpr int busyMilliseconds = 250;

Library failed(std::string problem, std::vector<Entry> entries = {}) { return {std::move(entries), false, std::move(problem), false}; }

// A file name inside a SQLite URI: every byte but the unreserved ones and "/" escaped, so "?",
// "#" and "%" in a folder name stay part of the name.
std::string uriPath(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A database from elsewhere is data, not code: its schema may call no function with side effects,
// and nothing it says can make this connection write.
void distrust(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, busyMilliseconds);
}

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return Statement(s);
}

std::string_view columnText(sqlite3_stmt* s, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string_view();
}

// A whole number from the settings table; -1 when absent or not a number.
int setting(sqlite3* db, const char* name, int& status) {
    Statement s = prepare(db, "SELECT value FROM settings WHERE name = ?1");
    if (!s) {
        status = sqlite3_errcode(db);
        return -1;
    }
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    status = sqlite3_step(s.get());
    if (status != SQLITE_ROW) return -1;
    status = SQLITE_OK;
    const std::string_view text = columnText(s.get(), 0);
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

std::string problemOf(sqlite3* db, int status) {
    switch (status & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "locked by Mixxx";
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return "damaged";
        default: return sqlite3_errmsg(db);
    }
}

// Why this database cannot be read as Mixxx's, or "" when it can.
std::string schemaProblem(sqlite3* db) {
    int status = SQLITE_OK;
    const int version = setting(db, "mixxx.schema.version", status);
    if (status != SQLITE_OK && status != SQLITE_DONE) return problemOf(db, status);
    if (version < 0) return "no Mixxx schema version";
    if (version <= knownSchema) return {};
    const int compatible = setting(db, "mixxx.schema.min_compatible_version", status);
    if (compatible >= 0 && compatible <= knownSchema) return {};
    return "schema version " + std::to_string(version) + " is newer than " + std::to_string(knownSchema);
}

uint16_t tenths(double bpm) { return bpm >= 20 && bpm < 999 ? static_cast<uint16_t>(std::lround(bpm * 10)) : 0; }

std::optional<Entry> entryOf(sqlite3_stmt* s) {
    const std::string_view location = columnText(s, 0);
    if (!location.starts_with('/') || location.find('\0') != std::string_view::npos) return std::nullopt;
    Entry e;
    e.path = std::string(location);
    e.name = LibraryNames::join(text::lossyUtf8(columnText(s, 1)), text::lossyUtf8(columnText(s, 2)));
    e.comment = LibraryNames::comment(text::lossyUtf8(columnText(s, 3)));
    if (sqlite3_column_type(s, 4) != SQLITE_NULL) e.bpm = tenths(sqlite3_column_double(s, 4));
    e.key = TagReader::keyValue(columnText(s, 5));
    return e;
}

bool isBusy(int status) { return (status & 0xFF) == SQLITE_BUSY || (status & 0xFF) == SQLITE_LOCKED; }

// What came out before the fault, and why it stopped there.
Library failed(sqlite3* db, std::string problem, std::vector<Entry> entries = {}) {
    Library library = failed(std::move(problem), std::move(entries));
    library.locked = isBusy(sqlite3_errcode(db));
    return library;
}

// The three tables are tables: views or triggers in their place would run code of the file's choosing.
int tableCount(sqlite3* db, int& status) {
    Statement s = prepare(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                              "('settings', 'library', 'track_locations')");
    status = s ? sqlite3_step(s.get()) : sqlite3_errcode(db);
    return status == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

Library readOpen(sqlite3* db) {
    distrust(db);
    int status = SQLITE_OK;
    if (tableCount(db, status) != 3)
        return failed(db, status == SQLITE_ROW ? std::string("not a Mixxx library") : problemOf(db, status));
    if (std::string problem = schemaProblem(db); !problem.empty()) return failed(db, std::move(problem));
    // One statement reads under one shared lock: the tracks of one committed state.
    Statement s = prepare(db,
                          "SELECT track_locations.location, library.title, library.artist, library.comment, library.bpm, "
                          "library.key FROM library JOIN track_locations ON track_locations.id = library.location "
                          "WHERE coalesce(library.mixxx_deleted, 0) = 0 AND coalesce(track_locations.fs_deleted, 0) = 0 "
                          "ORDER BY library.id");
    if (!s) return failed(db, problemOf(db, sqlite3_errcode(db)));
    std::vector<Entry> entries;
    while ((status = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (auto e = entryOf(s.get())) entries.push_back(std::move(*e));
    }
    if (status != SQLITE_DONE) return failed(db, problemOf(db, status), std::move(entries));
    return {std::move(entries), true, {}, false};
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Read-only, not immutable: "immutable" would skip the locks and could read a page Mixxx is
// halfway through writing. The shared lock lasts the one SELECT.
Library readFile(const std::string& path) {
    if (!isRegularFile(path)) return failed("missing");
    sqlite3* raw = nullptr;
    const std::string uri = "file:" + uriPath(path) + "?mode=ro";
    const int status = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Database db(raw);
    if (status != SQLITE_OK) return db ? failed(db.get(), problemOf(db.get(), status)) : failed("out of memory");
    return readOpen(db.get());
}

Library readBytes(std::string_view bytes) {
    // SQLite reads the image in place: it outlives the connection.
    std::string image(bytes);
    sqlite3* raw = nullptr;
    const int status = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database db(raw);
    if (status != SQLITE_OK) return failed("out of memory");
    const auto size = static_cast<sqlite3_int64>(image.size());
    if (sqlite3_deserialize(db.get(), "main", reinterpret_cast<unsigned char*>(image.data()), size, size,
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return failed(db.get(), sqlite3_errmsg(db.get()));
    return readOpen(db.get());
}

std::vector<std::string> defaultPaths(const std::string& home) {
    return {home + "/.mixxx/mixxxdb.sqlite", home + "/.var/app/org.mixxx.Mixxx/.mixxx/mixxxdb.sqlite"};
}

}  // namespace cratel::MixxxReader
