// The panel's keys, built alone on a bare panel: which key runs which given action, which keys
// are left to the field, and Ctrl shortcuts found by the key's place under another layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <memory>

#include "main/panel/PanelKeys.h"
#include "platform/x11/Keymap.h"
#include "tests/panel/PanelPartsTest.h"

namespace cratel::testing {
namespace {

// Gives PanelKeys actions that only write their names to a log, so a test reads back which action
// a key ran. The views come from the base fixture, and the keymap is a member the test can fill
// in.
class PanelKeysOnTheirOwn : public PanelPartsTest {
protected:
    void SetUp() override {
        // The base goes first, as the keys are built on its panel, field and list.
        PanelPartsTest::SetUp();
        // Each action keeps the pointer to its name, which is fine for string literals: they last
        // as long as the program.
        auto note = [this](const char* name) { return [this, name] { log.push_back(name); }; };
        keys = std::make_unique<PanelKeys>(PanelKeys::Views{panel, *field, *list},
                                           PanelKeys::Actions{
                                               .reveal = note("reveal"),
                                               .open = note("open"),
                                               .copyFiles = note("copy files"),
                                               .loadToDeck = [this](int side) { log.push_back("deck " + std::to_string(side)); },
                                               .openMenu = note("menu"),
                                               .escape = note("escape"),
                                               .close = note("close"),
                                               .openSettings = note("settings"),
                                               .takeKeyboardBack = note("take keyboard"),
                                           },
                                           [this] {
                                               // Counts the calls and returns a copy of the keymap
                                               // as it is at that moment, not as it was in SetUp.
                                               ++keymapReads;
                                               return keymap;
                                           });
    }
    void TearDown() override {
        // The keys hold on to the base's views and so go before them.
        keys.reset();
        PanelPartsTest::TearDown();
    }
    // What a key offered to the field did: taken or not, and the actions it ran.
    std::string press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, quint32 scanCode = 0,
                      const QString& text = {}) {
        // The log starts empty for each key, so the answer holds this key's actions alone.
        log.clear();
        QKeyEvent event(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
        // A key with Ctrl goes to the shortcuts and any other to the field's commands. Ctrl-Return
        // is a field command, so it cannot be tested through here.
        const bool taken = mods.testFlag(Qt::ControlModifier) ? keys->handleShortcutKey(event) : keys->fieldCommand(event);
        std::string out = taken ? "taken" : "left";
        // Shift-Right gives "taken, deck 1". A key that is taken but runs none of the given
        // actions, such as an arrow, gives just "taken".
        for (const std::string& action : log) out += ", " + action;
        return out;
    }

    // Empty unless a test fills it in, and then Qt's own key decides.
    x11::Keymap keymap;
    int keymapReads = 0;
    std::vector<std::string> log;
    std::unique_ptr<PanelKeys> keys;
};

TEST_F(PanelKeysOnTheirOwn, FieldKeysRunTheirActionsOrAreLeftToTheField) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        // Loading to a deck needs a row. Without one, Shift-Right is left to the field, where it
        // extends the text selection.
        bool withRows;
        std::string expected;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true, "taken, reveal"},
        {"Enter", Qt::Key_Enter, Qt::NoModifier, true, "taken, reveal"},
        {"Alt-Return", Qt::Key_Return, Qt::AltModifier, true, "left"},
        {"Shift-Left", Qt::Key_Left, Qt::ShiftModifier, true, "taken, deck 0"},
        {"Shift-Right", Qt::Key_Right, Qt::ShiftModifier, true, "taken, deck 1"},
        {"Shift-Right with no rows", Qt::Key_Right, Qt::ShiftModifier, false, "left"},
        {"Right", Qt::Key_Right, Qt::NoModifier, true, "left"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true, "taken, escape"},
        {"Shift-Escape", Qt::Key_Escape, Qt::ShiftModifier, true, "left"},
        {"Menu", Qt::Key_Menu, Qt::NoModifier, true, "taken, menu"},
        {"Shift-F10", Qt::Key_F10, Qt::ShiftModifier, true, "taken, menu"},
        {"a letter", Qt::Key_H, Qt::NoModifier, true, "left"},
    };
    for (const Case& c : cases) {
        // Rows are set anew for each case, so none depends on what the case before it left.
        showRows(c.withRows ? std::vector<Made>{{.path = "/m/a.mp3"}} : std::vector<Made>{});
        EXPECT_EQ(press(c.key, c.mods), c.expected) << c.what;
    }
}

