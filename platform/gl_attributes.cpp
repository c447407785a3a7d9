/*
 * Turns the requested version, the mode word and the user's options into one set of GL attributes,
 * and hands that set to SDL. The steps run in order: read the options, choose the attributes, then
 * set them before the window is created, since SDL uses them there. Versions too low for the
 * shaders are raised on the way. desktop_fallback derives a desktop set from an ES one.
 */
#include "platform/gl_attributes.h"

#include "platform/display.h"
#include "platform/log.h"
#include "platform/options.h"

#include <SDL.h>

// Both flags may be true at once; choose_gl_attributes tests gles first, so ES then wins.
gl_option_values read_gl_options(int32_t requested_major, int32_t requested_minor,
                                 int32_t requested_profile)
{
    gl_option_values v;
    v.gles = option_bool("gles", requested_profile == gl_profile_es);
    v.glcore = option_bool("glcore", requested_profile == gl_profile_core);
    v.glmajor = option_int("glmajor", requested_major);
    v.glminor = option_int("glminor", requested_minor);
    return v;
}

// Other depths are split evenly and the remainder is dropped: 12 gives 4 bits each, 10 gives 3.
// Zero or less gives 0.
void colour_bits_for_depth(int32_t depth, int32_t* red, int32_t* green, int32_t* blue)
{
    switch (depth) {
    case 32:
    case 24: *red = *green = *blue = 8; break;
    case 16: *red = 5; *green = 6; *blue = 5; break;
    case 15: *red = *green = *blue = 5; break;
    case 8: *red = 3; *green = 3; *blue = 2; break;
    default: *red = *green = *blue = depth > 0 ? depth / 3 : 0; break;
    }
}

static void choose_desktop_version(gl_attributes* a, const gl_option_values& o)
{
    a->major = o.glmajor;
    a->minor = o.glminor;
    // 0 stands for compatibility; set_sdl_gl_attributes maps it so.
    a->profile = o.glcore ? gl_profile_core : 0;
    // The desktop shaders are GLSL 1.50, which needs 3.2; below 3.2 a driver
    // may also hand out a context of either profile for the request.
    if (a->major < 3 || (a->major == 3 && a->minor < 2)) {
        const char* profile = o.glcore ? "core" : "compatibility";
        log_printf("Asking for OpenGL 3.2 %s instead of %d.%d %s (the shaders need 3.2)\n", profile,
                   a->major, a->minor, profile);
        // Changed only after the log line, which prints the version asked for. 3.1 and 2.1 become
        // 3.2, while 4.0 stays, as the minor number counts only under major 3.
        a->major = 3;
        a->minor = 2;
    }
}

gl_attributes choose_gl_attributes(uint32_t mode_word, int32_t alpha_bits, int32_t depth_bits,
                                   int32_t stencil_bits, int32_t accumulation_bits,
                                   const gl_option_values& options)
{
    gl_attributes a = {};
    // Masking drops the fullscreen bit: 0x220 leaves 0x20, a depth of 32, which becomes 24.
    int32_t colour = (int32_t)(mode_word & mode_word_depth_mask);
    if (colour == 32)
        colour = 24;
    colour_bits_for_depth(colour, &a.red_bits, &a.green_bits, &a.blue_bits);
    a.alpha_bits = alpha_bits;
    a.depth_bits = depth_bits;
    a.stencil_bits = stencil_bits;
    // The caller gives the total for four channels, and SDL wants it for each: 64 becomes 16.
    a.accumulation_bits = accumulation_bits / 4;
    if (options.gles) {
        a.profile = gl_profile_es;
        a.major = options.glmajor;
        a.minor = options.glminor;
        // The major number alone decides: ES 2.0 is raised to 3.0, ES 3.1 stays.
        if (a.major < 3) {
            log_printf("Asking for OpenGL ES 3.0 instead of ES %d.%d\n", a.major, a.minor);
            a.major = 3;
            a.minor = 0;
        }
    } else {
        choose_desktop_version(&a, options);
    }
    return a;
}

// Works on a copy, keeping the buffer sizes and replacing version and profile. The version is
// taken from the options again, not from the ES set: a request for 2.0, raised to ES 3.0 before,
// becomes desktop 3.2 here.
gl_attributes desktop_fallback(gl_attributes es, const gl_option_values& options)
{
    choose_desktop_version(&es, options);
    return es;
}

void set_sdl_gl_attributes(const gl_attributes& a)
{
    // Clears what an earlier open may have set, so that attributes not named below have SDL's
    // defaults.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red_bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green_bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue_bits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil_bits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, a.accumulation_bits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, a.accumulation_bits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, a.accumulation_bits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, a.accumulation_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    // The profile numbers here are not SDL's: gl_profile_es is 2, which to SDL means
    // compatibility, so they must be translated.
    int mask = a.profile == gl_profile_es     ? SDL_GL_CONTEXT_PROFILE_ES
               : a.profile == gl_profile_core ? SDL_GL_CONTEXT_PROFILE_CORE
                                              : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, mask);
}
