#include "main/index/IndexCache.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "main/index/FolderWalk.h"
#include "main/index/LargeBuffer.h"
#include "main/index/TrackBlock.h"
#include "platform/dispatch/ParallelFor.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ReadFile.h"
#include "platform/text/Codecs.h"

namespace cratel::IndexCache {

namespace {

// Large tables are written and read by a few threads at once; the file is the same.
constexpr unsigned kHelpers = 3;
constexpr size_t kTracksPerChunk = 4096;
constexpr size_t kChunksPerGroup = 8;

// Reading the cache is what a restart waits for before the first search: every core helps,
// at the priority of a search.
unsigned readHelpers() { return std::max(1u, std::thread::hardware_concurrency()) - 1; }

// Most paths and tags are ASCII: check eight bytes at a time before the full decoder.
bool isValidText(std::string_view s) {
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull) return text::isValidUtf8(s);
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return text::isValidUtf8(s);
    }
    return true;
}

bool hasLineBreakOrTab(std::string_view s) {
    for (char c : s) {
        if (c == '\t' || c == '\n' || c == '\r') return true;
    }
    return false;
}

// Appends the text of lines to a piece.
struct Writer {
    std::string& text;
    void add(std::string_view s) { text.append(s); }
    void add(char c) { text.push_back(c); }
};

template <typename Out, typename T>
void addNumber(Out& out, T value) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.add(std::string_view(buf, static_cast<size_t>(end - buf)));
}

// Tag texts never hold control characters; should one slip through, it must not split the line.
template <typename Out>
void addText(Out& out, std::string_view text) {
    if (!isValidText(text)) {
        const std::string repaired = text::lossyUtf8(text);
        addText(out, repaired);
    } else if (!hasLineBreakOrTab(text)) {
        out.add(text);
    } else {
        for (char c : text) out.add((c == '\t' || c == '\n' || c == '\r') ? ' ' : c);
    }
}

template <typename Out>
void addLine(Out& out, const Track& t) {
    if (!isStorablePath(t.path())) return;
    addNumber(out, t.size());
    out.add('\t');
    addNumber(out, t.mtime());
    out.add('\t');
    out.add(t.path());
    if (t.tagged()) {
        out.add('\t');
        addText(out, t.tagKey());
        out.add('\t');
        addNumber(out, t.quality());
        out.add('\t');
        addNumber(out, t.bpm());
        out.add('\t');
        addText(out, t.musicKey());
    }
    out.add('\n');
}

// An optional sign and at least one ASCII digit, nothing else, within int64.
std::optional<int64_t> parseInteger(std::string_view s) {
    const bool plus = !s.empty() && s[0] == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && s[0] == '-')) return std::nullopt;
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

uint16_t parseU16(std::string_view s) {
    const auto v = parseInteger(s);
    if (!v || *v < 0 || *v > std::numeric_limits<uint16_t>::max()) return 0;
    return static_cast<uint16_t>(*v);
}

TrackPtr decodeLine(std::string_view line, TrackBlock::Carver* carver) {
    std::string_view fields[7];
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (count < 7) fields[count] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        ++count;
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count < 2) return nullptr;
    const auto size = parseInteger(fields[0]);
    if (!size) return nullptr;
    const std::string_view path = count == 2 ? fields[1] : fields[2];
    const int64_t mtime = count == 2 ? 0 : parseInteger(fields[1]).value_or(0);
    const auto format = FolderWalk::pathFormat(path);
    if (!format) return nullptr;
    // An untagged track is soon replaced by one with its tags read: a heap block of its own
    // then goes at once, where a carved one would keep its block's other tracks' room.
    if (count < 7) return Track::make(path, *format, *size, mtime);
    return Track::make(carver, path, *format, *size, mtime, fields[3], parseU16(fields[4]), parseU16(fields[5]),
                       fields[6]);
}