TEST_F(PanelKeysOnTheirOwn, ArrowsMoveTheSelectionAndCtrlReturnOpens) {
    showRows({{.path = "/m/a.mp3"}, {.path = "/m/b.mp3"}, {.path = "/m/c.mp3"}});
    EXPECT_EQ(press(Qt::Key_Down), "taken");
    EXPECT_EQ(press(Qt::Key_Down), "taken");
    // Rows count from 0 and the first starts out selected, so two steps down reach row 2.
    EXPECT_EQ(list->selectedRows(), std::vector<int>{2});
    // The three rows fit in one page, so the selection stops at the first row.
    EXPECT_EQ(press(Qt::Key_PageUp), "taken");
    EXPECT_EQ(list->selectedRows(), std::vector<int>{0});
    EXPECT_EQ(press(Qt::Key_Down, Qt::ShiftModifier), "left") << "the field's text selection";
    EXPECT_EQ(press(Qt::Key_Return, Qt::ControlModifier), "left") << "not a shortcut";
    // Handed to the field's commands directly, because press() would send it to the shortcuts,
    // which have just refused it.
    QKeyEvent ctrlReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // Without press() the log has to be emptied by hand.
    log.clear();
    EXPECT_TRUE(keys->fieldCommand(ctrlReturn));
    EXPECT_EQ(log, std::vector<std::string>{"open"});
}

TEST_F(PanelKeysOnTheirOwn, CtrlShortcutsRunTheirActionsAndCopyTakesTheFieldsSelectionFirst) {
    showRows({{.path = "/m/a.mp3"}});
    EXPECT_EQ(press(Qt::Key_R, Qt::ControlModifier), "taken, reveal");
    EXPECT_EQ(press(Qt::Key_O, Qt::ControlModifier), "taken, open");
    EXPECT_EQ(press(Qt::Key_W, Qt::ControlModifier), "taken, close");
    EXPECT_EQ(press(Qt::Key_Comma, Qt::ControlModifier), "taken, settings");
    // Ctrl alone makes a shortcut: with Alt added, the same R runs nothing.
    EXPECT_EQ(press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier), "left");
    EXPECT_EQ(press(Qt::Key_K, Qt::ControlModifier), "left");
    EXPECT_EQ(press(Qt::Key_C, Qt::ControlModifier), "taken, copy files") << "no text selected";
    panel.show();
    panel.activateWindow();
    // A field has focus only in the active window, and the window system activates it in its own
    // time, so the test waits before it selects text.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    field->setText("house");
    field->setFocus();
    field->selectAll();
    ASSERT_TRUE(field->hasFocus());
    // The key is taken but no action is logged: selected text comes before the selected files.
    EXPECT_EQ(press(Qt::Key_C, Qt::ControlModifier), "taken") << "the field copies its text";
    // Eight Ctrl keys were pressed in this test, and the keymap was asked for once.
    EXPECT_EQ(keymapReads, 1) << "read once, on the first Ctrl key";
}

TEST_F(PanelKeysOnTheirOwn, ShortcutsFollowTheKeysPlaceUnderAnotherLayout) {
    const quint32 rKey = 27;  // the key code of the key R is on
    // The name stands for a place on the keyboard, the fourth key in the top row of letters. It is
    // set before the first Ctrl key, because the keymap is read then and kept.
    keymap.names[rKey] = "AD04";
    const int resh = 0x05E8;  // what that key types under a Hebrew layout
    // Qt reports the Hebrew letter, which is no shortcut; the key's place makes it Ctrl-R.
    EXPECT_EQ(press(resh, Qt::ControlModifier, rKey, QStringLiteral("ר")), "taken, reveal");
    EXPECT_EQ(press(resh, Qt::ControlModifier, 26), "left") << "a key the keymap does not name: Qt's key decides";
    // The same unnamed key code works once Qt itself reports R, so a gap in the keymap does not
    // cost the user the shortcut.
    EXPECT_EQ(press(Qt::Key_R, Qt::ControlModifier, 26), "taken, reveal");
}

}  // namespace
}  // namespace cratel::testing
