// The entry point: which files are read at all, how much of them, and the final text.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "main/index/TagReaderFile.h"
#include "main/index/TagReaderText.h"
#include "tests/index/TagReaderTest.h"

namespace cratel {
namespace {

using namespace testing::tagbytes;
using testing::CountingFileApi;
using testing::readBytes;
using testing::TempDir;

TagReader::Result readCounted(const std::string& path, CountingFileApi& api) {
    files::ScopedFileApi scoped(api);
    return TagReader::read(path);
}

TEST(TagReaderEntry, NothingToReadGivesTheEmptyResultAtOnce) {
    TempDir dir;
    const std::string tagged = id3(3, frame(3, "TIT2", latin1("T"))) + mpegFrames(3);
    ASSERT_EQ(::mkfifo(dir.file("fifo.mp3").c_str(), 0600), 0);
    ::mkdir(dir.file("folder.mp3").c_str(), 0700);
    const std::string cases[] = {dir.file("fifo.mp3"), dir.file("folder.mp3"), dir.file("missing.mp3"),
                                 dir.write("short.mp3", tagged.substr(0, 11)), dir.write("empty.mp3", "")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        CountingFileApi api;
        const auto r = readCounted(path, api);  // a FIFO must not block here
        EXPECT_EQ(r.tags, "");
        EXPECT_EQ(r.quality, 0);
        EXPECT_EQ(r.bpm, 0);
        EXPECT_EQ(r.key, "");
        EXPECT_EQ(api.closes, path.find("missing") == std::string::npos ? api.opens : 0);
        EXPECT_EQ(api.reads.empty(), path.find("short") == std::string::npos);
    }
    // A file whose contents are not stored locally is never read.
    CountingFileApi api;
    api.dataless = true;
    EXPECT_EQ(readCounted(dir.write("cloud.mp3", tagged), api).tags, "");
    EXPECT_TRUE(api.reads.empty());
    EXPECT_EQ(api.opens, api.closes);
}

TEST(TagReaderEntry, SocketNamedLikeAudioIsNotRead) {
    TempDir dir;
    const std::string path = dir.file("s.mp3");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::copy(path.begin(), path.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(TagReader::read(path).tags, "");
    ::close(fd);
}

// The reads of a file with a large tag, block, chunk or box, or with a long scan, stay within
// their bounds; small reads come in windows of a few KiB.
TEST(TagReaderEntry, ReadsAreBounded) {
    constexpr size_t window = TagReader::File::windowSize;
    struct Case { const char* name; std::string bytes; size_t largest, total; };
    const std::string picture = frame(3, "APIC", std::string(3 << 20, '\x42'));
    const std::string noAudio(0x20000, '\0');
    const Case cases[] = {
        // the tag body is cut at 512 KiB; the scan after the tag reads 64 KiB
        {"a.mp3", id3(3, frame(3, "TIT2", latin1("T")) + picture) + noAudio, 0x80000, 0x80000 + 0x10000 + 2 * window},
        {"b.mp3", noAudio + noAudio, 0x10000, 0x10000 + window + 128},
        // a 3 MiB picture block, a 576 KiB LIST chunk and a 5 MiB movie box are skipped, not read
        {"c.flac", "fLaC" + flacBlock(0, streamInfo(16)) + flacBlock(6, std::string(3 << 20, '\0')) +
                       flacBlock(4, vorbisComments({"TITLE=x"}), true), window, 2 * window},
        {"d.ogg", oggPage(std::string(60000, '\0')) + oggPage(std::string(60000, '\0'), 1, 1), 0x10000, 0x10000 + window + 128},
        {"e.wav", wave(riffChunk("LIST", "INFO" + std::string(0x90000, '\0')) + fmtChunk(16)), window, 2 * window},
        {"f.m4a", ftyp() + box("moov", mvhd(1000, 2000) + box("free", std::string(0x500000, '\0'))) + box("mdat", noAudio),
         window, 4 * window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CountingFileApi api;
        readCounted(dir.write(c.name, c.bytes), api);
        EXPECT_LE(api.largestRead(), c.largest);
        EXPECT_LE(api.totalRead(), c.total);
        EXPECT_EQ(api.opens, 1);
        EXPECT_EQ(api.closes, 1);
    }
}

// Many large boxes, blocks or chunks before the tags: each header read costs about its own
// bytes, not a whole window. Beyond the first window of the file, the reads stay within twice
// the header bytes the walk needs plus the blocks that hold the tags.
TEST(TagReaderEntry, SpreadOutLayoutsCostTheirHeadersNotAWindowEach) {
    constexpr size_t window = TagReader::File::windowSize;
    const std::string filler(20 << 10, '\0');
    const std::string audio(64 << 10, '\0');  // so that no window is cut short by the end of the file
    std::string freeBoxes, padding, junk, aiffJunk;
    for (int i = 0; i < 510; ++i) freeBoxes += box("free", filler);
    for (int i = 0; i < 62; ++i) {
        padding += flacBlock(1, filler);
        junk += riffChunk("JUNK", filler);
        aiffJunk += aiffChunk("JUNK", filler);
    }
    const std::string comments = vorbisComments({"TITLE=Far Title"});
    const std::string movie = ilstMoov(box("\xA9nam", dataBox("Far Title")), mvhd(1000, 2000));
    const std::string info = "INFO" + riffChunk("INAM", "Far Title");
    const std::string tag = id3(3, frame(3, "TIT2", latin1("Far Title")));
    struct Case { const char* name; std::string bytes; size_t headers, blocks; };
    const Case cases[] = {
        // 512 top-level box headers; the movie box is the block (read whole for the lossless check)
        {"spread.m4a", ftyp() + freeBoxes + movie + box("mdat", audio), 513 * 16, movie.size()},
        // 64 block headers; the stream info and the comments are the blocks
        {"spread.flac", "fLaC" + flacBlock(0, streamInfo(16)) + padding + flacBlock(4, comments) + flacBlock(1, audio, true),
         65 * 4, 18 + comments.size()},
        {"spread.wav", wave(junk + fmtChunk(16) + riffChunk("LIST", info) + riffChunk("data", audio)), 65 * 8,
         16 + info.size()},
        {"spread.aiff", aiff(aiffJunk + commChunk(16) + aiffChunk("ID3 ", tag) + aiffChunk("SSND", audio)), 65 * 8,
         8 + tag.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CountingFileApi api;
        EXPECT_EQ(readCounted(dir.write(c.name, c.bytes), api).tags, "Far Title");
        EXPECT_LE(api.totalRead(), window + 2 * c.headers + c.blocks);
    }
}

// A tag body of exactly one window that ends the file: the read near the end of a file and the
// read of a whole window each take the other's path.
TEST(TagReaderEntry, AWindowSizedReadAtTheEndOfTheFile) {
    const std::string title = frame(3, "TIT2", latin1("End"));
    const size_t body = TagReader::File::windowSize;
    EXPECT_EQ(readBytes(id3(3, title, 0, body - title.size())).tags, "End");
}

TEST(TagReaderEntry, ConcurrentReadsAgree) {
    TempDir dir;
    const std::string path = dir.write("a.mp3", id3(4, frame(4, "TIT2", utf8("שיר")) + frame(4, "TKEY", utf8("A minor"))) +
                                                     mpegFrames(5));
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto r = TagReader::read(path);
                if (r.tags == "שיר" && r.key == "Am" && r.quality == 128) ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good, 800);
}

TEST(TagReaderText, CleanJoinsDistinctTrimmedValues) {
    struct Case { TagReader::Texts in; std::string out; };
    const Case cases[] = {
        {{"Intro", "intro ", "INTRO"}, "Intro"},
        {{"  a\tb  ", "", " ", "c\xE2\x80\x8F" "d", std::string("e\0f", 3)}, "a b c d e f"},  // RLM, NUL, tab
        {{"\xEF\xBB\xBF" "Bom", "\xC2\xA0nbsp\xE2\x80\x83"}, "Bom nbsp"},                       // BOM, Zs trimmed
        {{"Straße", "STRASSE", "straße"}, "Straße STRASSE"},                                   // lower case, not folding
        {{"Ä", "ä"}, "Ä"},
        {{"bad \xFF utf"}, "bad \xEF\xBF\xBD utf"},
    };
    for (const Case& c : cases) EXPECT_EQ(TagReader::clean(c.in), c.out);
}

TEST(TagReaderText, CleanCutsAt400UserPerceivedCharacters) {
    EXPECT_EQ(TagReader::clean({std::string(500, 'x')}), std::string(400, 'x'));
    // "é" as e + combining accent is one character of three bytes.
    std::string accented;
    for (int i = 0; i < 500; ++i) accented += "e\xCC\x81";
    EXPECT_EQ(TagReader::clean({accented}), accented.substr(0, 400 * 3));
    EXPECT_EQ(readBytes(id3(4, frame(4, "TIT2", utf8(std::string(300, 'a'))) + frame(4, "TPE1", utf8(std::string(300, 'b')))))
                  .tags,
              std::string(300, 'a') + " " + std::string(99, 'b'));
}

TEST(TagReaderValues, QualityAndTempoTexts) {
    EXPECT_EQ(TagReader::qualityText(0), "");
    EXPECT_EQ(TagReader::qualityText(0xFFFF), "ALAC");
    EXPECT_EQ(TagReader::qualityText(0x8010), "16-bit");
    EXPECT_EQ(TagReader::qualityText(0x8018), "24-bit");
    EXPECT_EQ(TagReader::qualityText(320), "320");
    EXPECT_EQ(TagReader::bpmText(0), "");
    EXPECT_EQ(TagReader::bpmText(1000), "100");
    EXPECT_EQ(TagReader::bpmText(1280), "128");
    EXPECT_EQ(TagReader::bpmText(995), "99.5");
    EXPECT_EQ(TagReader::bpmText(1285), "128.5");
}

TEST(TagReaderValues, TempoFromText) {
    struct Case { const char* text; uint16_t tenths; };
    const Case cases[] = {{"128 BPM", 1280}, {"128,5", 1285}, {"127.96", 1280}, {"19.9", 0},   {"999", 0},
                          {"-120", 0},       {"120.", 1200},  {".5", 0},        {"1.2.3", 0},  {".", 0},
                          {"", 0},           {" \t98", 980},  {"20", 200},      {"998.99", 9990}, {"abc", 0},
                          {"\xC2\xA0" "100", 1000}, {"99999999999999999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(TagReader::bpmValue(c.text), c.tenths) << c.text;
}

TEST(TagReaderValues, KeyFromText) {
    struct Case { const char* text; const char* key; };
    const Case cases[] = {{"A minor", "Am"}, {"C# Major", "C#"}, {"Eb min", "Ebm"}, {"8A", "8A"},  {"10B", "10B"},
                          {"F#m", "F#m"},    {"minor", "m"},     {"Amaj7", ""},     {"", ""},      {" \n Gm \r\n", "Gm"},
                          {"A\xE2\x80\x8E" "m", "Am"},             {"twelve chars", ""}, {"C MAJ", "C"}, {"E b", "Eb"},
                          {"8A\xE2\x80\x8D", "8"}};  // a joiner takes the character it joins with it
    for (const Case& c : cases) EXPECT_EQ(TagReader::keyValue(c.text), c.key) << c.text;
}

}  // namespace
}  // namespace cratel
