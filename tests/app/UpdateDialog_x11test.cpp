// The window of a check the user asked for, on a real X server with a window manager: where it
// opens whatever the time the answer takes, and its look in both languages.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include "main/update/UpdateDialog.h"
#include "support/ui/UiTest.h"
#include "tests/app/WindowTest_ui.h"

namespace cratel {
namespace {

using testing::waitFor;

class UpdateDialogOnDesktop : public testing::WindowTest {
protected:
    // The check's window from "checking" to `outcome`, answered after `delayMs`.
    QMessageBox* answered(const update::CheckOutcome& outcome, int delayMs) {
        closed = false;
        dialog.begin([this] { closed = true; });
        QTest::qWait(delayMs);
        dialog.show(outcome);
        QMessageBox* box = dialog.window();
        if (!box || !QTest::qWaitForWindowExposed(box)) return nullptr;
        // Framed by the window manager (the title bar lies above the content), and the last
        // move carried out: the window manager applies them in its own time.
        waitFor([&] { return box->frameGeometry().top() < box->geometry().top() && centred(*box); });
        return box;
    }
    // An answer that comes before the window manager has framed the window is placed without
    // knowing the title bar's height: it may sit up to about one title bar lower.
    static bool centred(const QWidget& window) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint off = window.frameGeometry().center() - screen.center();
        return std::abs(off.x()) <= 20 && std::abs(off.y()) <= 40;
    }
    void close(QMessageBox* box) {
        box->reject();
        ASSERT_TRUE(waitFor([&] { return closed; }));
    }

    UpdateDialog dialog{prefs};
    bool closed = false;
};

update::CheckOutcome upToDate() {
    update::CheckOutcome outcome;
    outcome.kind = update::CheckOutcome::Kind::upToDate;
    outcome.currentVersion = "1.0";
    return outcome;
}

TEST_F(UpdateDialogOnDesktop, AnswersOpenCentredWithTheirTitleBarOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (int delayMs : {0, 0, 40, 40, 200, 200}) {
        QMessageBox* box = answered(upToDate(), delayMs);
        ASSERT_TRUE(box);
        const QRect frame = box->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << "after " << delayMs << " ms: " << frame.x() << "," << frame.y() << " "
                                            << frame.width() << "x" << frame.height();
        EXPECT_TRUE(centred(*box)) << "after " << delayMs << " ms: centre " << frame.center().x() << ","
                                   << frame.center().y();
        close(box);
    }
}

TEST_F(UpdateDialogOnDesktop, LooksInBothLanguagesAndLooks) {
    update::CheckOutcome newer;
    newer.kind = update::CheckOutcome::Kind::newer;
    newer.currentVersion = "1.0";
    newer.newest = update::Release{};
    newer.newest->displayVersion = "1.4";
    newer.downloadPage = "https://example.org/cratel/1.4";
    for (const char* language : {"en", "he"}) {
        for (const char* appearance : {"light", "dark"}) {
            setLook(language, appearance);
            QMessageBox* box = answered(newer, 0);
            ASSERT_TRUE(box);
            EXPECT_EQ(Theme::isDark(box->palette()), std::string(appearance) == "dark");
            testing::saveScreenshot(QString("update-dialog-%1-%2").arg(language, appearance));
            close(box);
        }
    }
}

}  // namespace
}  // namespace cratel
