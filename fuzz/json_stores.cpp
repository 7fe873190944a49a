// libFuzzer target: the program's JSON stores reading a damaged or hostile file, then saving.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "main/core/HotKeyCombo.h"
#include "main/library/TempoFix.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/defaults/Defaults.h"

using namespace cratel;

namespace {
const std::string& folder() {
    // Made once per process and shared by later inputs. mkdtemp writes the chosen name over the
    // X's, so the template has to be a writable array.
    static const std::string dir = [] {
        char templ[] = "/tmp/cratel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(templ);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

// Puts the raw input where a store will look for it. The temporary stream closes within its
// statement, so the store opens a complete file.
std::string place(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = folder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}
}  // namespace

// Feeds the same bytes to each store in turn, reads from it, then changes it, so that changes are
// also made on top of whatever a damaged file left behind. Each store has its own block and is
// destroyed before the folder is emptied below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)HotKeyCombo::fromJson(text);
    {
        Learning learning(place("learning.json", data, size));
        (void)learning.learnedCount();
        (void)learning.boosts(1);
        learning.record({"/music/a.mp3"});
    }
    {
        Pins pins(place("pins.json", data, size));
        (void)pins.contains("/music/a.mp3");
        pins.pin({"/music/b.mp3"});
    }
    {
        const std::string path = place("tempo-fixes.json", data, size);
        TempoFix fixes([path] { return path; });
        (void)fixes.isFixed("/music/a.mp3", 1280);
        (void)fixes.apply(1280, "/music/a.mp3");
    }
    {
        Defaults defaults(place("defaults.json", data, size));
        (void)defaults.stringList("folders");
        (void)defaults.data("hotKey");
        defaults.set("maxResults", 20);
    }
    // Every damaged input is kept aside under a name of its own: do not let them pile up.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) std::filesystem::remove_all(entry.path());
    return 0;
}