// The end of the line that starts at `from`: a line feed, unless a carriage return
// comes right before it (the two form one character); npos when the text ends first.
size_t lineEnd(std::string_view text, size_t from) {
    size_t end = text.find('\n', from);
    while (end != std::string_view::npos && end > from && text[end - 1] == '\r') end = text.find('\n', end + 1);
    return end;
}

// The cache's bytes, in memory or in a file read piece by piece: the file never sits
// whole in memory, and each thread reads its own pieces.
struct Source {
    std::string_view text;
    const files::ReadFile* file = nullptr;
    size_t size = 0;
};

// One thread's view of a source: bytes [from, to), read into a buffer of its own that is
// reused from piece to piece and given back whole at the end.
class Window {
public:
    explicit Window(const Source& source) : source_(source) {}

    // What the source holds of [from, to); empty after a read error.
    std::string_view bytes(size_t from, size_t to) {
        to = std::min(to, source_.size);
        if (!source_.file) {
            atEnd_ = to == source_.size;
            return source_.text.substr(from, to - from);
        }
        if (buffer_.size() < to - from) buffer_ = LargeBuffer(to - from);
        if (!buffer_.ok()) {
            failed_ = true;
            return {};
        }
        const int64_t got = source_.file->readUpTo(static_cast<int64_t>(from), buffer_.data(), to - from);
        failed_ = failed_ || got < 0;
        if (got < 0) return {};
        atEnd_ = to == source_.size || static_cast<size_t>(got) < to - from;  // a file that shrank ends early
        return {buffer_.data(), static_cast<size_t>(got)};
    }
    // Whether the last view reached the end of the source.
    bool atEnd() const { return atEnd_; }
    bool failed() const { return failed_; }

private:
    const Source& source_;
    LargeBuffer buffer_;
    bool atEnd_ = false;
    bool failed_ = false;
};

using Decoded = TrackTable::Hashed;

// Where the first line starting in [begin, end) starts, in `bytes` that begin at
// absolute offset `from` (begin - 2, so the bytes before `begin` show whether a line
// ends there); npos when no line starts there.
size_t firstLineStart(std::string_view bytes, size_t from, size_t begin, size_t end) {
    if (begin == 0) return 0;
    const size_t last = std::min(end - 1, from + bytes.size());  // line feeds before `last` count
    for (size_t at = begin - 1; at < last; ++at) {
        const size_t i = at - from;
        const void* feed = std::memchr(bytes.data() + i, '\n', last - at);
        if (!feed) return std::string_view::npos;
        at = static_cast<size_t>(static_cast<const char*>(feed) - bytes.data()) + from;
        if (at == 0 || bytes[at - 1 - from] != '\r') return at + 1 - from;
    }
    return std::string_view::npos;
}

// Decodes the lines that start in [begin, end) of the source, wherever they end: false
// when the source cannot be read or those lines are not valid UTF-8.
bool decodePiece(Window& window, TrackBlock::Carver* carver, size_t begin, size_t end, std::vector<Decoded>& out) {
    constexpr size_t kSlack = 64 << 10;  // read past the piece for the line that crosses its end
    size_t from = begin - std::min<size_t>(begin, 2);
    size_t span = end - from + kSlack;
    bool seeking = begin > 0;
    out.reserve((end - begin) / 64);  // pages of room never filled cost nothing
    while (from < end) {
        const std::string_view bytes = window.bytes(from, from + span);
        if (window.failed()) return false;
        size_t pos = 0;
        if (seeking) {
            pos = firstLineStart(bytes, from, begin, end);
            if (pos == std::string_view::npos) return true;
            seeking = false;
        }
        const size_t first = pos;
        while (from + pos < end && pos < bytes.size()) {
            const size_t lineEnds = lineEnd(bytes, pos);
            if (lineEnds == std::string_view::npos && !window.atEnd()) break;  // it goes on past the window
            const size_t next = lineEnds == std::string_view::npos ? bytes.size() : lineEnds + 1;
            const std::string_view line = bytes.substr(pos, next - pos - (lineEnds != std::string_view::npos));
            if (!line.empty()) {
                if (TrackPtr t = decodeLine(line, carver)) {
                    const uint64_t hash = TrackTable::hashOf(t->path());
                    out.push_back({std::move(t), hash});
                }
            }
            pos = next;
        }
        if (!isValidText(bytes.substr(first, pos - first))) return false;
        if (window.atEnd() && (pos == bytes.size() || from + pos >= end)) return true;
        // A line cut off by the window's end is read again from its start, with twice the room.
        span = std::max(end - (from + pos), 2 * (bytes.size() - pos)) + kSlack;
        from += pos;
    }
    return true;
}

