/*
 * Keeps the values as one JSON object in memory and mirrors it to a file. set() and remove() alter
 * the object under mutex_ and ask changed() whether the caller has to write now or a queued item
 * will do it. Both routes end in writePending(), which takes the text under mutex_ but writes it
 * holding only writeMutex_, so readers do not wait for the disk. Where both locks are held,
 * writeMutex_ is taken first. The typed getters convert a copy obtained from object(), after its
 * lock is released.
 */
#include "platform/defaults/Defaults.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/dispatch/SerialQueue.h"
#include "platform/files/XdgPaths.h"
#include "platform/text/Base64.h"
#include "platform/text/Numbers.h"

namespace cratel {

using nlohmann::json;

namespace {
constexpr const char* kDataMember = "$data";
// Far deeper than any stored value; writing a hand-made file nested 100,000 levels deep
// would overflow the stack of the recursive JSON writer.
constexpr int kMaxDepth = 64;

std::mutex standardMutex;
std::unique_ptr<Defaults>& standardSlot() {
    // The store's writer thread reads the system clock until the store is destroyed at exit, so
    // the clock must be made first: statics are destroyed in the reverse order of their making.
    [[maybe_unused]] static dispatch::Clock& clock = dispatch::Clock::system();
    static std::unique_ptr<Defaults> slot;
    return slot;
}

// The size test keeps an object that has "$data" beside other members from passing as a data
// value. contains() must come before the lookup, since operator[] on a const object requires the
// key to exist.
bool isDataValue(const json& v) { return v.is_object() && v.size() == 1 && v.contains(kDataMember) && v[kDataMember].is_string(); }

// The stored object; discarded when the text is not one or is nested too deeply.
json parseStore(const std::string& bytes) {
    bool tooDeep = false;
    json parsed = json::parse(
        bytes,
        [&](int depth, json::parse_event_t, json&) {
            // Depth 64 passes, 65 sets the flag. The flag is needed because a callback that
            // returns false merely drops that value: the parse could still end in a normal-looking
            // object with parts missing.
            tooDeep = tooDeep || depth > kMaxDepth;
            return !tooDeep;
        },
        false);
    if (tooDeep || !parsed.is_object()) return json(json::value_t::discarded);
    return parsed;
}
}  // namespace

Defaults::Defaults(std::string filePath, bool readOnly) : file_(std::move(filePath)), readOnly_(readOnly) { load(); }

Defaults::~Defaults() { flush(); }

void Defaults::coalesceWrites(dispatch::Duration interval, dispatch::Queue* queue) {
    if (!queue) {
        ownWriter_ = std::make_unique<dispatch::SerialQueue>("cratel.defaults", dispatch::Priority::Utility);
        queue = ownWriter_.get();
    }
    std::lock_guard lock(mutex_);
    // A non-null writer_ is what switches changed() from immediate to coalesced writing.
    writer_ = queue;
    interval_ = interval;
}

void Defaults::flush() {
    {
        std::lock_guard lock(mutex_);
        scheduled_.cancel();
        // Clearing the item matters as much as cancelling it: changed() takes a valid scheduled_
        // to mean that a write is coming and would queue no other.
        scheduled_ = {};
    }
    writePending();
}

Defaults& Defaults::standard() {
    // Held through coalesceWrites() as well, so no other thread can get the store before its
    // writer is set.
    std::lock_guard lock(standardMutex);
    auto& slot = standardSlot();
    if (!slot) {
        slot = std::make_unique<Defaults>(files::configHome() + "/Cratel/defaults.json");
        slot->coalesceWrites();
    }
    return *slot;
}

std::unique_ptr<Defaults> Defaults::domain(const std::string& name) {
    return std::make_unique<Defaults>(files::configHome() + "/" + name + ".json", true);
}

std::optional<std::string> Defaults::unusableFileKeptAt() {
    // Another program's file must stay where it is, so a read-only store answers before asking
    // file_, which may move it.
    if (readOnly_) return std::nullopt;
    std::lock_guard write(writeMutex_);
    return file_.keptAside();
}

void Defaults::load() {
    const std::optional<std::string> bytes = file_.read();
    if (!bytes) return;
    json parsed = parseStore(*bytes);
    if (parsed.is_discarded()) return file_.rejectContents();
    values_ = std::move(parsed);
}

bool Defaults::changed() {
    // On a read-only store a new value lives in memory only. dirty_ stays false, so writePending()
    // returns before it touches the file, even when the destructor calls it.
    if (readOnly_) return false;
    dirty_ = true;
    // Not coalescing: the file follows every change before set() returns.
    if (!writer_) return true;
    if (scheduled_.isValid()) return false;
    const dispatch::TimePoint now = writer_->clock().now();
    // With an interval of 0.2 s and the last write at 10.00, a change at 10.05 is due at 10.20 and
    // waits 0.15 s. Further changes until then find scheduled_ valid and only mark the store
    // dirty. A change at 11.00 is already past 10.20, so its delay is zero.
    const dispatch::TimePoint due = std::max(now, lastWrite_ + interval_);
    scheduled_ = writer_->asyncAfter(due - now, [this] {
        {
            std::lock_guard lock(mutex_);
            // Cleared before the values are taken: a change that slips in between queues another
            // item, which finds nothing dirty if this write already included it. Clearing it after
            // the write could leave a late change with no item to save it.
            scheduled_ = {};
            lastWrite_ = writer_->clock().now();
        }
        writePending();
    });
    return false;
}

void Defaults::writePending() {
    std::lock_guard order(writeMutex_);
    std::string bytes;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_) return;
        // Cleared under the same lock that takes the text, so a change made during the file write
        // sets it again and is not lost.
        dirty_ = false;
        // Replace rather than throw on text that is not UTF-8: one odd value must not block every save.
        bytes = values_.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    const bool saved = file_.write(bytes);
    if (!saved) {
        std::lock_guard lock(mutex_);
        // This only marks the values as unsaved and queues nothing; the next change, flush() or
        // the destructor tries again.
        dirty_ = true;
    }
    // The observer runs with writeMutex_ held, so it must not call flush(), setWriteObserver() or
    // unusableFileKeptAt(), which would lock it again. mutex_ is free here, so getters may be
    // used.
    if (writeObserver_) writeObserver_(saved);
}

