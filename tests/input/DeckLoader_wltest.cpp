// Deck loading in a Wayland session: the DJ program runs under Wine as an X11 client, so the
// pointer, the synthesized drag and the drop all stay inside Xwayland, and the track lands on
// the deck point as on an X11 desktop.
#include <gtest/gtest.h>

#include <QUrl>
#include <cstdlib>
#include <vector>

#include "input/DeckFakeDJ_ui.h"
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::FakeDJ;
using testing::waitFor;

class WaylandDeck : public ::testing::Test, public testing::DesktopDeck {};

TEST_F(WaylandDeck, TheTrackLandsOnTheDeckPointOfAnXwaylandProgram) {
    ASSERT_TRUE(testing::desktop()->wayland());
    FakeDJ traktor({"--window", "200,150,800,500"});
    ASSERT_TRUE(traktor.waitForWindow(windows));
    store.set("deckPoints", nlohmann::json{{"traktor", {0.25, 0.4, 0.75, 0.4}}});
    ASSERT_TRUE(mouse.available()) << "Xwayland takes synthetic input for its own programs";
    testing::FakeInput input;
    input.moveTo(40, 760);
    ASSERT_TRUE(waitFor([&] { return mouse.cursor() == x11::Point{40, 760}; }));

    const DeckLoader::Check check = loader.check(DeckLoader::Side::right);
    ASSERT_EQ(check.kind, DeckLoader::Check::Kind::ready);
    const std::string path = dir.write("Track One (feat. Ø) שיר.mp3", "ID3");
    std::vector<DeckLoader::Outcome> outcomes;
    loader.load(path, *check.target, check.point, [&](DeckLoader::Outcome o) { outcomes.push_back(o); });
    ASSERT_TRUE(waitFor([&] { return !traktor.drops().empty(); }, 5000)) << "no drop";
    const testing::Drop drop = traktor.drops().front();
    EXPECT_EQ(drop.url.toStdString(), QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString());
    EXPECT_LE(std::abs(drop.at.x() - check.point.x), 2) << drop.at.x() << " vs " << check.point.x;
    EXPECT_LE(std::abs(drop.at.y() - check.point.y), 2) << drop.at.y() << " vs " << check.point.y;
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }, 3000));
    EXPECT_EQ(outcomes, std::vector<DeckLoader::Outcome>{DeckLoader::Outcome::finished});
    EXPECT_EQ(mouse.cursor(), (x11::Point{40, 760})) << "the pointer went back";
}

}  // namespace
}  // namespace cratel
