/*
 * Turns inotify events into batches of merged path flags, with the watching done on one thread per
 * Session. That thread walks the roots and watches each accepted folder, reports ready, then
 * sleeps in poll until an event, the delivery deadline or the wake descriptor. Events go from
 * readEvents through handle, which keeps the map from watch number to folder path in step with the
 * tree, into add; deliver then posts the gathered batch to the caller's queue. Other threads read
 * progress through atomics, and stopping joins the thread.
 */
#include "platform/fswatch/InotifyWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace cratel::fswatch {

namespace {

// IN_ONLYDIR makes placing a watch fail if the path is no longer a folder, and IN_EXCL_UNLINK
// silences files already unlinked but still open. New content is reported when the writer closes
// the file, not on each write.
constexpr uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

std::string join(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

// The slash test keeps siblings apart: /a/bc starts with /a/b but has 'c' at index 4, so it is not
// below it. "/" needs its own case because it already ends in the slash.
bool isUnderOrAt(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    if (folder == "/") return true;
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

uint32_t flagsFor(uint32_t mask) {
    uint32_t flags = (mask & IN_ISDIR) ? Flag::itemIsDir : Flag::itemIsFile;
    if (mask & IN_CREATE) flags |= Flag::itemCreated;
    if (mask & IN_DELETE) flags |= Flag::itemRemoved;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO)) flags |= Flag::itemRenamed;
    if (mask & IN_CLOSE_WRITE) flags |= Flag::itemModified;
    if (mask & IN_ATTRIB) flags |= Flag::itemInodeMetaMod;
    return flags;
}

}  // namespace

class InotifyWatcher::Session {
public:
    explicit Session(Options options) : options_(std::move(options)) {
        for (const auto& r : options_.roots) roots_.insert(r);
        inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (inotifyFd_ < 0 || wakeFd_ < 0) {
            // No watch at all: the periodic full scan has to cover everything.
            partial_ = true;
            // partial_ is set first, so whoever reacts to onReady already sees that the watch is
            // incomplete.
            becomeReady();
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~Session() {
        // The flag ends a tree walk in progress and the eventfd ends a poll. The eventfd stays
        // readable until it is read, so a write that comes before the poll is not lost. The
        // descriptors are closed after the join because the thread uses them until then. Events
        // still pending are discarded.
        stopping_ = true;
        const uint64_t one = 1;
        if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
        if (thread_.joinable()) thread_.join();
        if (inotifyFd_ >= 0) ::close(inotifyFd_);
        if (wakeFd_ >= 0) ::close(wakeFd_);
    }

    bool partial() const { return partial_.load(); }
    bool ready() const { return ready_.load(); }
    size_t count() const { return count_.load(); }

private:
    using Clock = std::chrono::steady_clock;

    void becomeReady() {
        ready_ = true;
        if (options_.deliverOn && options_.onReady) options_.deliverOn->async(options_.onReady);
    }

    void run() {
        for (const auto& root : options_.roots) addTree(root, true);
        if (stopping_) return;
        becomeReady();
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            int timeout = -1;
            // The remaining time is cut to whole milliseconds, so 0.4 ms becomes 0 and the loop
            // polls again until the deadline has really passed. Without a deadline, -1 sleeps
            // until a descriptor is ready.
            if (deadline_) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
                timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
            }
            pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
            const int n = ::poll(fds, 2, timeout);
            // An interrupted poll leaves both revents at 0, so the loop falls through to the
            // deadline check and polls again.
            if (n < 0 && errno != EINTR) return;
            if (fds[0].revents & POLLIN) return;
            if (n > 0 && (fds[1].revents & POLLIN)) readEvents(buffer, sizeof buffer);
            if (deadline_ && Clock::now() >= *deadline_) deliver();
        }
    }