// Moves the lists' tracks, one after another, to `out`.
void takeInOrder(std::vector<std::vector<Decoded>>& lists, std::vector<TrackPtr>& out) {
    std::vector<size_t> starts(lists.size() + 1, 0);
    for (size_t l = 0; l < lists.size(); ++l) starts[l + 1] = starts[l] + lists[l].size();
    out.assign(starts.back(), nullptr);
    dispatch::parallelFor(lists.size(), [&](size_t l) {
        size_t at = starts[l];
        for (Decoded& entry : lists[l]) out[at++] = std::move(entry.track);
    });
}

// Decodes every piece on all cores, then puts the tracks in file order: a later line wins.
// The tracks in file order are the table's own when it was empty and no path came twice:
// their search keys are then laid out from memory in the order it was filled.
bool decodeSource(const Source& source, TrackTable& tracks, size_t pieceBytes, std::vector<TrackPtr>* all) {
    pieceBytes = std::max<size_t>(1, pieceBytes);
    const size_t pieces = source.size / pieceBytes + (source.size % pieceBytes != 0);
    std::vector<std::vector<Decoded>> found(pieces);
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    // One worker per thread, each with its own window, taking the next piece in turn. The
    // tracks of a large cache are carved from blocks: a small one would leave most of a block empty.
    const bool large = source.size >= kBytesPerPiece;
    const size_t workers = std::min<size_t>(pieces, readHelpers() + 1);
    dispatch::forChunks(
        workers, 1,
        [&](size_t, size_t) {
            Window window(source);
            TrackBlock::Carver carver;
            for (size_t p = next++; p < pieces && ok.load(std::memory_order_relaxed); p = next++) {
                const size_t begin = p * pieceBytes;
                if (!decodePiece(window, large ? &carver : nullptr, begin, std::min(source.size, begin + pieceBytes), found[p]))
                    ok = false;
            }
        },
        static_cast<unsigned>(workers == 0 ? 0 : workers - 1), dispatch::WorkerPool::userInitiated());
    if (!ok) return false;
    const bool wasEmpty = tracks.empty();
    const size_t replaced = tracks.putAll(found);
    if (all && wasEmpty && replaced == 0) takeInOrder(found, *all);
    else if (all) *all = tracks.all();
    // Some hundred lists of a large cache, each mapped on its own: unmapping them stalls
    // every core a moment, which the first search need not wait for.
    if (large) dispatch::WorkerPool::background().async([lists = std::make_shared<decltype(found)>(std::move(found))] {});
    return true;
}

}  // namespace

bool isStorablePath(std::string_view path) { return !hasLineBreakOrTab(path) && isValidText(path); }

