/*
 * Loads a terrain's heights and prepares its level-of-detail errors, and supplies the header and
 * samples for saving. Loading runs in a fixed order: the header sets the geometry, the geometry
 * sizes the arrays, the samples fill the current heights, and these are copied to the loaded
 * heights before the error pass reads them. The character after the header decides whether samples
 * come from the stream or from an image. Both routes scale samples with the header's range and can
 * feed the same digest.
 */
#include "terrain/heightfield_file.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/digest.h"
#include "core/file_problems.h"
#include "core/vfs_scanf.h"
#include "platform/log.h"
#include "render/image_readers.h"
#include "terrain/heightfield.h"
#include "terrain/lod_nodes.h"
#include "terrain/terrain_inputs.h"
#include "terrain/track_files.h"

namespace {

// Splits the sample low byte first, the order in which inline rows are digested, so equal samples
// give equal digests from either source.
void digest_sample(ripemd160_context* digest, uint16_t sample)
{
    uint8_t bytes[2] = {(uint8_t)(sample & 0xff), (uint8_t)(sample >> 8)};
    ripemd160_update(digest, bytes, 2);
}

// N x N samples straight from the stream, row by row. 0 when they run short.
int read_inline_samples(terrain* t, vfs_file* stream, ripemd160_context* digest)
{
    const int32_t n = t->n;
    uint8_t* row = (uint8_t*)xmalloc((uint32_t)(2 * n));
    // Held apart from the terrain: stores into the heights could otherwise
    // change them for all the compiler knows, and it would read them anew
    // for every sample.
    const float min_height = t->min_height, max_height = t->max_height;
    int ok = 1;
    for (int32_t r = 0; r < n && ok; r++) {
        // A short row ends the loop through ok, so the row buffer is still freed below.
        if (vfs_read(stream, row, 2 * n) != 2 * n) {
            ok = 0;
            break;
        }
        if (digest) ripemd160_update(digest, row, (uint32_t)(2 * n));
        float* heights = t->heights + (size_t)r * n;
        for (int32_t c = 0; c < n; c++)
            heights[c] = sample_to_height((uint16_t)(row[2 * c] | (row[2 * c + 1] << 8)), min_height, max_height);
    }
    checked_free(row);
    return ok;
}

// The samples of "terrain.png": pixel (min(c, w - 1), min(r, h - 1)) for
// element (c, r). An unreadable image leaves a flat field at the minimum.
void read_image_samples(terrain* t, const char* folder, ripemd160_context* digest)
{
    char name[1024];
    snprintf(name, sizeof name, "%s/terrain.png", folder ? folder : "");
    uint16_t* samples = NULL;
    int32_t w = 0, h = 0;
    // The folder is tested first, so without one no read is attempted. A failure here is not
    // passed on: the load continues with flat ground and nothing enters the digest.
    if (!folder || !read_png_grey16(name, &samples, &w, &h) || w < 1 || h < 1) {
        checked_free(samples);
        for (size_t k = 0; k < (size_t)t->n * t->n; k++) t->heights[k] = t->min_height;
        return;
    }
    terrain_loading_progress("Loading heights");
    image_samples_to_heights(t, samples, w, h, digest);
    checked_free(samples);
}

// Undoes allocate_heights. The loaded heights point into the block that starts at heights, so they
// are only cleared, never freed on their own.
void release_heights(terrain* t)
{
    checked_free(t->heights);
    checked_free(t->node_bits);
    t->heights = NULL;
    t->loaded_heights = NULL;
    t->node_bits = NULL;
}

} // namespace

