// Real files made by the Debian tools (tests/fixtures/make-audio.sh), checked against what
// mutagen reads from the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>

#include "tests/index/TagReaderTest.h"

namespace cratel {
namespace {

using testing::CountingFileApi;

const std::string kAudio = std::string(CRATEL_FIXTURES_DIR) + "/audio/";

nlohmann::json expected() {
    std::ifstream in(kAudio + "expected.json");
    if (!in) return nlohmann::json::array();
    return nlohmann::json::parse(in);
}

TEST(TagReaderFixtures, EveryRealFileReadsAsMutagenDoes) {
    const auto files = expected();
    ASSERT_FALSE(files.empty()) << "fixtures missing: run the fixtures_audio test first";
    for (const auto& file : files) {
        const std::string name = file["file"];
        SCOPED_TRACE(name);
        const TagReader::Result r = TagReader::read(kAudio + name);
        EXPECT_EQ(r.tags, file["tags"].get<std::string>());
        EXPECT_EQ(r.bpm, file["bpm"].get<int>());
        EXPECT_EQ(r.key, file["key"].get<std::string>());
        EXPECT_EQ(r.quality, file["quality"].get<int>());
        // mutagen's own average differs a little (it skips the header frame, or takes the
        // rate the encoder stated), but the two must agree closely.
        if (file.contains("referenceKbps")) {
            const double reference = file["referenceKbps"].get<double>();
            EXPECT_LE(std::abs(r.quality - reference), std::max(2.0, reference * 0.05));
        }
    }
}

// The container and tag versions the reader must meet in the wild are all in the corpus.
TEST(TagReaderFixtures, CorpusCoversEveryContainerAndTagKind) {
    std::set<std::string> names;
    for (const auto& file : expected()) names.insert(file["file"].get<std::string>());
    for (const char* wanted : {"mp3-v22.mp3", "mp3-v23-cbr320.mp3", "mp3-v24-utf8-vbr.mp3", "mp3-v23-utf16-vbr.mp3",
                               "mp3-id3v1-cp1255.mp3", "mp3-id3v11.mp3", "mp3-vbri.mp3", "mp3-mpeg2-vbr.mp3",
                               "flac-16.flac", "flac-24-picture.flac", "ogg-vorbis.ogg", "opus.opus",
                               "ogg-vorbis-pages.ogg", "wav-info-16.wav", "wav-id3-24.wav", "aiff-16.aiff",
                               "aifc-24.aifc", "m4a-aac.m4a", "m4a-alac.m4a"}) {
        EXPECT_TRUE(names.count(wanted)) << wanted;
    }
}

// No read of any real file goes past the bounds: 512 KiB per tag or block, 64 KiB for the
// Ogg and MPEG scans, 4 MiB of an MP4 movie box; a file costs at most five reads; and every
// opened file is closed.
TEST(TagReaderFixtures, ReadsOfRealFilesStayWithinTheirBounds) {
    for (const auto& file : expected()) {
        const std::string name = file["file"];
        SCOPED_TRACE(name);
        CountingFileApi api;
        {
            files::ScopedFileApi scoped(api);
            TagReader::read(kAudio + name);
        }
        const bool mp4 = name.rfind("m4a", 0) == 0;
        EXPECT_LE(api.largestRead(), mp4 ? 0x400000u : 0x80000u);
        EXPECT_LE(api.reads.size(), 5u);
        EXPECT_EQ(api.opens, 1);
        EXPECT_EQ(api.closes, 1);
        EXPECT_EQ(api.lastFlags & (O_NONBLOCK | O_CLOEXEC | O_NOCTTY), O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (name.rfind("ogg", 0) == 0 || name.rfind("opus", 0) == 0) {
            for (const auto& read : api.reads) EXPECT_LE(read.count, 0x10000u);
        }
    }
}

TEST(TagReaderFixtures, LargeEmbeddedPicturesAreNeverRead) {
    for (const char* name : {"flac-24-picture.flac", "mp3-bigtag.mp3"}) {
        SCOPED_TRACE(name);
        CountingFileApi api;
        {
            files::ScopedFileApi scoped(api);
            TagReader::read(kAudio + name);
        }
        std::ifstream in(kAudio + name, std::ios::binary | std::ios::ate);
        const auto size = static_cast<size_t>(in.tellg());
        EXPECT_LT(api.totalRead(), std::min<size_t>(size, 0x80000 + 0x10000 + 1024));
    }
}

}  // namespace
}  // namespace cratel
