// What the GL context is asked for: the frame buffer's bits from the mode
// word and the sizes given to open_gl_display, and the version and profile
// from the requested version and the platform options.
#pragma once
#include <cstdint>

struct gl_attributes {
    int32_t red_bits, green_bits, blue_bits;
    int32_t alpha_bits;
    int32_t depth_bits;
    int32_t stencil_bits;
    int32_t accumulation_bits; // per channel: a quarter of the total asked for
    int32_t major, minor;
    int32_t profile; // gl_profile_core, gl_profile_es, or 0 for compatibility
};

// The platform options that override the requested version.
struct gl_option_values {
    int32_t gles;  // 1: an OpenGL ES context
    int32_t glcore; // 1: the core profile (desktop only)
    int32_t glmajor, glminor;
};

// Reads the options gles, glcore, glmajor and glminor, each defaulting to the
// requested version and profile.
gl_option_values read_gl_options(int32_t requested_major, int32_t requested_minor,
                                 int32_t requested_profile);

// The colour bits per channel for a colour depth: 32 and 24 give 8-8-8, 16
// gives 5-6-5, 15 gives 5-5-5, 8 gives 3-3-2.
void colour_bits_for_depth(int32_t depth, int32_t* red, int32_t* green, int32_t* blue);

// The attributes for a context of the given options. The desktop shaders need
// GL 3.2, so a desktop request below 3.2 becomes 3.2 of the same profile; an
// ES request below 3.0 becomes ES 3.0. Each raise is logged.
gl_attributes choose_gl_attributes(uint32_t mode_word, int32_t alpha_bits, int32_t depth_bits,
                                   int32_t stencil_bits, int32_t accumulation_bits,
                                   const gl_option_values& options);

// The same attributes for the desktop profile that glcore chooses, for when
// an ES context cannot be made.
gl_attributes desktop_fallback(gl_attributes es, const gl_option_values& options);

// Gives the attributes to SDL; they apply to windows created afterwards.
void set_sdl_gl_attributes(const gl_attributes& a);