    // Reads until the non-blocking descriptor is empty. The kernel returns whole events only, each
    // followed by ev->len bytes of padded name, which is why the step is the header size plus that
    // length.
    void readEvents(char* buffer, size_t size) {
        for (;;) {
            const ssize_t len = ::read(inotifyFd_, buffer, size);
            if (len <= 0) return;
            for (ssize_t off = 0; off < len;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
                handle(*ev);
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

    void handle(const inotify_event& ev) {
        // Must come before the lookup: an overflow event belongs to no watch (its wd is -1). The
        // first root stands for the whole loss.
        if (ev.mask & IN_Q_OVERFLOW) {
            add(options_.roots.empty() ? "/" : options_.roots.front(), Flag::kernelDropped);
            return;
        }
        auto it = paths_.find(ev.wd);
        if (it == paths_.end()) return;  // a watch already removed
        // The kernel's last event for a watch, for example after its folder was deleted. Watches
        // dropped by removeTree are already out of the map and end at the lookup above.
        if (ev.mask & IN_IGNORED) {
            paths_.erase(it);
            count_ = paths_.size();
            return;
        }
        // A copy, because removeTree and addTree below change the map and may erase this entry.
        const std::string folder = it->second;
        if (ev.len == 0 || ev.name[0] == '\0') {
            // The parent's watch reports the same for folders below a root.
            if (ev.mask & IN_UNMOUNT) add(folder, Flag::itemIsDir | Flag::itemRemoved);
            else if (roots_.contains(folder) && (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)))
                add(folder, Flag::itemIsDir | ((ev.mask & IN_MOVE_SELF) ? Flag::itemRenamed : Flag::itemRemoved));
            return;
        }
        const std::string path = join(folder, ev.name);
        if (ev.mask & IN_ISDIR) {
            // Dropping the old watches first matters for a rename inside the tree. If /r/a becomes
            // /r/b while its watch still exists, inotify returns the same number for /r/b, and
            // addTree would keep the entry with the old path.
            if (ev.mask & (IN_MOVED_FROM | IN_DELETE)) removeTree(path);
            // Watch a new folder before anyone walks it, so nothing made in it is missed.
            if ((ev.mask & (IN_CREATE | IN_MOVED_TO)) && wanted(path)) addTree(path, false);
        }
        add(path, flagsFor(ev.mask));
    }

    bool wanted(const std::string& folder) const {
        return !roots_.contains(folder) && (!options_.enterFolder || options_.enterFolder(folder));
    }

    // Merges by path: a create and then a close of /r/f give one entry with both flags, at the
    // position of the first. The deadline is set by the first event of a batch and not moved by
    // later ones, so a steady stream cannot hold delivery back.
    void add(const std::string& path, uint32_t flags) {
        auto [it, inserted] = pendingIndex_.try_emplace(path, pending_.size());
        if (inserted) pending_.push_back({path, flags});
        else pending_[it->second].flags |= flags;
        if (!deadline_) deadline_ = Clock::now() + options_.latency;
    }

    void deliver() {
        // Deadline, index and list are reset together, since the index holds positions in
        // pending_. The task owns its batch and a copy of the handler, so it does not need the
        // session to be alive when it runs.
        deadline_.reset();
        pendingIndex_.clear();
        FsBatch batch;
        batch.swap(pending_);
        if (batch.empty() || !options_.deliverOn || !options_.onBatch) return;
        options_.deliverOn->async([handler = options_.onBatch, batch = std::move(batch)]() mutable {
            handler(std::move(batch));
        });
    }

    // Watches `top` and every folder below it that the filter accepts.
    void addTree(const std::string& top, bool isRoot) {
        std::vector<std::string> stack{top};
        bool first = true;
        while (!stack.empty() && !partial_ && !stopping_) {
            std::string folder = std::move(stack.back());
            stack.pop_back();
            // Only a root itself may be a symbolic link; below it links are not followed, which
            // keeps cycles out.
            const uint32_t mask = kFolderMask | ((isRoot && first) ? 0 : IN_DONT_FOLLOW);
            first = false;
            // The watch goes in before the listing. A subfolder made in between is found by the
            // listing, by its event or by both; in the last case the second visit gets a known
            // number and stops there.
            const int wd = ::inotify_add_watch(inotifyFd_, folder.c_str(), mask);
            if (wd < 0) {
                // Out of watches or memory: partial_ ends this walk and keeps later ones from
                // starting. Other errors, such as a folder that has vanished, skip just that
                // folder.
                if (errno == ENOSPC || errno == ENOMEM) partial_ = true;
                continue;
            }
            auto [it, inserted] = paths_.try_emplace(wd, folder);
            if (!inserted) continue;  // reached twice (a root inside a root): already covered
            count_ = paths_.size();
            listSubfolders(folder, stack);
        }
    }

    void listSubfolders(const std::string& folder, std::vector<std::string>& out) const {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        // The stream owns the descriptor once fdopendir succeeds, so closedir closes both.
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            bool isDir = e->d_type == DT_DIR;
            // Some file systems leave the type out; then lstat-like behaviour is needed, so that a
            // link to a folder does not count as one.
            if (e->d_type == DT_UNKNOWN) {
                struct stat st {};
                isDir = ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isDir) continue;
            std::string child = join(folder, name);
            if (wanted(child)) out.push_back(std::move(child));
        }
        ::closedir(dir);
    }

    // A folder moved away or deleted: its watches would keep reporting under the old path.
    void removeTree(const std::string& top) {
        for (auto it = paths_.begin(); it != paths_.end();) {
            if (isUnderOrAt(it->second, top)) {
                ::inotify_rm_watch(inotifyFd_, it->first);
                it = paths_.erase(it);
            } else {
                ++it;
            }
        }
        count_ = paths_.size();
    }

    Options options_;
    std::unordered_set<std::string> roots_;
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};  // a large first pass ends early when the watch is replaced
    std::atomic<bool> partial_{false};
    std::atomic<bool> ready_{false};
    std::atomic<size_t> count_{0};
    // This map and the three members after it belong to the watcher thread and have no lock. Code
    // on other threads must keep to the atomics above.
    std::unordered_map<int, std::string> paths_;
    FsBatch pending_;
    std::unordered_map<std::string, size_t> pendingIndex_;
    std::optional<Clock::time_point> deadline_;
    std::thread thread_;
};

InotifyWatcher::InotifyWatcher() = default;
InotifyWatcher::~InotifyWatcher() { stop(); }

void InotifyWatcher::start(Options options) {
    // Ends the old session before the new one is built, so two watcher threads never overlap.
    stop();
    session_ = std::make_unique<Session>(std::move(options));
}

void InotifyWatcher::stop() { session_.reset(); }

bool InotifyWatcher::isPartial() const { return session_ && session_->partial(); }

size_t InotifyWatcher::watchCount() const { return session_ ? session_->count() : 0; }

bool InotifyWatcher::isReady() const { return session_ && session_->ready(); }

}  // namespace cratel::fswatch
