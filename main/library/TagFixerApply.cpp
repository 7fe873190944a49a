// Writing a planned repair: verify, back up durably, patch in place, sync; undo on failure.
#include <cerrno>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "main/core/AppPaths.h"
#include "main/index/PathKey.h"
#include "main/library/TagFixer.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/text/Base64.h"
#include "platform/text/Iso8601.h"

namespace cratel::TagFixer {

namespace {

// O_NONBLOCK keeps the open from waiting on a pipe or device, since the check for a regular file
// can only follow once the descriptor exists.
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Every patch keeps its length: that is what guarantees no other byte of the file moves.
bool isWellFormed(const std::vector<Change>& changes) {
    for (const Change& c : changes) {
        if (c.original.empty() || c.bytes.size() != c.original.size() || c.offset < 0) return false;
        // Written as a subtraction because offset plus length could itself overflow.
        if (c.offset > std::numeric_limits<off_t>::max() - static_cast<int64_t>(c.bytes.size())) return false;
    }
    return true;
}

// pread may deliver less than asked, so the loop continues from what has arrived. Reaching the end
// of the file early counts as failure.
bool readAll(files::FileApi& api, int fd, std::string& out, size_t count, int64_t offset) {
    out.assign(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t n = api.pread(fd, out.data() + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(files::FileApi& api, int fd, std::string_view bytes, int64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = api.pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written is also a failure, otherwise the loop could spin forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// True when every byte to be replaced is still what the plan saw.
bool isUnchanged(files::FileApi& api, int fd, const std::vector<Change>& changes) {
    std::string found;
    for (const Change& c : changes) {
        if (!readAll(api, fd, found, c.original.size(), c.offset) || found != c.original) return false;
    }
    return true;
}

// Puts back the original bytes of the first `count` changes (best effort) and syncs.
void restore(files::FileApi& api, int fd, const std::vector<Change>& changes, size_t count) {
    for (size_t i = 0; i < count && i < changes.size(); ++i) {
        (void)writeAll(api, fd, changes[i].original, changes[i].offset);
    }
    (void)api.fsync(fd);
}

// Needed once the descriptor has been closed, when restore has nothing left to write through. If
// the file cannot be reopened, nothing is put back.
void restoreByPath(files::FileApi& api, const std::string& path, const std::vector<Change>& changes) {
    const int fd = api.open(path.c_str(), kOpenFlags);
    if (fd < 0) return;
    restore(api, fd, changes, changes.size());
    (void)api.close(fd);
}

}  // namespace

// The original bytes are stored as Base64 because they may be in any of the tag encodings, while
// JSON strings must be UTF-8. Together with the offset they are enough to undo the patch by hand.
bool backup(const std::string& path, const std::vector<Change>& changes) {
    if (!PathKey::storable(path)) return false;
    nlohmann::json list = nlohmann::json::array();
    for (const Change& c : changes) {
        list.push_back({{"field", c.field},
                        {"offset", c.offset},
                        {"original", text::base64Encode(c.original)},
                        {"before", c.before},
                        {"after", c.after}});
    }
    const nlohmann::json entry = {{"path", path}, {"date", text::iso8601(std::time(nullptr))}, {"changes", list}};
    std::string line;
    try {
        // dump throws when a string is not valid UTF-8. That becomes false here, and apply then
        // leaves the file untouched.
        line = entry.dump();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    line += '\n';
    return files::appendLineDurably(AppPaths::supportFile("tag-backups.jsonl"), line);
}

bool apply(const std::string& path, const std::vector<Change>& changes) {
    if (changes.empty() || !isWellFormed(changes)) return false;
    files::FileApi& api = files::fileApi();
    const int fd = api.open(path.c_str(), kOpenFlags);
    if (fd < 0) return false;
    struct stat st {};
    // The order matters: the backup comes last, so no line is appended for a file that is not
    // regular or has changed since the plan, and no patch is written before its backup exists.
    const bool ready = api.fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && isUnchanged(api, fd, changes) &&
                       backup(path, changes);
    if (!ready) {
        (void)api.close(fd);
        return false;
    }
    size_t touched = 0;
    bool ok = true;
    for (const Change& c : changes) {
        // Counted before the write, so a patch that broke off halfway is restored too: if the
        // second of three fails, the first two are put back.
        ++touched;
        if (!writeAll(api, fd, c.bytes, c.offset)) {
            ok = false;
            break;
        }
    }
    // When only the sync fails, `touched` already covers all the changes, so every one is undone.
    if (!ok || api.fsync(fd) != 0) {
        restore(api, fd, changes, touched);
        (void)api.close(fd);
        return false;
    }
    // A failed close may mean the patches never reached the disk: put the old bytes back.
    if (api.close(fd) != 0) {
        restoreByPath(api, path, changes);
        return false;
    }
    return true;
}

}  // namespace cratel::TagFixer
