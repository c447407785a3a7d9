// The display modes the game can go fullscreen in: one process-wide list,
// built on first use and never rebuilt, and the rule that picks a mode for a
// requested size.
#pragma once
#include <cstdint>

struct display;

struct display_mode {
    int32_t width;
    int32_t height;
    int32_t bits_per_pixel;
};

// A mode as the system reports it (the list keeps no refresh rate).
struct reported_mode {
    int32_t width;
    int32_t height;
    int32_t bits_per_pixel;
    int32_t refresh_rate;
};

// Where a mode list comes from: the real one asks SDL, tests inject tables.
struct display_mode_source {
    void* context;
    int32_t (*mode_count)(void* context);
    // 1 with the mode, 0 when the system cannot say.
    int (*registry_mode)(void* context, reported_mode* out);
    int (*mode_at)(void* context, int32_t index, reported_mode* out);
};

// Builds a list from a source: the registry (desktop) mode first when its
// depth qualifies, then every other qualifying mode once, then an all-zero
// entry. Logs every mode it looks at. The list is malloc'ed; NULL when that
// fails.
display_mode* build_display_mode_list(const display_mode_source* source);

// The process-wide list (switching display scaling off first when still
// pending), or NULL when it cannot be allocated.
display_mode* get_display_modes();

// Among the listed modes at least w x h, the one with the smallest
// width + height (the earlier on a tie); when none qualifies, the fallback.
// Returns 1 when a listed mode was chosen.
int choose_display_mode(const display_mode* list, int32_t w, int32_t h, display_mode fallback,
                        display_mode* chosen);

// The desktop mode: 1 with it, 0 when unknown.
int registry_display_mode(reported_mode* out);

// Switches the game's scaling by the desktop off, at most once per run.
void disable_display_scaling();

// Chooses the fullscreen mode for a requested size, stores it as the
// display's fullscreen size and gives it to the window (0 x 0: the desktop's
// mode). The window must exist.
void set_display_mode(display* d, int32_t w, int32_t h);
