// The settings window on a real X server, as the program shows it: in Hebrew at the window's own
// size every text of every tab fits its box.
#include <QLabel>
#include <algorithm>
#include <map>
#include <QScrollArea>
#include <QTabWidget>

#include "main/settings/SettingsNav.h"
#include "main/settings/SettingsView.h"
#include "main/settings/SettingsWindow.h"
#include "main/ui/RowToggle.h"
#include "support/ui/UiTest.h"
#include "tests/settings/SettingsTest.h"

namespace cratel {
namespace {

class SettingsOnScreen : public testing::SettingsTest {};

// Whether a glyph of a right-to-left text touches the label's left edge: Qt draws such lines a
// little wider than it measured them, so the end of the last word was cut off there.
bool rightToLeftLineCut(QLabel& label) {
    if (!label.text().isRightToLeft()) return false;
    const QImage image = label.grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                                return a.second < b.second;
                            })->first;
    auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    for (int y = 0; y < image.height(); ++y)
        if (distance(image.pixel(0, y), background) > 48) return true;
    return false;
}

// Where a text is wider than the room it is given, or lies partly outside the widgets around it
// (up to what its scroll area shows); empty when it fits.
std::string doesNotFit(QLabel& label) {
    const QRect room = label.contentsRect();
    if (label.wordWrap()) {
        if (label.heightForWidth(room.width()) > room.height() + 1) return "wraps onto more lines than it has room for";
        if (rightToLeftLineCut(label)) return "has a line cut at its left edge";
        const QRect lines = label.fontMetrics().boundingRect(room, Qt::TextWordWrap | label.alignment(), label.text());
        if (lines.width() > room.width() + 1) return "has a line wider than its box";
    } else if (label.fontMetrics().horizontalAdvance(label.text()) > room.width() + 1) {
        return "is wider than its box";
    }
    // Every widget around it clips it; a scroll area's page is seen through its viewport.
    for (const QWidget* up = label.parentWidget(); up; up = up->parentWidget()) {
        const QRect at(label.mapTo(up, QPoint()), label.size());
        if (at.left() < 0 || at.right() >= up->width()) {
            return "is cut by the edge of " + std::string(up->metaObject()->className()) + " " +
                   up->objectName().toStdString();
        }
        if (qobject_cast<const QScrollArea*>(up)) break;
    }
    return {};
}

// In Hebrew, at the window's own size, every text of every tab fits its box: none is cut at
// an edge or inside a word.
TEST_F(SettingsOnScreen, EveryTextFitsItsBoxInHebrewAtTheWindowsSize) {
    // Every row that can show: the update banner, the shortcut's problem, the deck warning, the
    // autostart entry's failure, the move offer.
    prefs.language = "he";
    prefs.folders = {home.home() + "/Music", home.home() + "/DJ/Sets/2024/Summer Festival/Warm-up/Very Long Folder Name"};
    updater.availableVersion = std::optional<std::string>("2.4");
    grabber.answer = x11::KeyGrabber::Result::taken;
    hotkeys.registerCombo(prefs.hotKey.get());
    loginRefusal = L("Could not write the autostart entry %@: %@", "/home/dj/.config/autostart/com.cratel.app.desktop",
                     "Permission denied");
    inApplications = false;
    SettingsWindow window(prefs, nav, status, services());
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SettingsView& view = *window.view();
    for (int i = 0; i < view.tabs()->count(); ++i) {
        view.tabs()->setCurrentIndex(i);
        settle();
        if (i == SettingsNav::general) {
            for (RowToggle* toggle : view.findChildren<RowToggle*>())
                if (toggle->objectName() == "openAtLogin") QTest::mouseClick(toggle, Qt::LeftButton);
            settle();
        }
        size_t checked = 0;
        for (QLabel* label : view.tabs()->widget(i)->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
            ++checked;
            EXPECT_EQ(doesNotFit(*label), "") << "tab " << i << ": \"" << label->text().toStdString() << "\" "
                                              << label->width() << " wide";
        }
        EXPECT_GT(checked, 0u) << "tab " << i;
        testing::saveScreenshot(window, QString("settings-fit-he-tab%1").arg(i));
        // The whole page at the width it has, as scrolling would show it piece by piece.
        if (auto* scroll = view.tabs()->widget(i)->findChild<QScrollArea*>())
            testing::saveScreenshot(*scroll->widget(), QString("settings-fit-he-tab%1-page").arg(i));
    }
}

}  // namespace
}  // namespace cratel