void image_samples_to_heights(terrain* t, const uint16_t* samples, int32_t w, int32_t h, ripemd160_context* digest)
{
    const int32_t n = t->n;
    for (int32_t r = 0; r < n; r++) {
        // With h = 3, rows 2, 3, 4 and so on all read image row 2; an image larger than the field
        // is cut off, not scaled.
        const uint16_t* row = samples + (size_t)(r < h ? r : h - 1) * w;
        for (int32_t c = 0; c < n; c++) {
            uint16_t s = row[c < w ? c : w - 1];
            if (digest) digest_sample(digest, s);
            t->heights[(size_t)r * n + c] = sample_to_height(s, t->min_height, t->max_height);
        }
    }
}

int read_heightfield(terrain* t, vfs_file* stream, const char* folder)
{
    int32_t level = 0;
    float spacing = 0, min_height = 0, max_height = 0;
    // All four values must be read and pass the check before anything is allocated, so this
    // failure has nothing to release.
    if (vfs_scanf(stream, "%d %f %f %f ", &level, &spacing, &min_height, &max_height) != 4 ||
        !heightfield_parameters_valid(level, spacing, min_height, max_height)) {
        char asked[1024], shown[1040];
        track_file_name(asked, sizeof asked, folder, "terrain.hf", "");
        shown_file_name(shown, sizeof shown, asked, stream);
        report_file_problem("%s: Bad height field parameters", shown);
        return 0;
    }
    // Only ':' selects inline samples; any other character, or the end of the stream, leads to the
    // image.
    int next = vfs_getc(stream);
    set_heightfield_geometry(t, level, spacing, min_height, max_height);
    allocate_heights(t);
    terrain_loading_progress("Loading heights");

    // The height digest is only ever logged, at verbose level 2.
    const int logged = render_options.verbose == 2;
    ripemd160_context digest;
    ripemd160_init(&digest);
    if (next == ':') {
        if (!read_inline_samples(t, stream, logged ? &digest : nullptr)) {
            // The error arrays do not exist yet, so the heights and node bits are all there is to
            // give back.
            release_heights(t);
            return 0;
        }
    } else {
        read_image_samples(t, folder, logged ? &digest : nullptr);
    }
    if (logged) {
        ripemd160_final(&digest);
        // Twenty bytes at two digits each, plus the terminating zero. Each snprintf overwrites the
        // zero left by the one before.
        char hex[41];
        for (int k = 0; k < 20; k++) snprintf(hex + 2 * k, 3, "%02x", digest.digest[k]);
        log_printf("%s\n", hex);
    }

    keep_loaded_heights(t);
    uint32_t error_bytes = (uint32_t)(lod_node_count(t->level) * sizeof(float));
    t->node_errors = (float*)xmalloc(error_bytes);
    // The pass writes its radii into this second array and swaps the two pointers at the end, so
    // both need the full node count.
    t->node_errors_next = (float*)xmalloc(error_bytes);
    memset(t->node_errors, 0, error_bytes);
    memset(t->node_errors_next, 0, error_bytes);
    terrain_loading_progress("Loading heights");
    // Needs both arrays, since it returns without work if either is null. The unlimited budget
    // lets the whole pass finish in this call, leaving the new radii in node_errors.
    compute_lod_errors(t, lod_unlimited_budget);
    terrain_loading_done("Loading heights");
    return 1;
}

// The range comes from the caller, not from the record; it has to be the one given to
// heights_as_samples, or the saved samples will load as different heights.
int write_heightfield_header(vfs_file* stream, const terrain* t, float min_height, float max_height)
{
    return vfs_printf(stream, "%d %f %f %f\n", t->level, t->spacing, min_height, max_height) > 0;
}

// The caller owns the returned buffer. Heights outside the given range are saturated, so a range
// narrower than the field's flattens its extremes.
uint16_t* heights_as_samples(const terrain* t, float min_height, float max_height)
{
    const size_t count = (size_t)t->n * t->n;
    uint16_t* samples = (uint16_t*)xmalloc((uint32_t)(count * sizeof(uint16_t)));
    for (size_t k = 0; k < count; k++) samples[k] = height_to_sample(t->heights[k], min_height, max_height);
    return samples;
}
