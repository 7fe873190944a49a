/*
 * Turns one search result into the finished texts, flags and offsets of its row, so that drawing
 * needs no further lookups in the stores. make() fills the cell in dependent steps: the title
 * before its marks, the quality before the badge's rise, and tempoAndKey() before setTempo(),
 * which decides which of the two labels each value gets. The pointers in RowSources are used
 * without a null check, so all of them must be set, and so must the tempo callback when tempo or
 * key is shown.
 */
#include "main/panel/TrackCellContent.h"

#include <array>

#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/TagReader.h"
#include "main/library/HebrewFlip.h"
#include "main/library/TagFixer.h"
#include "main/library/TempoFix.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/text/Codecs.h"
#include "platform/text/VisibleText.h"

namespace cratel {

namespace {

std::string upper(std::string s) {
    // Only ASCII letters change, so the bytes of longer UTF-8 characters stay intact.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

struct TempoAndKey {
    uint16_t base = 0;  // tenths; what a correction applies to
    bool fixed = false;
    std::string tempo, key;
};

// The DJ libraries' tempo and key win over the file's own tags; the library is asked only
// while one of the two is shown.
TempoAndKey tempoAndKey(const Track& track, const RowSources& sources) {
    const Prefs& prefs = *sources.prefs;
    const bool showBPM = prefs.showBPM.get(), showKey = prefs.showKey.get();
    TempoAndKey out;
    const std::string path(track.path());
    LibraryNames::Tempo library;
    if (showBPM || showKey) library = sources.libraryTempo(path);
    // A library tempo of 0 counts as unknown. Tempo and key fall back separately, so a row can
    // show the library's tempo beside the file's own key.
    out.base = library.bpm != 0 ? library.bpm : track.bpm();
    if (showBPM) {
        // Both calls take the uncorrected tempo: `base` keeps it for the "Original BPM" line of
        // the tool tip, while `tempo` holds the corrected text.
        out.fixed = sources.tempoFix->isFixed(path, out.base);
        out.tempo = TagReader::bpmText(sources.tempoFix->apply(out.base, path));
    }
    if (showKey) out.key = text::visibleText(library.key.empty() ? track.musicKey() : library.key);
    return out;
}

void setTempo(TrackCellContent& cell, const TempoAndKey& t, const Prefs& prefs) {
    // The width follows the settings, not the track, so a track with neither value still leaves
    // the column free and rows line up.
    cell.tempoWidth = prefs.showBPM.get() || prefs.showKey.get() ? 44 : 0;
    // With no tempo the key moves up into the main label and the lower one stays empty, so nothing
    // is raised. With both, the tempo rises by 6 to make room for the key.
    cell.tempoIsKey = t.tempo.empty();
    cell.tempo = cell.tempoIsKey ? t.key : t.tempo;
    cell.musicKey = cell.tempoIsKey ? std::string() : t.key;
    cell.tempoRise = cell.musicKey.empty() ? 0 : 6;
    std::vector<std::string> tip;
    if (!t.tempo.empty()) tip.push_back("BPM " + t.tempo);
    if (!t.key.empty()) tip.push_back(L("Key") + " " + t.key);
    if (t.fixed) tip.push_back(L("Original BPM: %@", TagReader::bpmText(t.base)));
    cell.tempoToolTip = joined(tip, " · ");
}

}  // namespace

TrackCellContent TrackCellContent::make(const SearchResult& result, const std::vector<std::string>& tokens,
                                        const RowSources& sources) {
    const Track& track = *result.track();
    const Prefs& prefs = *sources.prefs;
    TrackCellContent cell;
    // Shown with their control characters visible; marks are found in what is shown.
    cell.title = TitleHighlight::utf16(text::visibleText(track.name()));
    cell.marks = TitleHighlight::find(cell.title, tokens);

    cell.showsPath = prefs.showPaths.get();
    if (cell.showsPath) cell.folder = text::visibleText(abbreviateHome(track.dir(), sources.home));

    const std::string ext = track.ext();
    cell.badge = upper(text::lossyUtf8(ext));
    // Takes the extension as stored, not the upper-case badge text, because the table is matched
    // exactly: "mp3" finds its colour, "MP3" would get grey.
    cell.badgeColor = badgeColorFor(ext);
    if (prefs.showQuality.get()) cell.quality = TagReader::qualityText(track.quality());
    cell.badgeRise = cell.quality.empty() ? 0 : 6;

    setTempo(cell, tempoAndKey(track, sources), prefs);

    cell.star = result.learned() || sources.learning->isStarred(std::string(track.path()));
    cell.pin = result.pinned || sources.pins->contains(std::string(track.path()));
    cell.fix = TagFixer::canFix(track) && HebrewFlip::isReversed(text::lossyUtf8(track.tagKey()));
    cell.toolTip = text::visibleText(track.path());
    return cell;
}

HexColor TrackCellContent::badgeColorFor(const std::string& ext) {
    struct Entry {
        std::array<const char*, 3> exts;
        HexColor color;
    };
    static const std::array<Entry, 6> table = {{
        {{"mp3"}, {0.1, 0.85, 0.95}},
        {{"wav", "wave"}, {1.0, 0.75, 0.2}},
        {{"aiff", "aif", "aifc"}, {0.55, 0.9, 0.35}},
        {{"flac"}, {0.95, 0.45, 0.75}},
        {{"m4a", "alac", "aac"}, {0.65, 0.6, 1.0}},
        {{"mp4", "mov", "m4v"}, {1.0, 0.5, 0.35}},
    }};
    // Entries with fewer than three names are filled up with null pointers, which must be skipped
    // before the comparison.
    for (const Entry& entry : table)
        for (const char* e : entry.exts)
            if (e && ext == e) return entry.color;
    return {0.8, 0.8, 0.8};
}

std::string TrackCellContent::abbreviateHome(const std::string& folder, const std::string& home) {
    // Trailing slashes go first, so a home of "/home/me/" still turns "/home/me/Music" into
    // "~/Music". An empty home or "/" abbreviates nothing; otherwise an absolute path could match
    // it as a prefix.
    std::string_view h = home;
    while (h.size() > 1 && h.back() == '/') h.remove_suffix(1);
    if (h.empty() || h == "/" || !folder.starts_with(h)) return folder;
    if (folder.size() == h.size()) return "~";
    if (folder[h.size()] != '/') return folder;  // "/home/anna2" is not inside "/home/anna"
    return "~" + folder.substr(h.size());
}

}  // namespace cratel
