#include "main/index/IndexCache.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "main/index/FolderWalk.h"
#include "platform/dispatch/ParallelFor.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ReadWhole.h"
#include "platform/text/Codecs.h"

namespace cratel::IndexCache {

namespace {

// Large tables are written and read by a few threads at once; the file is the same.
constexpr unsigned kHelpers = 3;
constexpr size_t kTracksPerChunk = 4096;
constexpr size_t kChunksPerGroup = 8;
constexpr size_t kBytesPerPiece = 2 << 20;

// Reading the cache is what a restart waits for before the first search: every core helps.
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

TrackPtr decodeLine(std::string_view line) {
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
    if (count < 7) return Track::make(std::string(path), *format, *size, mtime);
    return Track::make(std::string(path), *format, *size, mtime, fields[3], parseU16(fields[4]), parseU16(fields[5]),
                       std::string(fields[6]));
}

// The end of the line that starts at `from`: a line feed, unless a carriage return
// comes right before it (the two form one character); npos when the text ends first.
size_t lineEnd(std::string_view text, size_t from) {
    size_t end = text.find('\n', from);
    while (end != std::string_view::npos && end > from && text[end - 1] == '\r') end = text.find('\n', end + 1);
    return end;
}

// Splits the text into pieces of whole lines.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.size();
        if (text.size() - start > kBytesPerPiece) {
            const size_t cut = lineEnd(text, start + kBytesPerPiece);
            if (cut != std::string_view::npos) end = cut + 1;
        }
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

struct Decoded {
    TrackPtr track;
    uint64_t hash;  // of its path, for the table
};

// Reads one piece: false when it is not valid UTF-8.
bool decodePiece(std::string_view piece, std::vector<Decoded>& out) {
    if (!isValidText(piece)) return false;
    size_t start = 0;
    while (start < piece.size()) {
        const size_t end = lineEnd(piece, start);
        const std::string_view line = piece.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty()) {
            if (TrackPtr t = decodeLine(line)) {
                const uint64_t hash = TrackTable::hashOf(t->path());
                out.push_back({std::move(t), hash});
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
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

bool save(const TrackTable& tracks, const std::string& file) {
    return files::writeAtomically(file, [&](const files::PieceWriter& write) { return encode(tracks, write); });
}

bool decode(std::string_view text, TrackTable& tracks) {
    const std::vector<std::string_view> parts = pieces(text);
    std::vector<std::vector<Decoded>> found(parts.size());
    std::vector<char> valid(parts.size(), 1);
    dispatch::forChunks(
        parts.size(), 1,
        [&](size_t begin, size_t end) {
            for (size_t p = begin; p < end; ++p) valid[p] = decodePiece(parts[p], found[p]);
        },
        readHelpers(), dispatch::WorkerPool::utility());
    for (char ok : valid) {
        if (!ok) return false;
    }
    size_t count = 0;
    for (const auto& f : found) count += f.size();
    tracks.reserve(tracks.size() + count);
    for (auto& f : found) {
        for (auto& [track, hash] : f) tracks.put(std::move(track), hash);  // in file order: a later line wins
    }
    return true;
}

bool load(const std::string& file, TrackTable& tracks) {
    LargeBuffer bytes;
    size_t length = 0;
    const files::ReadStatus status = files::readWhole(
        file,
        [&](size_t size) -> char* {
            bytes = LargeBuffer(size);
            return bytes.ok() ? bytes.data() : nullptr;
        },
        length);
    if (status != files::ReadStatus::read) return false;
    bytes.shrink(length);  // a file that shrank while being read is read as far as it went
    return decode(bytes.view(), tracks);
}

}  // namespace cratel::IndexCache
