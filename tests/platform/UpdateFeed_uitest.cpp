// The update feed's format and the version rule that decides whether a release is newer.
#include <gtest/gtest.h>

#include <string>

#include "platform/update/Appcast.h"
#include "platform/update/FeedUpdateController.h"
#include "platform/update/VersionNumber.h"

namespace cratel::update {
namespace {

std::string feed(const std::string& items) {
    // The cratel prefix is bound to its namespace here, so the items passed in can use it without
    // declaring it.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:cratel="https://cratel.app/xmlns/appcast"><channel><title>Cratel</title>)" +
           items + "</channel></rss>";
}

std::string item(const std::string& version, const std::string& extra = "") {
    // Nothing is escaped, so a caller can put whole elements and character references into the
    // extra text.
    return "<item><title>Cratel " + version + "</title><cratel:version>" + version + "</cratel:version>" + extra +
           "</item>";
}

TEST(VersionNumber, ComparesPartByPartAsNumbers) {
    // Missing parts count as zero, so 1.2 equals 1.2.0.0. Parts compare as numbers: 1.10 is above
    // 1.9 because 10 is above 9, and 010 is the same as 10.
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of a <=> b
    } cases[] = {
        {"1.0", "1.0", 0},      {"1.0", "1", 0},
        {"1.2", "1.2.0.0", 0},  {"1.10", "1.9", 1},
        {"2", "1.99.99", 1},    {"1.0", "1.0.1", -1},
        {"0.9", "1.0", -1},     {"010.0", "10", 0},
        {"1.2.3", "1.2.4", -1}, {"999999999", "1000000.0", 1},
    };
    for (const auto& c : cases) {
        auto a = VersionNumber::parse(c.a), b = VersionNumber::parse(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        const auto order = *a <=> *b;
        // An ordering can only be compared with a literal zero, so it is turned into -1, 0 or 1 to
        // match the table.
        const int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
        EXPECT_EQ(sign, c.order) << c.a << " <=> " << c.b;
    }
}

TEST(VersionNumber, RefusesWhatIsNotDotSeparatedNumbers) {
    // Two limits show here: ten digits in a part are refused while the nine of 999999999 pass
    // above, and nine parts are refused while eight pass below. Digits of other scripts do not
    // count as digits.
    for (const char* text : {"", ".", "1.", ".1", "1..2", "1.2b1", "v1.2", " 1.2", "1.-2", "1,2", "1234567890",
                             "1.2.3.4.5.6.7.8.9", "١.٢"}) {
        EXPECT_FALSE(VersionNumber::parse(text)) << text;
    }
    EXPECT_TRUE(VersionNumber::parse("1.2.3.4.5.6.7.8"));
}

TEST(Appcast, ReadsEveryReleaseAndPicksTheNewest) {
    // The newest release stands in the middle, so taking the first or the last item would fail,
    // and so would comparing as text, where "1.9" sorts after "1.10".
    const auto appcast = Appcast::parse(feed(
        item("1.2", "<link>https://example.org/a</link>") +
        item("1.10",
             "<cratel:displayVersion> 1.10 (Spring) </cratel:displayVersion><link> https://example.org/b </link>") +
        item("1.9")));
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->releases().size(), 3u);
    const auto newest = appcast->newest();
    ASSERT_TRUE(newest);
    // The spaces around the version and the link in the feed are trimmed.
    EXPECT_EQ(newest->displayVersion, "1.10 (Spring)");
    EXPECT_EQ(newest->link, "https://example.org/b");
    // Releases keep the feed's order, so this is the item for 1.9. It has no display version and
    // shows its plain one; its missing link is empty.
    EXPECT_EQ(appcast->releases()[2].displayVersion, "1.9");
    EXPECT_EQ(appcast->releases()[2].link, "");
}

// The version text is shown to the user: a line break or a right-to-left override in it shows
// as what it is.
TEST(Appcast, TheShownVersionKeepsItsControlCharactersVisible) {
    // The XML parser turns the reference &#10; into a real line feed, so the escaping has to come
    // after parsing. The expected text holds a backslash and an n.
    const auto appcast = Appcast::parse(feed(item("2.0", "<cratel:displayVersion>2.0&#10;new\u202Ebeta</cratel:displayVersion>")));
    ASSERT_TRUE(appcast);
    EXPECT_EQ(appcast->newest()->displayVersion, "2.0\\nnew\\u202Ebeta");
}

TEST(Appcast, LeavesOutItemsWithoutAReadableVersion) {
    // One unreadable item does not spoil the feed: only the item is dropped. The third has a
    // version element, but outside the cratel namespace.
    const auto appcast = Appcast::parse(feed(item("1.2beta") + "<item><title>no version</title></item>" +
                                             "<item><version>9.0</version></item>" + item("1.1")));
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->releases().size(), 1u);
    EXPECT_EQ(appcast->releases()[0].displayVersion, "1.1");
}