void Defaults::setWriteObserver(std::function<void(bool saved)> observer) {
    std::lock_guard order(writeMutex_);
    writeObserver_ = std::move(observer);
}

std::optional<json> Defaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // A stored null counts as absent, so has() is false for it too.
    if (it == values_.end() || it->is_null()) return std::nullopt;
    return *it;
}

std::optional<std::vector<std::string>> Defaults::stringList(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& e : *v) {
        // One element of another type voids the whole list, while an empty array gives an empty
        // list rather than nothing.
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::string> Defaults::string(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    // is_number_integer() is also true for unsigned values: ask for those first.
    if (v->is_number_unsigned()) return std::to_string(v->get<uint64_t>());
    if (v->is_number_integer()) return text::formatInt(v->get<int64_t>());
    if (v->is_number_float()) return text::formatShortest(v->get<double>());
    return std::nullopt;
}

bool Defaults::boolValue(const std::string& key) const {
    auto v = object(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    // Looser than asBool(): a stored 2 is true here but does not convert there, and the text "Yes"
    // counts only here.
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        // The cast to unsigned char is required, because std::tolower is undefined for negative
        // values such as non-ASCII bytes in a signed char.
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s == "yes" || s == "true" || s == "1";
    }
    return false;
}

std::optional<bool> Defaults::asBool(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) {
        const double d = v->get<double>();
        if (d == 0 || d == 1) return d == 1;
    }
    return std::nullopt;
}

std::optional<int64_t> Defaults::asInt(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {  // before is_number_integer(), which is true for these too
        const uint64_t u = v->get<uint64_t>();
        // Without this bound 18446744073709551615 would come out as -1.
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
        return std::nullopt;
    }
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // 3.0 gives 3 and 3.5 gives nothing. The limit lies just below 2^63, about 9.223e18,
        // beyond which the cast would be undefined.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    }
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> Defaults::asDouble(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<std::string> Defaults::data(const std::string& key) const {
    auto v = object(key);
    if (!v || !isDataValue(*v)) return std::nullopt;
    return text::base64Decode((*v)[kDataMember].get<std::string>());
}

void Defaults::set(const std::string& key, json value) {
    {
        std::lock_guard lock(mutex_);
        values_[key] = std::move(value);
        // writePending() locks mutex_ itself, so it is called only after this block has released
        // it.
        if (!changed()) return;
    }
    writePending();
}

void Defaults::setData(const std::string& key, const std::string& bytes) {
    set(key, json{{kDataMember, text::base64Encode(bytes)}});
}

void Defaults::remove(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        values_.erase(key);
        // Removing a key that is not there still counts as a change and leads to a write.
        if (!changed()) return;
    }
    writePending();
}

}  // namespace cratel