bool encode(const TrackTable& tracks, const files::PieceWriter& write) {
    // Ranges of the table's slots are measured and written by several threads at once, a
    // group of ranges at a time, and handed on in order: the text never sits whole in memory.
    const size_t buckets = tracks.bucketCount();
    const size_t chunk = std::max<size_t>(1, buckets / std::max<size_t>(1, tracks.size() / kTracksPerChunk));
    const size_t chunks = (buckets + chunk - 1) / chunk;
    std::vector<std::string> texts(std::min(chunks, kChunksPerGroup));
    for (size_t first = 0; first < chunks; first += texts.size()) {
        const size_t count = std::min(texts.size(), chunks - first);
        dispatch::forChunks(
            count, 1,
            [&](size_t begin, size_t end) {
                for (size_t c = begin; c < end; ++c) {
                    const size_t from = (first + c) * chunk, to = std::min(buckets, from + chunk);
                    texts[c].clear();
                    Writer writer{texts[c]};
                    tracks.forEachInBuckets(from, to, [&](const TrackPtr& t) { addLine(writer, *t); });
                }
            },
            kHelpers, dispatch::WorkerPool::utility());
        for (size_t c = 0; c < count; ++c) {
            if (!write(texts[c])) return false;
        }
    }
    return true;
}

namespace {
uint64_t mixed(uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

// The lines of a text, whatever their order: a table visits its slots in an order that depends
// on how it grew, so the same tracks may come out in another order after a restart.
class LineSet {
public:
    // Whole lines, each with its line break.
    void addLines(std::string_view text) {
        while (!text.empty()) {
            const size_t end = text.find('\n');
            const size_t length = end == std::string_view::npos ? text.size() : end + 1;
            add(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    // Text cut anywhere; finish() takes what is left.
    void addPiece(std::string_view piece) {
        pending_.append(piece);
        const size_t last = pending_.rfind('\n');
        if (last == std::string::npos) return;
        addLines(std::string_view(pending_).substr(0, last + 1));
        pending_.erase(0, last + 1);
    }
    void finish() {
        addLines(pending_);
        pending_.clear();
    }
    bool operator==(const LineSet& other) const {
        return lines_ == other.lines_ && bytes_ == other.bytes_ && sum_ == other.sum_ && mixedSum_ == other.mixedSum_;
    }

private:
    void add(std::string_view line) {
        const uint64_t h = std::hash<std::string_view>{}(line);
        ++lines_;
        bytes_ += line.size();
        sum_ += h;
        mixedSum_ += mixed(h);
    }

    std::string pending_;
    uint64_t lines_ = 0, bytes_ = 0, sum_ = 0, mixedSum_ = 0;
};

// The file already holds the lines the table would write, in any order. Neither text ever sits
// whole in memory.
bool holds(const std::string& file, const TrackTable& tracks) {
    const files::ReadFile reader(file);
    if (!reader.isOpen()) return false;
    LineSet table;
    encode(tracks, [&](std::string_view piece) {
        table.addLines(piece);
        return true;
    });
    LineSet stored;
    std::string block(size_t{1} << 22, '\0');
    for (int64_t offset = 0; offset < reader.size();) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), reader.size() - offset));
        if (!reader.readExact(offset, block.data(), count)) return false;
        stored.addPiece(std::string_view(block.data(), count));
        offset += static_cast<int64_t>(count);
    }
    stored.finish();
    return table == stored;
}
}  // namespace

bool save(const TrackTable& tracks, const std::string& file) {
    // An unchanged table (the usual start-up rescan) costs a read, not a write of the whole file.
    if (holds(file, tracks)) return true;
    return files::writeAtomically(file, [&](const files::PieceWriter& write) { return encode(tracks, write); });
}

bool decode(std::string_view text, TrackTable& tracks, size_t pieceBytes, std::vector<TrackPtr>* all) {
    const bool decoded = decodeSource({text, nullptr, text.size()}, tracks, pieceBytes, all);
    if (!decoded && all) *all = tracks.all();
    return decoded;
}

bool load(const std::string& file, TrackTable& tracks, std::vector<TrackPtr>* all) {
    const files::ReadFile reader(file);
    const bool loaded =
        reader.isOpen() && decodeSource({{}, &reader, static_cast<size_t>(reader.size())}, tracks, kBytesPerPiece, all);
    if (!loaded && all) *all = tracks.all();
    return loaded;
}

}  // namespace cratel::IndexCache
