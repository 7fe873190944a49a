// The panel's menus on their own: they read the settings they are given, run the commands they
// are given, and views that outlive them open nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <memory>

#include "main/core/Prefs.h"
#include "main/library/TempoFix.h"
#include "main/panel/PanelBackgroundView.h"
#include "main/panel/PanelMenus.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

// Builds PanelMenus on real views and real stores in a temporary directory. The toggle command
// only counts its calls and leaves the setting alone, so a test sees separately what a menu reads
// and what it runs.
class PanelMenusTest : public ::testing::Test {
protected:
    std::unique_ptr<PanelMenus> make() {
        PanelMenus::Commands commands;
        commands.toggleAlwaysOnTop = [this] { ++toggles; };
        return std::make_unique<PanelMenus>(PanelMenus::Views{panel, *background, *field, *list},
                                            PanelMenus::Marks{learning, pins, tempoFix, prefs,
                                                              [](const Track&) -> uint16_t { return 0; }},
                                            std::move(commands));
    }
    // Looked up by name among the panel's children, since opening the menu returns nothing; null
    // when none is open.
    QMenu* backgroundMenu() const { return panel.findChild<QMenu*>(QStringLiteral("backgroundMenu")); }
    // Checks for an empty menu first, as back() on an empty list is undefined.
    static QAction* lastAction(QMenu& menu) { return menu.actions().isEmpty() ? nullptr : menu.actions().back(); }

    testing::TempDir dir;
    Defaults defaults{dir.file("defaults.json")};
    Prefs prefs{defaults, {"en_US"}, dir.path()};
    Learning learning{dir.file("learning.json"), prefs};
    Pins pins{dir.file("pins.json")};
    TempoFix tempoFix{[this] { return dir.file("tempo.json"); }};
    QWidget panel;
    // These three views are plain pointers because Qt's parents own them: the panel deletes the
    // background, and that deletes the field and the list. The stores they use are declared before
    // the panel and so outlive them.
    PanelBackgroundView* background = new PanelBackgroundView(prefs, &panel);
    SearchFieldEditor* field = new SearchFieldEditor(background);
    ResultsListView* list = new ResultsListView(
        background, {.prefs = &prefs,
                     .libraryTempo = [](const std::string&) { return LibraryNames::Tempo{}; },
                     .tempoFix = &tempoFix,
                     .learning = &learning,
                     .pins = &pins,
                     .home = dir.path()});
    int toggles = 0;
    // Has to stay last: make() uses the members above, and the menus are destroyed before the
    // views they refer to.
    std::unique_ptr<PanelMenus> menus = make();
};

TEST_F(PanelMenusTest, AlwaysOnTopItemShowsTheGivenSettingAndRunsTheGivenToggle) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // Set before the item is made, because its check mark is read from the setting at that
        // point.
        prefs.alwaysOnTop = on;
        QObject owner;
        QAction* item = menus->alwaysOnTopItem(&owner);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), on);
        // The count runs on through both passes, so each compares with its own start.
        const int before = toggles;
        item->trigger();
        EXPECT_EQ(toggles, before + 1);
    }
}

TEST_F(PanelMenusTest, EveryMenuOffersAlwaysOnTopWithNoRows) {
    // -1 stands for no row, which leaves the menu with this one item and no separator.
    std::unique_ptr<QMenu> listMenu(menus->makeListMenu(-1));
    ASSERT_EQ(listMenu->actions().size(), 1);
    EXPECT_EQ(lastAction(*listMenu)->objectName(), QStringLiteral("alwaysOnTopItem"));

    std::unique_ptr<QMenu> fieldMenu(field->makeContextMenu());
    const QList<QAction*> fieldItems = fieldMenu->actions();
    // Guards the index below, which looks at the last item but one.
    ASSERT_GE(fieldItems.size(), 2);
    EXPECT_TRUE(fieldItems[fieldItems.size() - 2]->isSeparator());
    EXPECT_EQ(fieldItems.back()->objectName(), QStringLiteral("alwaysOnTopItem"));

    background->onContextMenu(QPoint(10, 10));
    QMenu* menu = backgroundMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_NE(lastAction(*menu), nullptr);
    lastAction(*menu)->trigger();
    EXPECT_EQ(toggles, 1);
    // Triggering an action does not close the menu, so it would not delete itself here.
    delete menu;
}

TEST_F(PanelMenusTest, ViewsThatOutliveTheMenusOpenNothing) {
    menus.reset();
    // The menus may empty these handlers or leave them in place doing nothing; calling an empty
    // one would throw.
    if (background->onContextMenu) background->onContextMenu(QPoint(10, 10));
    if (list->onMenuKey) list->onMenuKey();
    Q_EMIT field->menuRequestedFromKeyboard();
    Q_EMIT list->customContextMenuRequested(QPoint(1, 1));
    // The search goes through children at any depth, so a menu opened on the field or the list
    // would be found too.
    EXPECT_EQ(panel.findChildren<QMenu*>().size(), 0);
    std::unique_ptr<QMenu> fieldMenu(field->makeContextMenu());
    // The field still makes its own menu, but nothing adds the item to it any more.
    for (QAction* a : fieldMenu->actions()) EXPECT_NE(a->objectName(), QStringLiteral("alwaysOnTopItem"));
}

}  // namespace
}  // namespace cratel
