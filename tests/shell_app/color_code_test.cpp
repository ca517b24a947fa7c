// Colour codes painted as control backgrounds.
#include "shell/ui/color_code.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include <gtest/gtest.h>

using namespace korvane::shell;

TEST(ColorCodeTest, CodesBecomeTheirColours)
{
    QLineEdit field;
    EXPECT_EQ(ColorOfCode(DiffColor, field), QColor(0xFF, 0xC0, 0x80));        // light orange
    EXPECT_EQ(ColorOfCode(CobIdDiffColor, field), QColor(0xA0, 0xC0, 0xFF));   // light blue
    // The three system codes have no fixed numbers to compare with. The expected colours come from
    // the application's palette for this control, so the test holds under whatever style and
    // colour scheme is in use.
    EXPECT_EQ(ColorOfCode(WindowBackgroundColor, field), QApplication::palette(&field).color(QPalette::Base));
    EXPECT_EQ(ColorOfCode(ButtonFaceColor, field), QApplication::palette(&field).color(QPalette::Button));
    EXPECT_EQ(ColorOfCode(ButtonTextColor, field), QApplication::palette(&field).color(QPalette::ButtonText));
}

TEST(ColorCodeTest, PaintingKeepsTheCodeAndGoesBack)
{
    QLineEdit field;
    // A control that was never painted already answers with the window background code.
    EXPECT_EQ(BackgroundCode(field), WindowBackgroundColor);
    PaintBackground(field, DiffColor);
    EXPECT_EQ(BackgroundCode(field), DiffColor);
    EXPECT_EQ(field.palette().color(QPalette::Base), QColor(0xFF, 0xC0, 0x80));
    // The background code doubles as the way back: painting with it must leave the same base
    // colour as the application's own palette.
    PaintBackground(field, WindowBackgroundColor);
    EXPECT_EQ(BackgroundCode(field), WindowBackgroundColor);
    EXPECT_EQ(field.palette().color(QPalette::Base), QApplication::palette(&field).color(QPalette::Base));
}
