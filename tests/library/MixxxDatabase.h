#pragma once
// Copies of the database the real Mixxx wrote, and a writer connection that stands for a
// running Mixxx changing them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "support/TempDir.h"
#include "tests/library/ReaderFixtures.h"

namespace cratel::testing {

inline const std::string mixxxFixture = realLibraries + "mixxx-2.3.3-mixxxdb.sqlite";

// A copy of the real database at `relative` inside `dir`.
inline std::string mixxxCopy(const TempDir& dir, const std::string& relative = "mixxxdb.sqlite") {
    return dir.write(relative, fileBytes(mixxxFixture));
}

class MixxxWriter {
public:
    explicit MixxxWriter(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    }
    ~MixxxWriter() { sqlite3_close_v2(db_); }
    MixxxWriter(const MixxxWriter&) = delete;
    MixxxWriter& operator=(const MixxxWriter&) = delete;

    void run(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace cratel::testing
