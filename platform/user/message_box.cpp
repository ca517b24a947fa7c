/*
 * Sends a message box request to the installed handler, or to stderr with a computed default
 * answer. Handler and context share one slot behind a mutex: korvane_set_message_box_handler
 * writes it, and korvane_message_box copies it before calling.
 */
#include "message_box.h"

#include <cstdio>
#include <mutex>

namespace {

struct HandlerSlot {
    std::mutex mutex;
    korvane_message_box_handler handler = nullptr;
    void* context = nullptr;
};

HandlerSlot& slot()
{
    static HandlerSlot s;
    return s;
}

} // namespace

extern "C" {

int korvane_message_box_default_result(unsigned int style)
{
    // Rows follow the button styles 0 to 5, columns the default position. Short rows repeat their
    // last button: style 0x204 (yes/no, third button) picks row 4, column 2, which is
    // KORVANE_IDNO.
    static const int buttons[][3] = {
        {KORVANE_IDOK, KORVANE_IDOK, KORVANE_IDOK},
        {KORVANE_IDOK, KORVANE_IDCANCEL, KORVANE_IDCANCEL},
        {KORVANE_IDABORT, KORVANE_IDRETRY, KORVANE_IDIGNORE},
        {KORVANE_IDYES, KORVANE_IDNO, KORVANE_IDCANCEL},
        {KORVANE_IDYES, KORVANE_IDNO, KORVANE_IDNO},
        {KORVANE_IDRETRY, KORVANE_IDCANCEL, KORVANE_IDCANCEL},
    };
    const unsigned kind = style & KORVANE_MB_BUTTONS_MASK;
    if (kind >= sizeof buttons / sizeof buttons[0])
        return KORVANE_IDOK;
    // A default beyond the last button falls back to the last one.
    const unsigned position = (style & KORVANE_MB_DEFBUTTON_MASK) == KORVANE_MB_DEFBUTTON3 ? 2
        : (style & KORVANE_MB_DEFBUTTON_MASK) == KORVANE_MB_DEFBUTTON2                     ? 1
                                                                                            : 0;
    return buttons[kind][position];
}

korvane_message_box_handler korvane_set_message_box_handler(korvane_message_box_handler handler, void* context)
{
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    const auto previous = s.handler;
    s.handler = handler;
    s.context = handler ? context : nullptr;
    return previous;
}

int korvane_message_box(const char* text, const char* title, unsigned int style)
{
    text = text ? text : "";
    title = title ? title : "";
    korvane_message_box_handler handler;
    void* context;
    {
        // The pair is copied under the lock and called after its release, so a handler can show
        // another box or replace itself without deadlock. A context must therefore outlive calls
        // already under way when the handler is replaced.
        auto& s = slot();
        std::lock_guard lock(s.mutex);
        handler = s.handler;
        context = s.context;
    }
    if (handler)
        return handler(text, title, style, context);
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    return korvane_message_box_default_result(style);
}

} // extern "C"
