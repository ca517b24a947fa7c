#ifndef KORVANE_PLATFORM_USER_MESSAGE_BOX_H
#define KORVANE_PLATFORM_USER_MESSAGE_BOX_H
/*
 * Message boxes asked for by code that has no window of its own (the CAN
 * library shows its own messages). The library calls korvane_message_box; the
 * program installs a handler that shows a real box and returns the button the
 * user pressed. Without a handler the text goes to stderr and the default
 * button counts as pressed.
 *
 * Styles, buttons and results use the Windows values, so the callers' codes
 * read as they always did: style = buttons | icon | default button.
 */

#ifdef __cplusplus
extern "C" {
#endif

enum {
    /* buttons */
    KORVANE_MB_OK = 0x0,
    KORVANE_MB_OKCANCEL = 0x1,
    KORVANE_MB_ABORTRETRYIGNORE = 0x2,
    KORVANE_MB_YESNOCANCEL = 0x3,
    KORVANE_MB_YESNO = 0x4,
    KORVANE_MB_RETRYCANCEL = 0x5,
    KORVANE_MB_BUTTONS_MASK = 0xF,
    /* icons */
    KORVANE_MB_ICONSTOP = 0x10,
    KORVANE_MB_ICONQUESTION = 0x20,
    KORVANE_MB_ICONWARNING = 0x30,
    KORVANE_MB_ICONINFORMATION = 0x40,
    KORVANE_MB_ICON_MASK = 0xF0,
    /* which button is the default: the first unless one of these is given */
    KORVANE_MB_DEFBUTTON2 = 0x100,
    KORVANE_MB_DEFBUTTON3 = 0x200,
    KORVANE_MB_DEFBUTTON_MASK = 0xF00
};

enum {
    KORVANE_IDOK = 1,
    KORVANE_IDCANCEL = 2,
    KORVANE_IDABORT = 3,
    KORVANE_IDRETRY = 4,
    KORVANE_IDIGNORE = 5,
    KORVANE_IDYES = 6,
    KORVANE_IDNO = 7
};

/* Shows the box and returns the pressed button (KORVANE_ID...). Text and
 * title are UTF-8; "\n" breaks lines. Null texts count as empty. Callable from
 * any thread; the handler is called on the caller's thread. */
int korvane_message_box(const char* text, const char* title, unsigned int style);

typedef int (*korvane_message_box_handler)(const char* text, const char* title, unsigned int style,
                                           void* context);

/* Installs the handler (null removes it); returns the one it replaces. The
 * context is passed to every call. */
korvane_message_box_handler korvane_set_message_box_handler(korvane_message_box_handler handler, void* context);

/* The button that counts as pressed when nobody answers: the default button
 * of the style. */
int korvane_message_box_default_result(unsigned int style);

#ifdef __cplusplus
}
#endif

#endif