TEST(Appcast, ElementsOutsideAnItemOrInAnotherNamespaceDoNotCount) {
    // Only a version directly inside an item and in the right namespace counts. The three decoys,
    // 9.0, 8.0 and 7.0, are all higher than 1.1, so reading one by mistake would show.
    const auto appcast = Appcast::parse(
        R"(<rss xmlns:cratel="https://cratel.app/xmlns/appcast" xmlns:x="urn:other"><channel>
             <cratel:version>9.0</cratel:version>
             <item><x:version>8.0</x:version><cratel:version>1.1</cratel:version>
               <description><cratel:version>7.0</cratel:version></description></item>
           </channel></rss>)");
    ASSERT_TRUE(appcast);
    ASSERT_EQ(appcast->releases().size(), 1u);
    EXPECT_EQ(appcast->releases()[0].displayVersion, "1.1");
}

TEST(Appcast, RefusesDocumentsThatAreNotAFeed) {
    // The entity b stands for ten times a, which is ten letters, so it would expand to a hundred.
    // The whole document is refused, not just the item.
    const std::string entityBomb = R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa">
        <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><rss><channel><item><cratel:version
        xmlns:cratel="https://cratel.app/xmlns/appcast">&b;</cratel:version></item></channel></rss>)";
    for (const std::string& bytes :
         {std::string(), std::string("<html><body>Not found</body></html>"), feed(item("2.0")).substr(0, 120),
          std::string("<rss><item/></rss>"), std::string("\xff\xfe<rss><channel/></rss>"), entityBomb}) {
        EXPECT_FALSE(Appcast::parse(bytes)) << bytes;
    }
    // A feed without releases is still a feed: parsing succeeds and only the newest release is
    // absent, which the controller test below tells apart from a failure.
    const auto empty = Appcast::parse(feed(""));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->newest());
}

TEST(FeedUpdateController, OutcomeFollowsTheNewestReleaseAgainstTheRunningOne) {
    using Kind = CheckOutcome::Kind;
    const std::string fallback = "https://cratel.app/download";
    struct Case {
        std::string feedText;
        Kind kind;
        std::string page;
    } cases[] = {
        {feed(item("1.1", "<link>https://example.org/get</link>")), Kind::newer, "https://example.org/get"},
        {feed(item("1.0.1", "<link>http://example.org/get</link>")), Kind::newer, fallback},
        {feed(item("2.0", "<link>file:///usr/bin/xterm</link>")), Kind::newer, fallback},
        {feed(item("2.0", "<link>javascript:alert(1)</link>")), Kind::newer, fallback},
        {feed(item("1.0.0")), Kind::upToDate, ""},
        {feed(item("0.9")), Kind::upToDate, ""},
        {feed(""), Kind::upToDate, ""},
        {"<html>", Kind::failed, ""},
    };
    for (const auto& c : cases) {
        const CheckOutcome o = FeedUpdateController::evaluate(QByteArray::fromStdString(c.feedText), "1.0", fallback);
        EXPECT_EQ(o.kind, c.kind) << c.feedText;
        EXPECT_EQ(o.downloadPage, c.page) << c.feedText;
        EXPECT_EQ(o.currentVersion, "1.0");
    }
}

}  // namespace
}  // namespace cratel::update
