/*
 * Translates between the platform layer's message box call and the UI service. A call brings C
 * strings and a style word, which become a MessageRequest; the service's answer goes back as a
 * platform result code. The service is fetched by ui() at each call, not kept from the time of
 * installation.
 */
#include "shell/ui/platform_message_boxes.h"

#include "platform/user/message_box.h"
#include "shell/ui/ui_service.h"

#include <QString>

namespace korvane::shell {

namespace {

MsgButtons buttonsOf(unsigned style)
{
    // The mask leaves only the button field, so icon bits in the same word cannot upset the match.
    // A field without a case gives a single OK button.
    switch (style & KORVANE_MB_BUTTONS_MASK) {
    case KORVANE_MB_OKCANCEL: return MsgButtons::OkCancel;
    case KORVANE_MB_ABORTRETRYIGNORE: return MsgButtons::AbortRetryIgnore;
    case KORVANE_MB_YESNOCANCEL: return MsgButtons::YesNoCancel;
    case KORVANE_MB_YESNO: return MsgButtons::YesNo;
    case KORVANE_MB_RETRYCANCEL: return MsgButtons::RetryCancel;
    default: return MsgButtons::Ok;
    }
}

MsgIcon iconOf(unsigned style)
{
    switch (style & KORVANE_MB_ICON_MASK) {
    case KORVANE_MB_ICONSTOP: return MsgIcon::Critical;
    case KORVANE_MB_ICONQUESTION: return MsgIcon::Question;
    case KORVANE_MB_ICONWARNING: return MsgIcon::Exclamation;
    case KORVANE_MB_ICONINFORMATION: return MsgIcon::Information;
    // Both a style without an icon and an icon value without a case end here.
    default: return MsgIcon::None;
    }
}

int resultCode(MsgResult result)
{
    switch (result) {
    case MsgResult::Ok: return KORVANE_IDOK;
    case MsgResult::Cancel: return KORVANE_IDCANCEL;
    case MsgResult::Abort: return KORVANE_IDABORT;
    case MsgResult::Retry: return KORVANE_IDRETRY;
    case MsgResult::Ignore: return KORVANE_IDIGNORE;
    case MsgResult::Yes: return KORVANE_IDYES;
    case MsgResult::No: return KORVANE_IDNO;
    }
    // Reached only by a value that no case above names; it counts as a cancel.
    return KORVANE_IDCANCEL;
}

int showPlatformMessage(const char* text, const char* title, unsigned style, void*)
{
    MessageRequest request;
    // QString gets an empty string in place of a null pointer; other text is read as UTF-8.
    request.text = QString::fromUtf8(text ? text : "");
    request.title = QString::fromUtf8(title ? title : "");
    request.buttons = buttonsOf(style);
    request.icon = iconOf(style);
    return resultCode(ui().messageBox(request));
}

} // namespace

void installPlatformMessageBoxes()
{
    korvane_set_message_box_handler(showPlatformMessage, nullptr);
}

void removePlatformMessageBoxes()
{
    korvane_set_message_box_handler(nullptr, nullptr);
}

} // namespace korvane::shell
