// The panel's controller with docking: the tab stands in for the hidden docked panel, a drop at
// an edge fades the panel into it with the text kept, a drop elsewhere undocks.
#include <QGuiApplication>
#include <QScreen>

#include "main/library/TempoFix.h"
#include "main/panel/EdgeTabWindow.h"
#include "main/panel/PanelBackgroundView.h"
#include "main/panel/PanelDocking.h"
#include "main/panel/QtDockScreens.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "panel/DockPrinters.h"
#include "tests/panel/PanelTest.h"

namespace cratel::testing {
namespace {

// The dock prefs can be set first and a new controller built over the same home afterwards, which
// shows what a start makes of stored values.
class PanelDockingWiringTest : public PanelTest {
protected:
    // A controller made again, as at the program's start.
    void restart() {
        // The old controller goes before the new one is built, so the two never share the status,
        // the presses and the engine at the same time.
        controller.reset();
        SearchPanelController::Environment env = homeEnvironment(home, status, tempoFix, presses, version);
        env.engine = engine.get();
        env.currentVersion = [] { return std::string("9.9"); };
        env.workspace = &workspace;
        controller = std::make_unique<SearchPanelController>(std::move(env));
        settle();
    }
    DockRect screen() const { return QtDockScreens::toDock(QGuiApplication::primaryScreen()->geometry()); }
    // The docking space's y grows upwards, so the top edge of the frame is maxY, not minY.
    DockPoint panelTopLeft() {
        const DockRect f = QtDockScreens::frameOf(panel().panel());
        return {f.minX(), f.maxY()};
    }
};

TEST_F(PanelDockingWiringTest, TabStandsInForTheHiddenDockedPanel) {
    home.prefs().setDockEdge("left");
    home.prefs().setDockY(300);
    restart();
    EdgeTabWindow& tab = panel().edgeTab();
    EXPECT_TRUE(tab.isVisible()) << "docked at start";
    EXPECT_EQ(tab.frame(), DockGeometry::tabFrame(Edge::left, 300, screen()));

    panel().show(QStringLiteral("house"));
    settle();
    EXPECT_TRUE(panel().panel().isVisible());
    EXPECT_FALSE(tab.isVisible());
    EXPECT_FALSE(panel().openedFromTab());
    // The stored dockY is 300 and the panel's top comes out at 330, which is 30 higher on the
    // screen.
    EXPECT_EQ(panelTopLeft(), (DockPoint{22, 330})) << "beside the tab";

    panel().visibility().hide(false, false);
    settle();
    EXPECT_FALSE(panel().panel().isVisible());
    EXPECT_TRUE(tab.isVisible());
    EXPECT_TRUE(panel().field().text().isEmpty());

    // The tab's hover handler is called directly, with no pointer moved. Opening this way does not
    // count as the user's doing until a key is typed.
    tab.onHover();
    settle();
    EXPECT_TRUE(panel().panel().isVisible());
    EXPECT_TRUE(panel().openedFromTab());
    EXPECT_FALSE(panel().visibility().userInteracted());
    type("h");
    EXPECT_TRUE(panel().visibility().userInteracted());
}

TEST_F(PanelDockingWiringTest, DropAtTheEdgeFadesIntoTheTabAndADropElsewhereUndocks) {
    EXPECT_DOUBLE_EQ(home.prefs().dockX(), screen().midX()) << "the primary screen's centre by default";
    panel().show();
    type("house");
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    // The drop point is 2 pixels in from the left edge, near enough to dock; 200 below the top
    // keeps it away from the corner.
    panel().background().onDragEnded(QPoint(s.left() + 2, s.top() + 200));
    // The first look falls within the fade, with the panel still shown but below 0.7; the second,
    // at 0.175 in total, comes after its end.
    wait(0.075);
    EXPECT_TRUE(panel().panel().isVisible());
    EXPECT_LT(panel().panel().windowOpacity(), 0.7);
    wait(0.1);
    EXPECT_FALSE(panel().panel().isVisible());
    // The opacity is back at 1 once the panel is hidden, or the next showing would start faded.
    EXPECT_DOUBLE_EQ(panel().panel().windowOpacity(), 1);
    EXPECT_TRUE(panel().edgeTab().isVisible());
    EXPECT_EQ(panel().docking().dock(), Edge::left);
    EXPECT_EQ(panel().field().text(), "house") << "docking is no closing";

    panel().show();
    settle();
    // The handler gets only the pointer's place, so the window is moved by hand first. The pointer
    // then lies 50 right of and 30 below its corner, away from the edges.
    panel().panel().move(s.topLeft() + QPoint(50, 100));
    panel().background().onDragEnded(s.topLeft() + QPoint(100, 130));
    settle();
    EXPECT_EQ(panel().docking().dock(), std::nullopt);
    EXPECT_EQ(home.prefs().dockEdge(), std::nullopt);
    EXPECT_FALSE(panel().edgeTab().isVisible());
    EXPECT_TRUE(panel().panel().isVisible());
    const DockPoint left = panelTopLeft();
    // The stored place is the panel's own corner in docking coordinates, not the point where the
    // pointer let go.
    EXPECT_EQ(home.prefs().panelTopLeft(), std::make_pair(left.x, left.y));
}

}  // namespace
}  // namespace cratel::testing
