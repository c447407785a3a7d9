// The one way the platform library shows anything to the user.
#pragma once

// Formats the text (at most 1,023 characters), writes "caption: text" to
// standard error and shows it in a modal box with an OK button when a screen
// is available. Never blocks without one. Returns 1 when the box was shown
// and closed, 0 when it could not be shown.
int show_message_box(const char* caption, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Whether a message box can be put on a screen: not with SDL's offscreen or
// dummy video drivers, nor without an X or Wayland display.
int message_box_has_screen();
