/*
 * Expat walks the feed and calls FeedReader, which keeps the stack of open elements and gathers
 * the text of three fields directly inside rss/channel/item. Closing an item turns those fields
 * into a release. Appcast::parse takes the releases over only if the whole document parsed,
 * declared no entity and held a channel; newest() then picks among them.
 */
#include "platform/update/Appcast.h"

#include <expat.h>

#include <memory>

#include "platform/text/Trim.h"
#include "platform/text/VisibleText.h"

namespace cratel::update {

namespace {

// Expat joins namespace and local name with this character. An element without a namespace, such
// as link, is reported by its bare name.
constexpr char nsSeparator = '|';
constexpr size_t maxFieldBytes = 4096;
constexpr size_t maxDisplayBytes = 64;

// Element names as expat reports them with namespace processing on.
std::string qualified(std::string_view local) { return std::string(Appcast::ns) + nsSeparator + std::string(local); }

std::string trimmed(std::string_view s) {
    return std::string(
        text::trimScalars(s, [](char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }));
}

struct ItemText {
    std::string version, displayVersion, link;
};

class FeedReader {
public:
    void start(const std::string& name) {
        path_.push_back(name);
        // Text counts only while its field is the innermost open element: a nested element ends
        // the gathering, and end() does so again when it closes.
        field_ = nullptr;
        // A fresh ItemText keeps the fields of one item from leaking into the next.
        if (path_.size() == 3 && depthIs({"rss", "channel", "item"})) item_ = ItemText{};
        if (path_.size() != 4 || !depthIs({"rss", "channel", "item"})) return;
        if (name == versionName_) field_ = &item_.version;
        else if (name == displayName_) field_ = &item_.displayVersion;
        else if (name == "link") field_ = &item_.link;
        // When an item repeats a field, the last one wins.
        if (field_) field_->clear();
    }
    void end() {
        // The path still includes the closing element here, so these tests must run before
        // pop_back().
        if (depthIs({"rss", "channel"}) && path_.size() == 2) sawChannel_ = true;
        if (depthIs({"rss", "channel", "item"}) && path_.size() == 3) finishItem();
        path_.pop_back();
        field_ = nullptr;
    }
    void text(std::string_view s) {
        // Expat may deliver one text in several pieces, hence the append. A piece that would take
        // the field past the limit is dropped.
        if (field_ && field_->size() + s.size() <= maxFieldBytes) field_->append(s);
    }
    bool valid() const { return sawChannel_; }
    std::vector<Release> releases;
    // Borrowed from Appcast::parse, which owns it; the entity handler needs it to stop the parse.
    XML_Parser parser = nullptr;
    bool declaredEntity = false;

private:
    // Compares only the outermost elements, so callers also test the path's size to fix the depth.
    bool depthIs(std::initializer_list<std::string_view> prefix) const {
        if (path_.size() < prefix.size()) return false;
        size_t i = 0;
        for (std::string_view p : prefix)
            if (path_[i++] != p) return false;
        return true;
    }
    void finishItem() {
        auto version = VersionNumber::parse(trimmed(item_.version));
        if (!version) return;
        std::string display = trimmed(item_.displayVersion);
        // The limit counts bytes before escaping, so the stored text can be longer. A display text
        // of 65 bytes gives way to the version text.
        if (display.empty() || display.size() > maxDisplayBytes) display = trimmed(item_.version);
        // Shown as it is: a line break or a right-to-left override must not change how it reads.
        releases.push_back({*version, text::visibleText(display), trimmed(item_.link)});
    }

    const std::string versionName_ = qualified("version");
    const std::string displayName_ = qualified("displayVersion");
    std::vector<std::string> path_;
    ItemText item_;
    std::string* field_ = nullptr;
    bool sawChannel_ = false;
};

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

std::optional<Appcast> Appcast::parse(std::string_view bytes) {
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS("UTF-8", nsSeparator));
    // XML_Parse takes its length as an int, so larger input is refused before the cast below.
    if (!parser || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    FeedReader reader;
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char**) { static_cast<FeedReader*>(data)->start(name); },
        [](void* data, const XML_Char*) { static_cast<FeedReader*>(data)->end(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* s, int len) {
        static_cast<FeedReader*>(data)->text(std::string_view(s, static_cast<size_t>(len)));
    });
    // Entity expansion is how a small document grows into gigabytes: a feed has no use for it.
    XML_SetEntityDeclHandler(parser.get(), [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                              const XML_Char*, const XML_Char*, const XML_Char*) {
        auto* r = static_cast<FeedReader*>(data);
        r->declaredEntity = true;
        // XML_FALSE makes the stop final: XML_Parse then returns an error and no feed results.
        XML_StopParser(r->parser, XML_FALSE);
    });
    reader.parser = parser.get();
    // XML_TRUE marks this as the last piece, so a document cut short is an error.
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK)
        return std::nullopt;
    if (reader.declaredEntity || !reader.valid()) return std::nullopt;
    Appcast feed;
    feed.releases_ = std::move(reader.releases);
    return feed;
}

std::optional<Release> Appcast::newest() const {
    const Release* best = nullptr;
    for (const Release& r : releases_)
        if (!best || r.version > best->version) best = &r;
    return best ? std::optional<Release>(*best) : std::nullopt;
}

}  // namespace cratel::update
