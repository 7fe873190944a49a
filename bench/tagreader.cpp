// Tag-reading rate on a warm cache: our reader against TagLib (FileRef with fast audio
// properties), over the real fixture corpus copied to about 5,000 files. Then the bytes read
// from files whose tags lie behind many large boxes, blocks or chunks, against the bytes of
// the headers a walk to the tags has to read.
//
//   bench_tagreader [AUDIO_FOLDER [FILE_COUNT]]
//
// AUDIO_FOLDER defaults to a fresh run of tests/fixtures/make-audio.sh; FILE_COUNT to 5000.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "main/index/TagReader.h"
#include "platform/files/FileApi.h"

#ifdef CRATEL_HAVE_TAGLIB
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#endif

namespace fs = std::filesystem;

namespace {

// rate() keeps the fastest of these rounds, so one slowed by other work on the machine doesn't set
// the figure.
constexpr int kRounds = 5;

// Passes each read on to the base class and tallies it, so installing one through ScopedFileApi
// shows what the reader costs in I/O. A call that fails or meets the end of the file still counts
// in calls but adds nothing to bytes.
class CountingApi : public cratel::files::FileApi {
public:
    size_t bytes = 0, calls = 0;
    ssize_t pread(int fd, void* buf, size_t count, off_t offset) override {
        ++calls;
        const ssize_t n = FileApi::pread(fd, buf, count, offset);
        if (n > 0) bytes += size_t(n);
        return n;
    }
};

// ---- Spread-out layouts ----

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string box(const std::string& type, const std::string& body) { return be32(uint32_t(8 + body.size())) + type + body; }
// One type byte, then a 24-bit big-endian length: substr(1) drops the top byte of be32(), so a
// body must stay under 16 MiB. The 1 MiB of audio gives 10 00 00.
std::string flacBlock(int type, const std::string& body) { return char(type) + be32(uint32_t(body.size())).substr(1) + body; }
std::string riffChunk(const std::string& id, const std::string& body) { return id + le32(uint32_t(body.size())) + body; }

struct Layout {
    const char* name;
    std::string bytes;
    size_t headerBytes;  // the headers a walk to the tags reads
};

// 510 "free" boxes, 62 padding blocks or 62 JUNK chunks of 20 KiB before the tags.
std::vector<Layout> spreadOutLayouts() {
    const std::string filler(20 << 10, '\0'), audio(1 << 20, '\0');
    std::string boxes, blocks, chunks;
    for (int i = 0; i < 510; ++i) boxes += box("free", filler);
    for (int i = 0; i < 62; ++i) blocks += flacBlock(1, filler), chunks += riffChunk("JUNK", filler);
    const std::string item = box("\xA9nam", box("data", be32(1) + be32(0) + "Title"));
    const std::string moov = box("moov", box("udta", box("meta", be32(0) + box("ilst", item))));
    // Vorbis comment layout: vendor length and text, number of comments, then length and text of
    // the one comment; TITLE=Title is 11 bytes. These lengths are little-endian, unlike the one in
    // the FLAC block header.
    const std::string comments = le32(4) + "test" + le32(1) + le32(11) + "TITLE=Title";
    std::string streamInfo(18, '\0');
    // Bits per sample minus one takes five bits, the lower four at the top of byte 13, so 15 there
    // means 16-bit audio.
    streamInfo[13] = char(15 << 4);
    // The space after the title makes it 6 bytes: riffChunk() writes no pad byte, which RIFF wants
    // after an odd-sized body. The title is found later only if the reader drops that space.
    const std::string riff = "WAVE" + chunks + riffChunk("LIST", "INFO" + riffChunk("INAM", "Title ")) +
                             riffChunk("data", audio);
    // The last figure of an entry is headers times header size. 513 boxes are ftyp, 510 free, moov
    // and mdat, taken at 16 bytes although box() writes 8; 65 blocks are stream info, 62 padding,
    // the comments and a closing one, whose 0x81 is padding with the last-block bit set; 64 chunks
    // are 62 JUNK, LIST and data.
    return {
        {"mp4, 510 free boxes", box("ftyp", "M4A " + be32(0)) + boxes + moov + box("mdat", audio), 513 * 16},
        {"flac, 62 padding blocks",
         "fLaC" + flacBlock(0, streamInfo) + blocks + flacBlock(4, comments) + flacBlock(0x81, audio), 65 * 4},
        {"wave, 62 JUNK chunks", "RIFF" + le32(uint32_t(riff.size())) + riff, 64 * 8},
    };
}

void printSpreadOut(const fs::path& folder) {
    std::printf("spread-out layouts (tags behind 20 KiB bodies):\n");
    fs::create_directories(folder);
    for (const Layout& layout : spreadOutLayouts()) {
        const fs::path path = folder / "spread";
        // The stream is a temporary, flushed and closed at the end of this statement, so the
        // reader below sees the whole file. Each layout overwrites the one before.
        std::ofstream(path, std::ios::binary) << layout.bytes;
        CountingApi counting;
        size_t found = 0;
        {
            cratel::files::ScopedFileApi scoped(counting);
            found = cratel::TagReader::read(path.string()).tags == "Title";
        }
        std::printf("  %-26s %8zu bytes in %4zu reads (header bytes %zu)%s\n", layout.name, counting.bytes,
                    counting.calls, layout.headerBytes, found ? "" : "  TAGS NOT FOUND");
    }
}

std::vector<std::string> copyCorpus(const fs::path& source, const fs::path& target, size_t count) {
    std::vector<fs::path> originals;
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name[0] != '.' && entry.path().extension() != ".json") originals.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives a file the same copy numbers on repeated runs.
    std::sort(originals.begin(), originals.end());
    std::vector<std::string> paths;
    for (size_t i = 0; i < count && !originals.empty(); ++i) {
        // Starts over when the originals run out: of 12, copy 12 is original 0 again, and the
        // number in its name keeps it apart from copy 0. Dividing by 500 spreads 5,000 copies over
        // folders 0 to 9.
        const fs::path& from = originals[i % originals.size()];
        const fs::path folder = target / std::to_string(i / 500);
        fs::create_directories(folder);
        const fs::path to = folder / (std::to_string(i) + "-" + from.filename().string());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        paths.push_back(to.string());
    }
    return paths;
}

