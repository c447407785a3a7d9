// load_texture: aliases, the lookup, the reader chosen by the file's first
// token, LINK files and ".seq" animated textures, and registration.
#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"
#include "core/intern.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"
#include "render/render_options.h"
#include "render/texture_animation.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Bounds of ".seq" files, so that a small file cannot ask for unbounded
// memory by naming one picture many times.
const int32_t seq_max_images = 256;
// Together with the image cap this also keeps the record's size well inside the 32 bits it is
// allocated with.
const int32_t seq_max_sequence = 65536;

const char white_texture_name[] = "@colors/white.png";

bool power_of_two(int32_t side)
{
    // A power of two shares no bits with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero and negative sides are refused first.
    return side > 0 && (side & (side - 1)) == 0;
}

// Removes white space at both ends, in place.
char* trim(char* text)
{
    // The casts matter because isspace is undefined for negative char values. The result may point
    // inside the buffer, so it must not be freed in the buffer's place.
    while (*text && isspace(static_cast<unsigned char>(*text)))
        text++;
    size_t length = strlen(text);
    while (length > 0 && isspace(static_cast<unsigned char>(text[length - 1])))
        text[--length] = 0;
    return text;
}

int32_t wrapping_flags(const char* name)
{
    // The marker must stand right before a dot, as in "road-hrepeat.png". The leading dash keeps
    // "-repeat." from matching inside "-hrepeat." or "-vrepeat.".
    int32_t flags = 0;
    if (strstr(name, "-hrepeat."))
        flags |= upload_repeat_s;
    if (strstr(name, "-vrepeat."))
        flags |= upload_repeat_t;
    if (strstr(name, "-repeat."))
        flags |= upload_repeat_s | upload_repeat_t;
    return flags;
}

void print_line(const char* format, const char* text)
{
    // The format must hold exactly one string conversion; callers give it a precision so that a
    // long name does not push the rest of the message out of the buffer.
    char message[1024];
    snprintf(message, sizeof message, format, text);
    console_print(message);
}

void register_loaded(const char* name, texture_id texture, uint64_t bytes_before, int32_t width, int32_t height,
                     char* info_text, bool warn_size)
{
    if (warn_size && (!power_of_two(width) || !power_of_two(height)))
        print_line("Warning: Non power of 2 texture '%.950s'", name);
    // The texture is charged with the growth of the global byte count, so bytes_before has to be
    // read before the upload.
    register_texture(name, texture, static_cast<int32_t>(texture_memory_bytes - bytes_before), info_text);
}

texture_id load_link(const char* name, vfs_file* stream)
{
    // Pointing at the white texture first ends a chain of links that leads
    // back to itself. The alias is kept by index: loading the target may
    // grow the list and move it.
    const int32_t alias = add_texture_alias(intern_string(name), intern_string(white_texture_name));
    char text[1024];
    int32_t got = vfs_read(stream, text, sizeof text - 1);
    // A failed or empty read becomes an empty string; the read leaves one byte for this
    // terminator.
    text[got > 0 ? got : 0] = 0;
    // load_texture relies on this close, as it returns straight from the LINK case. Closing before
    // the recursive load also means a chain of links does not hold its files open.
    vfs_close(stream);
    const char* target = trim(text);
    // If the target is refused or does not load, the alias stays on the white texture, so this
    // call returns 0 but later requests for the name are sent to white.
    if (!texture_name_is_contained(target, name))
        return 0;
    // With A linking to B and B back to A, the inner request for A finds its alias and loads
    // white, which both links then return.
    texture_id texture = load_texture(target);
    if (texture) {
        // load_texture follows one alias step only, so the alias stores the name the texture was
        // finally registered under rather than the target, which may be a link itself.
        const char* registered = get_texture_name(texture);
        if (registered)
            array_items<texture_alias>(&alias_list)[alias].target = intern_string(registered);
    }
    return texture;
}

