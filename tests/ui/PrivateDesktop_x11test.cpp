// The private desktop every X11 test runs on: a real server, a window manager, a session bus
// of its own, and input that reaches windows as a user's would.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "support/ui/FakeInput.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"

namespace cratel {
namespace {

using testing::waitFor;

TEST(PrivateDesktop, TypedKeysReachTheFocusedWindow) {
    ASSERT_NE(testing::desktop(), nullptr);
    EXPECT_EQ(QApplication::platformName(), "xcb");
    EXPECT_TRUE(QDBusConnection::sessionBus().isConnected());

    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setObjectName("field");
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(300, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }))
        << "focus: " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
    testing::FakeInput input;
    ASSERT_TRUE(input.ok());
    for (const char* key : {"h", "i"}) input.tap(key);
    EXPECT_TRUE(waitFor([&] { return field->text() == "hi"; })) << qPrintable(field->text());
    EXPECT_TRUE(QFile::exists(testing::saveScreenshot("private-desktop")));
}

}  // namespace
}  // namespace cratel
