#pragma once
// Tests of the shared look: settings on a temporary store, and the look installed with a
// desktop colour scheme that the test sets by hand.
#include <gtest/gtest.h>

#include <QApplication>

#include "main/core/Prefs.h"
#include "main/ui/Theme.h"
#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"
#include "support/desktop/FakeColorScheme.h"

namespace cratel::testing {

class LookTest : public ::testing::Test {
protected:
    void SetUp() override { Theme::install(app(), &desktopScheme); }
    void TearDown() override { Theme::install(app(), nullptr); }
    static QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

    TempDir dir;
    Defaults defaults{dir.file("defaults.json")};
    Prefs prefs{defaults, {"en_US"}, dir.path()};
    desktop::FakeColorScheme desktopScheme;
};

}  // namespace cratel::testing