// Reads the images of a ".seq" file into the record; prints what went wrong
// and returns 0 when one cannot be read or they do not match.
int read_seq_images(vfs_file* stream, animated_texture* a, const char* name)
{
    char message[1024];
    for (int32_t i = 0; i < a->image_count; i++) {
        char token[16];
        int got = vfs_scanf(stream, "%15s", token);
        image_pyramid& image = a->images[i];
        if (got == 1 && strcmp(token, "W7") == 0) {
            image.channels = 4;
            // Pixels go straight into the record, so on failure the caller releases the frames
            // read so far by freeing the record.
            if (!read_predictive_rgba(token, stream, &image.pixels, &image.width, &image.height)) {
                snprintf(message, sizeof message, "Error reading .seq frame %d", static_cast<int>(i));
                console_print(message);
                return 0;
            }
        } else if (got == 1 && strcmp(token, "PNG") == 0) {
            char line[1024];
            if (!vfs_gets(stream, line, sizeof line)) {
                console_print("EOF while reading .seq");
                return 0;
            }
            // The rest of the line still has the space after the token and the line ending,
            // neither of which belongs to the file name.
            char* png_name = trim(line);
            if (!file_name_is_contained(png_name, name))
                return 0;
            char* info = nullptr;
            if (!read_png(png_name, &image.pixels, &image.width, &image.height, &image.channels, &info)) {
                print_line("Can't read %.900s", png_name);
                return 0;
            }
            if (info)
                checked_free(info);
        } else if (got < 0) {
            console_print("EOF while reading .seq");
            return 0;
        } else {
            snprintf(message, sizeof message, "Error reading .seq frame %d", static_cast<int>(i));
            console_print(message);
            return 0;
        }
        // Done before the comparison below, so it is the fitted sizes that have to agree.
        fit_image_to_budget(&image.pixels, &image.width, &image.height, image.channels,
                            render_options.seq_frame_budget, 0);
    }
    // Frames must match because they overwrite one texture's storage in place, and custom frames
    // take their row length from image 0.
    for (int32_t i = 1; i < a->image_count; i++) {
        if (a->images[i].width != a->images[0].width || a->images[i].height != a->images[0].height) {
            console_print("Width/height mismatch reading .seq");
            return 0;
        }
        if (a->images[i].channels != a->images[0].channels) {
            console_print("Depth mismatch reading .seq");
            return 0;
        }
    }
    return 1;
}

// An "ANIM1" file after its token. The texture, or 0 when the file is not a
// usable animation.
texture_id load_animation(const char* name, vfs_file* stream, int32_t flags, uint64_t bytes_before)
{
    int32_t length = 0, images = 0, period = 0, loop = 0;
    if (vfs_scanf(stream, "%d %d %d %d", &length, &images, &period, &loop) != 4 || length < 1 || images < 1)
        return 0;
    // Steps are divided by the period and index the images.
    if (period < 1 || length > seq_max_sequence || images > seq_max_images) {
        print_line("Bad counts in .seq file %.900s", name);
        return 0;
    }
    animated_texture* a = allocate_animated_texture(length, images, period, loop);
    for (int32_t i = 0; i < length; i++) {
        if (vfs_scanf(stream, "%d ", &a->sequence[i]) != 1) {
            free_animated_texture(a);
            return 0;
        }
        // This check is what lets animation_image_at and the update index the images without
        // testing again.
        if (a->sequence[i] < 0 || a->sequence[i] >= images) {
            print_line("Bad image index in .seq file %.900s", name);
            free_animated_texture(a);
            return 0;
        }
    }
    if (!read_seq_images(stream, a, name)) {
        free_animated_texture(a);
        return 0;
    }
    // Recording what is uploaded here spares the first update a second upload when the same image
    // is due.
    a->current_image = a->sequence[0];
    const image_pyramid& shown = a->images[a->current_image];
    a->texture = upload_texture(shown.pixels, shown.width, shown.height, shown.channels, flags);
    // From here the record stays reachable through the list, and its pixels are kept in memory
    // because later steps upload from them.
    array_append(&animation_list, &a);
    register_loaded(name, a->texture, bytes_before, shown.width, shown.height, nullptr, false);
    return a->texture;
}