void warm(const std::vector<std::string>& paths) {
    std::vector<char> buffer(1 << 20);
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        // The short read at the end of a file stops the loop, but its bytes have been read by
        // then, so the tail is cached too.
        while (in.read(buffer.data(), std::streamsize(buffer.size()))) {
        }
    }
}

// Files per second of the best of several rounds.
double rate(const std::vector<std::string>& paths, const std::function<size_t(const std::string&)>& readOne, size_t& found) {
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Starting from zero each round leaves the caller the count of one pass, not the sum of
        // five.
        found = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& p : paths) found += readOne(p);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, double(paths.size()) / seconds);
    }
    return best;
}

size_t ours(const std::string& path) {
    const cratel::TagReader::Result r = cratel::TagReader::read(path);
    return r.tags.empty() && r.quality == 0 ? 0 : 1;
}

#ifdef CRATEL_HAVE_TAGLIB
size_t taglib(const std::string& path) {
    const TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (file.isNull()) return 0;
    size_t any = 0;
    if (const TagLib::Tag* tag = file.tag()) {
        any += !tag->title().isEmpty() || !tag->artist().isEmpty() || !tag->album().isEmpty() || !tag->genre().isEmpty();
    }
    if (const TagLib::AudioProperties* audio = file.audioProperties()) any += audio->bitrate() > 0;
    // A file with both text and a bit rate has any at 2 but must count once.
    return any ? 1 : 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const fs::path scratch = fs::temp_directory_path() / ("cratel-bench-tagreader-" + std::to_string(::getpid()));
    // Without an argument the source lies inside scratch and is deleted with it at the end; a
    // folder named by the caller is just copied from.
    fs::path source = argc > 1 ? fs::path(argv[1]) : scratch / "source";
    const size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 5000;
    if (argc <= 1) {
        const std::string make = "bash '" CRATEL_SOURCE_DIR "/tests/fixtures/make-audio.sh' '" + source.string() + "'";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "making the audio corpus failed\n");
            return 1;
        }
    }
    const std::vector<std::string> paths = copyCorpus(source, scratch / "corpus", count);
    if (paths.empty()) {
        std::fprintf(stderr, "no audio files in %s\n", source.c_str());
        return 1;
    }
    warm(paths);

    // Counted in a pass of its own: the counter is uninstalled again before the timed rounds, so
    // it adds nothing to their times.
    CountingApi counting;
    {
        cratel::files::ScopedFileApi scoped(counting);
        for (const auto& p : paths) cratel::TagReader::read(p);
    }
    size_t oursFound = 0;
    const double oursRate = rate(paths, ours, oursFound);
    std::printf("files: %zu (copies of the fixture corpus, warm cache, one thread, best of %d rounds)\n", paths.size(), kRounds);
    std::printf("ours:   %10.0f files/s  (%zu with tags or quality; %.0f bytes and %.1f reads per file)\n", oursRate,
                oursFound, double(counting.bytes) / double(paths.size()), double(counting.calls) / double(paths.size()));
#ifdef CRATEL_HAVE_TAGLIB
    size_t taglibFound = 0;
    const double taglibRate = rate(paths, taglib, taglibFound);
    std::printf("TagLib: %10.0f files/s  (%zu with tags or bit rate)\n", taglibRate, taglibFound);
    std::printf("ratio ours/TagLib: %.2f\n", oursRate / taglibRate);
#else
    std::printf("TagLib: not built (install libtag1-dev and reconfigure)\n");
#endif
    printSpreadOut(scratch / "spread");
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
