/*
 * Checks that a message box is answered by the installed handler, or, when there is none, by the
 * default button of its style, with the text going to stderr. The handler and its context belong
 * to the whole process, so the fixture takes them out again after each test. The second test
 * depends on that: it installs nothing and expects to find nothing installed.
 */
#include "platform/user/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Asked {
    std::string text;
    std::string title;
    unsigned style;
};

int recordAndAnswer(const char* text, const char* title, unsigned style, void* context)
{
    auto* asked = static_cast<std::vector<Asked>*>(context);
    // Copying into std::string needs non-null pointers, so the box with null text and title passes
    // only if the handler is given empty strings instead.
    asked->push_back({text, title, style});
    return KORVANE_IDRETRY;
}

class MessageBoxTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too. The context points at a vector local to the test, which must
    // not stay registered once the test has returned.
    ~MessageBoxTest() override { korvane_set_message_box_handler(nullptr, nullptr); }
};

TEST_F(MessageBoxTest, HandlerSeesTheBoxAndAnswersIt)
{
    std::vector<Asked> asked;
    EXPECT_EQ(korvane_set_message_box_handler(recordAndAnswer, &asked), nullptr);
    const unsigned style = KORVANE_MB_RETRYCANCEL | KORVANE_MB_ICONWARNING;
    EXPECT_EQ(korvane_message_box("Cannot load driver:\n\nTAVDR32", "Tavlink32.DLL", style), KORVANE_IDRETRY);
    // An OK box has no Retry button, yet the handler's answer comes back as it is: it is not
    // checked against the style.
    EXPECT_EQ(korvane_message_box(nullptr, nullptr, KORVANE_MB_OK), KORVANE_IDRETRY);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Cannot load driver:\n\nTAVDR32");
    EXPECT_EQ(asked[0].title, "Tavlink32.DLL");
    EXPECT_EQ(asked[0].style, style);
    EXPECT_EQ(asked[1].text, "");
    EXPECT_EQ(asked[1].title, "");

    EXPECT_EQ(korvane_set_message_box_handler(nullptr, nullptr), &recordAndAnswer);
}

TEST_F(MessageBoxTest, WithoutHandlerTheTextGoesToStderrAndTheDefaultButtonAnswers)
{
    ::testing::internal::CaptureStderr();
    const int answer = korvane_message_box("Incorrect driver version", "Tavlink32.DLL",
                                           KORVANE_MB_YESNO | KORVANE_MB_DEFBUTTON2);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, KORVANE_IDNO);
    EXPECT_NE(printed.find("Tavlink32.DLL"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Incorrect driver version"), std::string::npos) << printed;
}

TEST_F(MessageBoxTest, DefaultButtonOfEachStyle)
{
    // A default position past the last button falls back to the last one: button 3 of Yes/No gives
    // No, button 2 of a lone OK gives OK.
    const struct {
        unsigned style;
        int result;
    } cases[] = {
        {KORVANE_MB_OK, KORVANE_IDOK},
        {KORVANE_MB_OK | KORVANE_MB_DEFBUTTON2, KORVANE_IDOK},
        {KORVANE_MB_OKCANCEL | KORVANE_MB_ICONSTOP, KORVANE_IDOK},
        {KORVANE_MB_OKCANCEL | KORVANE_MB_DEFBUTTON2, KORVANE_IDCANCEL},
        {KORVANE_MB_ABORTRETRYIGNORE | KORVANE_MB_DEFBUTTON3, KORVANE_IDIGNORE},
        {KORVANE_MB_YESNOCANCEL, KORVANE_IDYES},
        {KORVANE_MB_YESNOCANCEL | KORVANE_MB_DEFBUTTON3, KORVANE_IDCANCEL},
        {KORVANE_MB_YESNO | KORVANE_MB_DEFBUTTON3, KORVANE_IDNO},
        {KORVANE_MB_RETRYCANCEL, KORVANE_IDRETRY},
        {0xE, KORVANE_IDOK}, // unknown button set
    };
    for (const auto& c : cases)
        EXPECT_EQ(korvane_message_box_default_result(c.style), c.result) << std::hex << c.style;
}

} // namespace