texture_id load_png_texture(const char* name, int32_t reduction, int32_t flags, uint64_t bytes_before)
{
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, channels = 0;
    char* info = nullptr;
    if (!read_png(name, &pixels, &width, &height, &channels, &info))
        return 0;
    // 2 compresses every PNG texture, 1 only those whose info text contains "[compress]".
    const int32_t compression = render_options.texture_compression;
    if (compression == 2 || (compression == 1 && info && strstr(info, "[compress]")))
        flags |= upload_compressed;
    texture_id texture = reduce_and_upload_texture(pixels, width, height, channels, reduction, flags, name);
    checked_free(pixels);
    if (!texture) {
        if (info)
            checked_free(info);
        return 0;
    }
    // The info text is handed over with the registration, so it is freed here only on the failure
    // path above.
    register_loaded(name, texture, bytes_before, width, height, info, true);
    return texture;
}

} // namespace

int texture_name_is_contained(const char* name, const char* source)
{
    // The leading '!' is an instruction to load_texture, not part of the path, so it is skipped
    // before the check.
    return file_name_is_contained(name[0] == '!' ? name + 1 : name, source);
}

texture_id load_texture(const char* requested)
{
    const uint64_t bytes_before = texture_memory_bytes;
    ensure_texture_lists();
    int32_t reduction = render_options.texture_reduction;
    const char* name = requested;
    // '!' asks for full size, but the mark is dropped before the lookup, so a texture already
    // registered under the name is returned as it was loaded.
    if (name[0] == '!') {
        reduction = 0;
        name++;
    }
    texture_alias* aliases = array_items<texture_alias>(&alias_list);
    for (int32_t i = 0; i < alias_list.count; i++)
        if (strcmp(aliases[i].requested, name) == 0) {
            if (aliases[i].target)
                name = aliases[i].target;
            break;
        }
    // Searched after the alias step, so an aliased request shares its target's texture.
    if (texture_id found = find_texture(name))
        return found;

    vfs_file* stream = vfs_open(name, "rb");
    if (!stream) {
        if (render_options.verbose)
            print_line("Can't open texture \"%.900s\"", name);
        return 0;
    }
    char token[16];
    // At most 15 characters plus the terminator fit the token. A file with no token at all ends
    // here, without a try as PNG.
    if (vfs_scanf(stream, "%15s", token) != 1) {
        vfs_close(stream);
        return 0;
    }
    const int32_t flags = wrapping_flags(name);
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, channels = 0;
    int read = 0;
    if (strcmp(token, "W7") == 0) {
        channels = 4;
        read = read_predictive_rgba(token, stream, &pixels, &width, &height);
    } else if (strcmp(token, "W6") == 0) {
        channels = 3;
        read = read_predictive_rgb(token, stream, &pixels, &width, &height);
    } else if (strcmp(token, "P3") == 0 || strcmp(token, "P6") == 0) {
        channels = 3;
        read = read_ppm(token, stream, &pixels, &width, &height);
    } else if (strcmp(token, "ANIM1") == 0) {
        texture_id texture = load_animation(name, stream, flags, bytes_before);
        vfs_close(stream);
        // A file that starts like an animation but is not usable gets one more chance as a PNG of
        // the same name.
        return texture ? texture : load_png_texture(name, reduction, flags, bytes_before);
    } else if (strcmp(token, "LINK") == 0)
        return load_link(name, stream);
    // The PNG reader is given the name rather than this stream, so the stream is finished with by
    // now.
    vfs_close(stream);
    if (read) {
        texture_id texture = reduce_and_upload_texture(pixels, width, height, channels, reduction, flags, name);
        checked_free(pixels);
        if (texture) {
            register_loaded(name, texture, bytes_before, width, height, nullptr, true);
            return texture;
        }
    }
    // The usual route for PNG files, whose first token matches none above, and the fallback when
    // another reader or its upload fails.
    return load_png_texture(name, reduction, flags, bytes_before);
}
