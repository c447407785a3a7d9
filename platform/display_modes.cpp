/*
 * Gathers the modes of SDL's display 0 into one list ending in an all-zero entry, and picks the
 * fullscreen size for a request from it. The list builder reaches the system only through a table
 * of functions, which get_display_modes fills with the SDL ones. set_display_mode ties it
 * together: it reads the desktop's mode, chooses from the list, stores the size in the display and
 * gives the window a matching SDL mode.
 */
#include "platform/display_modes.h"

#include "platform/display_record.h"
#include "platform/log.h"

#include <SDL.h>
#include <cstdlib>

namespace {

// NULL until a build succeeds, so a failed allocation is tried again on the next call. Callers
// share this one array and must not free it.
display_mode* mode_list = nullptr;
bool scaling_pending = true;

bool depth_qualifies(int32_t bits)
{
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// The refresh rate is left out of the comparison because the list does not store it: 1920x1080x24
// at 60 and at 144 Hz become one entry.
bool already_listed(const display_mode* list, int32_t count, const reported_mode& m)
{
    for (int32_t i = 0; i < count; i++)
        if (list[i].width == m.width && list[i].height == m.height &&
            list[i].bits_per_pixel == m.bits_per_pixel)
            return true;
    return false;
}

// Mode queries need SDL's video subsystem; it is started for the query and
// stopped again (SDL counts the users, so an open window keeps it running).
struct sdl_video_user {
    bool ok;
    sdl_video_user() : ok(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~sdl_video_user()
    {
        // Only a successful start is undone; an extra quit would take away a count that another
        // user holds.
        if (ok)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// SDL_BITSPERPIXEL counts the colour bits, not the storage: SDL_PIXELFORMAT_RGB888 takes four
// bytes a pixel but is reported as 24.
reported_mode from_sdl(const SDL_DisplayMode& m)
{
    return { m.w, m.h, (int32_t)SDL_BITSPERPIXEL(m.format), m.refresh_rate };
}

int32_t sdl_mode_count(void*)
{
    int n = SDL_GetNumDisplayModes(0);
    // SDL reports an error as a negative number. The list's size is computed from this count, so
    // it must not go below 0.
    return n > 0 ? n : 0;
}

int sdl_registry_mode(void*, reported_mode* out)
{
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0)
        return 0;
    *out = from_sdl(m);
    return 1;
}

int sdl_mode_at(void*, int32_t index, reported_mode* out)
{
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, index, &m) != 0)
        return 0;
    *out = from_sdl(m);
    return 1;
}

const display_mode_source sdl_modes = { nullptr, sdl_mode_count, sdl_registry_mode, sdl_mode_at };

// Puts the window on the display mode closest to w x h (SDL applies it while
// the window is fullscreen, and restores the desktop's mode when it leaves).
void give_window_mode(display* d, int32_t w, int32_t h)
{
    if (!d->window)
        return;
    // Zero format and refresh rate let SDL fill in the desktop's.
    SDL_DisplayMode wanted = { 0, w, h, 0, nullptr };
    SDL_DisplayMode closest;
    // The window may be on another display than the one the list describes, so the mode is looked
    // up again on the window's own; an unknown index falls back to display 0.
    int index = SDL_GetWindowDisplayIndex(d->window);
    if (SDL_GetClosestDisplayMode(index < 0 ? 0 : index, &wanted, &closest))
        SDL_SetWindowDisplayMode(d->window, &closest);
    else
        SDL_SetWindowDisplayMode(d->window, nullptr); // the desktop's mode
}

} // namespace

display_mode* build_display_mode_list(const display_mode_source* source)
{
    int32_t n = source->mode_count(source->context);
    // Room for the desktop mode, all n reported modes and the end entry: 3 reported modes need 5
    // places.
    display_mode* list = (display_mode*)calloc((size_t)n + 2, sizeof(display_mode));
    if (!list)
        return nullptr;
    int32_t count = 0;

    reported_mode m;
    if (source->registry_mode(source->context, &m)) {
        if (depth_qualifies(m.bits_per_pixel)) {
            list[count++] = { m.width, m.height, m.bits_per_pixel };
            log_printf("Registry mode is %dx%dx%d@%dhz\n", m.width, m.height, m.bits_per_pixel,
                       m.refresh_rate);
        } else {
            log_printf("Registry mode is %dx%dx%d@%dhz (ignored)\n", m.width, m.height,
                       m.bits_per_pixel, m.refresh_rate);
        }
    }
    for (int32_t i = 0; i < n; i++) {
        // The first failure ends the search, and the modes found so far are kept.
        if (!source->mode_at(source->context, i, &m))
            break;
        if (!depth_qualifies(m.bits_per_pixel)) {
            log_printf("Found mode %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.bits_per_pixel,
                       m.refresh_rate);
        } else if (!already_listed(list, count, m)) {
            list[count++] = { m.width, m.height, m.bits_per_pixel };
            log_printf("Found mode %dx%dx%d@%dhz\n", m.width, m.height, m.bits_per_pixel,
                       m.refresh_rate);
        }
    }
    list[count] = { 0, 0, 0 };
    return list;
}

display_mode* get_display_modes()
{
    disable_display_scaling();
    if (!mode_list) {
        sdl_video_user video;
        if (!video.ok)
            log_printf("Can't read display modes: %s\n", SDL_GetError());
        mode_list = build_display_mode_list(&sdl_modes);
    }
    return mode_list;
}

// A NULL list is treated like an empty one and gives the fallback.
int choose_display_mode(const display_mode* list, int32_t w, int32_t h, display_mode fallback,
                        display_mode* chosen)
{
    const display_mode* best = nullptr;
    for (const display_mode* m = list; m && (m->width || m->height || m->bits_per_pixel); m++) {
        if (m->width < w || m->height < h)
            continue;
        // Strictly less, so the earlier entry wins a tie. For 1000x700 among 1920x1080, 1280x720
        // and 1024x768 the sums are 3000, 2000 and 1792, and 1024x768 is chosen.
        if (!best || m->width + m->height < best->width + best->height)
            best = m;
    }
    *chosen = best ? *best : fallback;
    return best != nullptr;
}

// On 0 nothing has been written to out, so the caller must supply its own values.
int registry_display_mode(reported_mode* out)
{
    sdl_video_user video;
    return video.ok && sdl_registry_mode(nullptr, out);
}

// The game draws in real pixels: windows are made without a high-DPI
// drawable, and SDL is told not to scale them.
void disable_display_scaling()
{
    if (!scaling_pending)
        return;
    // Cleared before the attempt, so a failure is not retried either.
    scaling_pending = false;
    if (SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1"))
        log_printf("Display scaling disabled via SDL_VIDEO_HIGHDPI_DISABLED\n");
    else
        log_printf("Failed to disable display scaling\n");
}

void set_display_mode(display* d, int32_t w, int32_t h)
{
    reported_mode registry;
    bool registry_known = registry_display_mode(&registry);
    if (!registry_known)
        registry = { 640, 480, 0, 0 };

    // One zero dimension is enough to mean the desktop's mode. To SDL, a NULL window mode means
    // the same.
    if (w == 0 || h == 0) {
        d->fullscreen_width = registry.width;
        d->fullscreen_height = registry.height;
        if (d->window)
            SDL_SetWindowDisplayMode(d->window, nullptr);
        return;
    }
    disable_display_scaling();
    display_mode chosen;
    choose_display_mode(get_display_modes(), w, h, { registry.width, registry.height, 0 }, &chosen);
    d->fullscreen_width = chosen.width;
    d->fullscreen_height = chosen.height;
    // At the desktop's own size the window gets the desktop's mode itself, so no mode switch is
    // needed. The 640x480 default must not count as a match, hence registry_known.
    if (registry_known && chosen.width == registry.width && chosen.height == registry.height) {
        if (d->window)
            SDL_SetWindowDisplayMode(d->window, nullptr);
    } else {
        give_window_mode(d, chosen.width, chosen.height);
    }
}
