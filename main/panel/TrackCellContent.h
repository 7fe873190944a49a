#pragma once
// What one result row shows, worked out from the result, the display settings and what the
// DJ libraries, the tempo corrections, learning and the pin list know of the track. Qt-free;
// main thread (it reads the settings and the stores).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "main/core/HexColor.h"
#include "main/library/LibraryNames.h"
#include "main/panel/TitleHighlight.h"
#include "main/search/SearchResult.h"

namespace cratel {

class Learning;
class Pins;
class Prefs;
class TempoFix;

// Where a row's settings, tempo and marks come from.
struct RowSources {
    const Prefs* prefs = nullptr;
    std::function<LibraryNames::Tempo(const std::string& path)> libraryTempo;
    const TempoFix* tempoFix = nullptr;
    const Learning* learning = nullptr;
    const Pins* pins = nullptr;
    std::string home;  // shown as "~" at the start of folders
};

struct TrackCellContent {
    std::u16string title;  // file name without extension
    std::vector<TitleHighlight::Range> marks;
    bool showsPath = false;
    std::string folder;      // with "~" for the home folder; "" unless paths are shown
    std::string badge;       // upper-case extension
    HexColor badgeColor;
    std::string quality;     // "" hides it
    int badgeRise = 0;       // 6 when the quality sits under the badge
    std::string tempo;       // the upper tempo label: the tempo, else the key
    bool tempoIsKey = false; // the key stands in the tempo label, smaller and fainter
    std::string musicKey;    // the lower tempo label; "" hides it
    int tempoWidth = 0;      // 44 while tempo or key are shown, else 0
    int tempoRise = 0;       // 6 when the key sits under the tempo
    std::string tempoToolTip;
    bool star = false;
    bool pin = false;
    bool fix = false;        // offers the repair of Hebrew stored backwards
    std::string toolTip;     // the full path

    static TrackCellContent make(const SearchResult& result, const std::vector<std::string>& tokens,
                                 const RowSources& sources);

    // The badge's colour for a lower-case extension; grey for any not in the table.
    static HexColor badgeColorFor(const std::string& ext);
    // `folder` with a leading `home` written as "~".
    static std::string abbreviateHome(const std::string& folder, const std::string& home);
};

}  // namespace cratel
