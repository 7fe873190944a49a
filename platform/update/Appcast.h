#pragma once
// The update feed: an RSS 2.0 document whose items each announce one release. Our elements
// live in the namespace `Appcast::ns` (docs/updates.md describes the format field by field):
//
//   <rss version="2.0" xmlns:cratel="https://cratel.app/xmlns/appcast">
//     <channel>
//       <item>
//         <title>Cratel 1.2</title>
//         <cratel:version>1.2</cratel:version>                  compared, required
//         <cratel:displayVersion>1.2</cratel:displayVersion>    shown, optional
//         <link>https://cratel.app/download</link>              the download page, optional
//       </item>
//     </channel>
//   </rss>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/update/VersionNumber.h"

namespace cratel::update {

struct Release {
    VersionNumber version;
    std::string displayVersion;  // never empty: the version text when the item names none
    std::string link;            // as written; the caller decides whether to open it
};

class Appcast {
public:
    static constexpr std::string_view ns = "https://cratel.app/xmlns/appcast";

    // Nothing when the bytes are not a well-formed feed (an entity declaration included).
    // Items without a readable version are left out; an empty channel is a valid feed.
    static std::optional<Appcast> parse(std::string_view bytes);

    const std::vector<Release>& releases() const { return releases_; }
    // The release with the highest version; the first of equal ones.
    std::optional<Release> newest() const;

private:
    std::vector<Release> releases_;
};

}  // namespace cratel::update
