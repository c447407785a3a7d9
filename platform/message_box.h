// The one way the platform library shows anything to the user.
#pragma once
#include <csignal>

// Formats the text (at most 1,023 characters), writes "caption: text" to
// standard error and shows it in a modal box with an OK button when a screen
// is available. Never blocks without one. The box is shown by a process of
// its own (message_box_program), which the wait gives up and closes once the
// flag of message_box_give_up_when is set, so that a program asked to end
// does not wait for a click. Returns 1 when the box was shown and closed, 0
// when it could not be shown or was given up.
int show_message_box(const char* caption, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Whether a message box can be put on a screen: not with SDL's offscreen or
// dummy video drivers, nor without an X or Wayland display.
int message_box_has_screen();

// The flag (set by a signal handler) that ends the wait for a box.
void message_box_give_up_when(const volatile sig_atomic_t* flag);

// The program that shows a box, run as: program --message-box CAPTION TEXT.
// The program itself ("/proc/self/exe") unless a test puts another here.
extern const char* message_box_program;
// The box process's work, for the program's entry to call first: shows the
// box of such a command line and answers the exit code (0 once closed), or
// -1 for any other command line.
int message_box_process_main(int argc, char** argv);
