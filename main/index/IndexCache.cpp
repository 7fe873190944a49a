#include "main/index/IndexCache.h"

#include <charconv>
#include <limits>
#include <optional>

#include "main/index/FolderWalk.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Codecs.h"

namespace cratel::IndexCache {

namespace {

bool hasLineBreakOrTab(std::string_view s) { return s.find_first_of("\t\n\r") != std::string_view::npos; }

template <typename T>
void appendNumber(std::string& out, T value) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

// Tag texts never hold control characters; should one slip through, it must not split the line.
void appendField(std::string& out, std::string_view text) {
    if (!text::isValidUtf8(text)) {
        const std::string repaired = text::lossyUtf8(text);
        appendField(out, repaired);
        return;
    }
    if (!hasLineBreakOrTab(text)) {
        out.append(text);
        return;
    }
    for (char c : text) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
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

void decodeLine(std::string_view line, TrackTable& tracks) {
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
    if (count < 2) return;
    const auto size = parseInteger(fields[0]);
    if (!size) return;
    const std::string_view path = count == 2 ? fields[1] : fields[2];
    const int64_t mtime = count == 2 ? 0 : parseInteger(fields[1]).value_or(0);
    const auto format = FolderWalk::pathFormat(path);
    if (!format) return;
    if (count >= 7) {
        tracks.put(Track::make(std::string(path), *format, *size, mtime, fields[3], parseU16(fields[4]),
                               parseU16(fields[5]), std::string(fields[6])));
    } else {
        tracks.put(Track::make(std::string(path), *format, *size, mtime));
    }
}

}  // namespace

bool isStorablePath(std::string_view path) { return !hasLineBreakOrTab(path) && text::isValidUtf8(path); }

std::string encode(const TrackTable& tracks) {
    std::string out;
    out.reserve(tracks.size() * 120);
    tracks.forEach([&](const TrackPtr& t) {
        if (!isStorablePath(t->path())) return;
        appendNumber(out, t->size());
        out += '\t';
        appendNumber(out, t->mtime());
        out += '\t';
        out += t->path();
        if (t->tagged()) {
            out += '\t';
            appendField(out, t->tagKey());
            out += '\t';
            appendNumber(out, t->quality());
            out += '\t';
            appendNumber(out, t->bpm());
            out += '\t';
            appendField(out, t->musicKey());
        }
        out += '\n';
    });
    return out;
}

bool save(const TrackTable& tracks, const std::string& file) { return files::writeAtomically(file, encode(tracks)); }

bool decode(std::string_view text, TrackTable& tracks) {
    if (!text::isValidUtf8(text)) return false;
    size_t start = 0;
    while (start < text.size()) {
        // A carriage return and line feed form one character and do not end a line.
        size_t end = text.find('\n', start);
        while (end != std::string_view::npos && end > start && text[end - 1] == '\r') end = text.find('\n', end + 1);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty()) decodeLine(line, tracks);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

bool load(const std::string& file, TrackTable& tracks) {
    std::string bytes;
    if (!files::readWhole(file, bytes, size_t{4} << 30)) return false;
    return decode(bytes, tracks);
}

}  // namespace cratel::IndexCache
