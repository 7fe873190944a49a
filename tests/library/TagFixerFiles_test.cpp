// Repairs of MP3 files written by independent taggers (mutagen, eyeD3, id3v2), read back by
// mutagen and Python's own Windows-1255 codec; the audio stream is checked with ffmpeg.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "main/library/TagFixer.h"
#include "support/TempDir.h"

using namespace cratel;
using cratel::testing::IsolatedHome;

namespace {

// Prints one JSON object for the file. A frame that the tag lacks gets no key, and a file without
// an ID3v2 header leaves v2 empty instead of failing. load_v1=False stops mutagen from filling
// frames out of the ID3v1 tag, which would blur which of the two tags holds a text. The ID3v1
// fields are cut by hand from the last 128 bytes: 30 bytes each, up to the first NUL, without
// trailing spaces.
const char* const kReadBack = R"PY(
import json, sys
from mutagen.id3 import ID3, ID3NoHeaderError
from mutagen.mp3 import MP3
path = sys.argv[1]
out = {"v2": {}, "v1": {}, "length": MP3(path).info.length}
try:
    tag = ID3(path, load_v1=False)
    for fid in ("TIT2", "TPE1", "TALB"):
        frame = tag.get(fid)
        if frame is None:
            continue
        text = str(frame.text[0])
        if frame.encoding == 0:  # Hebrew code page bytes, which mutagen reads as Latin-1
            text = text.encode("latin-1").decode("cp1255")
        out["v2"][fid] = {"text": text, "encoding": int(frame.encoding)}
except ID3NoHeaderError:
    pass
with open(path, "rb") as f:
    data = f.read()
if len(data) >= 128 and data[-128:-125] == b"TAG":
    for name, at in (("Title", 3), ("Artist", 33), ("Album", 63)):
        field = data[-128 + at:-128 + at + 30].split(b"\0")[0].rstrip(b" ")
        out["v1"][name] = field.decode("cp1255")
print(json.dumps(out))
)PY";

std::string slurp(const std::string& path) { return cratel::testing::fileBytes(path); }

// Collects only the standard output and drops the exit status, so callers must recognise a failure
// from the text itself. A command that cannot be started gives an empty string.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0;) out.append(buf.data(), n);
    return out;
}

// Parsing without exceptions turns the empty output of a failed script into a discarded value,
// which the caller has to test for before it looks up keys. The single quotes allow spaces in a
// path but not another single quote.
nlohmann::json readBack(const std::string& script, const std::string& path) {
    const std::string out = run("/usr/bin/python3 '" + script + "' '" + path + "'");
    return nlohmann::json::parse(out, nullptr, false);
}

// ffmpeg's checksum of the audio packets, tags excluded.
std::string audioChecksum(const std::string& path) {
    // With -c copy the packets are hashed as stored, without decoding, so an equal sum means equal
    // audio bytes.
    return run("ffmpeg -nostdin -v error -i '" + path + "' -map 0:a -c copy -f md5 -");
}

using Texts = std::vector<std::pair<std::string, std::string>>;  // frame or field -> text

const std::string kTitle = "שלום עולם";
const std::string kArtist = "אביב גפן feat. Noa";
const std::string kAlbumKept = "שירים 2024";
const std::string kAlbumFixed = "כל השירים 2024";

struct FileCase {
    const char* file;
    std::vector<std::string> fields;  // planned changes, in frame order (eyeD3 writes TALB first)
    int encoding;                     // of the ID3v2 frames, -1 when there are none
    Texts v2;
    Texts v1;
};

}  // namespace

TEST(TagFixerFiles, RepairsTagsWrittenByOtherTaggers) {
    const Texts v23 = {{"TIT2", kTitle}, {"TPE1", kArtist}, {"TALB", kAlbumKept}};
    const Texts v24 = {{"TIT2", kTitle}, {"TPE1", kArtist}, {"TALB", kAlbumFixed}};
    const Texts v1 = {{"Title", kTitle}, {"Artist", kArtist}, {"Album", kAlbumKept}};
    // The encodings are ID3v2's own numbers: 0 for a single-byte code page, 1 for UTF-16 with a
    // byte order mark, 2 for UTF-16BE, 3 for UTF-8. both.mp3 lists Title and Artist twice because
    // the ID3v2 changes come first and the ID3v1 changes follow.
    const FileCase cases[] = {
        {"v23-utf16.mp3", {"Title", "Artist"}, 1, v23, {}},
        {"v23-cp1255.mp3", {"Title", "Artist"}, 0, v23, {}},
        {"v24-utf8.mp3", {"Album", "Title", "Artist"}, 3, v24, {}},
        {"v24-utf16be.mp3", {"Album", "Title", "Artist"}, 2, v24, {}},
        {"v1-cp1255.mp3", {"Title", "Artist"}, -1, {}, v1},
        {"both.mp3", {"Title", "Artist", "Title", "Artist"}, 1, v23, v1},
    };
    IsolatedHome home;
    const std::string script = home.dir().write("readback.py", kReadBack);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string original = slurp(std::string(CRATEL_FIXTURES_DIR) + "/tagfix/" + c.file);
        ASSERT_FALSE(original.empty()) << "missing fixture (made by make-tagfix.sh)";
        // The repair works on a copy, so the fixture keeps its bytes for the next run.
        const std::string path = home.dir().write(c.file, original);
        const std::string checksum = audioChecksum(path);
        // Without this check two failed ffmpeg runs would both give an empty string and pass the
        // comparison below as equal.
        ASSERT_NE(checksum.find("MD5="), std::string::npos) << checksum;
        const nlohmann::json before = readBack(script, path);
        ASSERT_FALSE(before.is_discarded());

        const auto changes = TagFixer::plan(path);
        std::vector<std::string> fields;
        for (const auto& change : changes) fields.push_back(change.field);
        EXPECT_EQ(fields, c.fields);
        ASSERT_TRUE(TagFixer::apply(path, changes));

        const nlohmann::json after = readBack(script, path);
        ASSERT_FALSE(after.is_discarded());
        for (const auto& [frame, text] : c.v2) {
            EXPECT_EQ(after["v2"][frame]["text"], text) << frame;
            EXPECT_EQ(after["v2"][frame]["encoding"], c.encoding) << frame;
        }
        for (const auto& [field, text] : c.v1) EXPECT_EQ(after["v1"][field], text) << field;
        EXPECT_EQ(after["length"], before["length"]);
        EXPECT_EQ(audioChecksum(path), checksum);

        // Nothing outside the patched bytes moved or changed.
        std::string repaired = slurp(path);
        ASSERT_EQ(repaired.size(), original.size());
        for (const auto& change : changes) {
            // Putting each original back at its offset must restore the whole file. This relies on
            // a patch being as long as the bytes it replaces, or later offsets would shift.
            repaired.replace(static_cast<size_t>(change.offset), change.original.size(), change.original);
        }
        EXPECT_TRUE(repaired == original);

        // Repaired text no longer looks reversed: a second plan finds nothing.
        EXPECT_TRUE(TagFixer::plan(path).empty());
    }
}

TEST(TagFixerFiles, UntaggedAudioHasNothingToRepair) {
    EXPECT_TRUE(TagFixer::plan(std::string(CRATEL_FIXTURES_DIR) + "/tagfix/plain.mp3").empty());
}
