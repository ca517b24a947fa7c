/*
 * Checks that a QApplication exists and that a shown widget counts as visible on the offscreen
 * platform.
 */
#include "support/test_environment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

TEST(QtHarness, RunsHeadlessOnTheOffscreenPlatform)
{
    ASSERT_NE(QApplication::instance(), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    QWidget window;
    window.show();
    EXPECT_TRUE(window.isVisible());
}
