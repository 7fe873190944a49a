// The calibration on a real desktop: clicks seen as raw presses of the session, the banner
// over the DJ program never taken for a deck, and the banner as a user sees it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "input/DeckFakeDJ_ui.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/input/DeckCalibration.h"
#include "platform/x11/X11RawButtonEvents.h"
#include "support/TempDir.h"
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::FakeDJ;
using testing::saveScreenshot;
using testing::waitFor;

// The banner reads the look from the settings: they live in a home of the test's own.
class CalibrationOnDesktop : public ::testing::Test, public testing::IsolatedHome, public testing::DesktopDeck {
protected:
    // Members are built in declaration order and after the base classes, so the loader and this
    // click source both exist when the calibration below is constructed from them; keep it above
    // that line.
    x11::X11RawButtonEvents clicks;
    DeckCalibration calibration{{loader, clicks, dispatch::mainQueue(), DeckCalibration::isOwnWindow, prefs()}};
    testing::FakeInput input;

    // The language provider is a global setting that outlives each fixture object, so it is
    // cleared once the suite ends and later suites don't inherit English or Hebrew.
    static void TearDownTestSuite() { setLanguageProvider(nullptr); }
    QString message() const { return calibration.banner() ? calibration.banner()->message() : "(no banner)"; }
    // The wait keeps the Qt event loop running for 150 ms after the click, giving the raw press
    // time to reach the calibration before the next check. Checks that expect no change depend on
    // this pause.
    void click(QPoint at) {
        input.click(at.x(), at.y());
        QTest::qWait(150);
    }
    QPoint on(QWidget* w, QPoint inside) { return w->mapToGlobal(inside); }
};

TEST_F(CalibrationOnDesktop, TwoClicksStoreTheDecksAndTheBannerNeverCounts) {
    setLanguageProvider([] { return std::string("en"); });
    // Under the banner, so a click on the banner lands over the deck window too.
    FakeDJ traktor({"--window", "300,20,800,600"});
    const auto dj = traktor.waitForWindow(windows);
    ASSERT_TRUE(dj);

    calibration.start();
    ASSERT_TRUE(calibration.banner());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calibration.banner()));
    const QRect banner = calibration.banner()->geometry();
    EXPECT_EQ(banner, QRect(380, 40, 520, 92));
    saveScreenshot("deck-calibration-en");
    saveScreenshot(*calibration.banner(), "deck-calibration-banner-en");

    // The point is (420, 60): inside the banner, and also inside the deck window, which spans 300
    // to 1100 across and 20 to 620 down. The prompt must still ask for the left deck afterwards.
    const QPoint onBanner = banner.topLeft() + QPoint(40, 20);
    ASSERT_TRUE(dj->frame.contains({double(onBanner.x()), double(onBanner.y())}));
    click(onBanner);
    EXPECT_EQ(message().toStdString(), "Click the track name on the LEFT deck of your DJ app");

    const QPoint left(450, 400), right(950, 400);
    click(left);
    EXPECT_TRUE(waitFor([&] { return message() == "Now click the track name on the RIGHT deck"; })) << message().toStdString();
    click(right);
    ASSERT_TRUE(waitFor([&] { return store.has("deckPoints"); }));
    const auto stored = store.object("deckPoints")->at("traktor").get<std::vector<double>>();
    const x11::Rect& f = dj->frame;
    // Points are stored as fractions of the window frame. With the frame exactly as requested, the
    // left click gives (450 - 300) / 800 = 0.1875 and (400 - 20) / 600, about 0.633. The doubles
    // are compared exactly, so the order of subtraction and division matters.
    const std::vector<double> expected{(left.x() - f.x) / f.width, (left.y() - f.y) / f.height,
                                       (right.x() - f.x) / f.width, (right.y() - f.y) / f.height};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(message().toStdString(), "Done! Shift+← and Shift+→ now load to the decks of Traktor.");
    saveScreenshot("deck-calibration-done-en");
    // The closing message goes away by itself, without a further click. The loader reads the same
    // store, so it must then report the left deck ready.
    EXPECT_TRUE(waitFor([&] { return !calibration.banner(); }, 4000));
    EXPECT_EQ(loader.check(DeckLoader::Side::left).kind, DeckLoader::Check::Kind::ready);
}

TEST_F(CalibrationOnDesktop, HebrewBannerWarnsAndCancels) {
    setLanguageProvider([] { return std::string("he"); });
    prefs().panelColor = std::string("dark");
    FakeDJ traktor({"--window", "300,200,800,500"});
    ASSERT_TRUE(traktor.waitForWindow(windows));
    calibration.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calibration.banner()));
    EXPECT_EQ(calibration.banner()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(message().toStdString(), L("Click the track name on the LEFT deck of your DJ app"));
    saveScreenshot("deck-calibration-he");

    // The window ends at x 1100 and y 700, so this point misses it on both axes and must raise the
    // warning instead of being stored.
    click({1250, 780});  // the bare desktop
    EXPECT_TRUE(waitFor([&] { return calibration.banner()->warning(); }));
    saveScreenshot("deck-calibration-warn-he");
    saveScreenshot(*calibration.banner(), "deck-calibration-banner-warn-he");

    // The button belongs to the banner, so the pointer must not be used once the banner has gone;
    // its centre is worked out before the click.
    QPushButton* cancel = calibration.banner()->cancelButton();
    click(on(cancel, cancel->rect().center()));
    EXPECT_TRUE(waitFor([&] { return !calibration.banner(); }));
    EXPECT_FALSE(calibration.isRunning());
    EXPECT_FALSE(store.has("deckPoints"));
}

}  // namespace
}  // namespace cratel
