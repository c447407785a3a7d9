/*
 * Keeps the list of loaded textures and answers lookups by name or by texture id, both by linear
 * search. register_texture stamps an entry with load_generation, find_texture renews the stamp
 * when the name is asked for again, and purge_textures frees entries whose stamp has fallen
 * behind, then the animations that lost their texture. A texture that is still wanted must
 * therefore be found again after load_generation changes and before the purge. Lookups find
 * nothing until the lists exist, and a full purge returns to that state.
 */
#include "render/texture_registry.h"

#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/render_options.h"
#include "render/texture_animation.h"
#include "render/texture_upload.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

growable_array texture_list;
growable_array alias_list;
growable_array animation_list;
int32_t load_generation;

namespace {

bool lists_made;

texture_entry* entry_at(int32_t i)
{
    return array_items<texture_entry*>(&texture_list)[i];
}

texture_entry* entry_for(texture_id texture)
{
    for (int32_t i = 0; i < texture_list.count; i++)
        if (entry_at(i)->texture == texture)
            return entry_at(i);
    return nullptr;
}

bool same_ignoring_case(const char* a, const char* b)
{
    for (;; a++, b++) {
        // tolower is undefined for negative values other than EOF, hence the casts. Equality is
        // tested before the terminator, so a string that is a prefix of the other fails where its
        // zero meets a letter.
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
        if (!*a)
            return true;
    }
}

void remove_at(growable_array* array, int32_t index)
{
    char* items = static_cast<char*>(array->items);
    const size_t size = static_cast<size_t>(array->element_size);
    // Removing index 1 of 4 moves two elements from slot 2 to slot 1; removing the last moves
    // none. The storage is not reallocated, so pointers to its start stay valid.
    memmove(items + index * size, items + (index + 1) * size, (array->count - index - 1) * size);
    array->count--;
}

} // namespace

void ensure_texture_lists()
{
    if (lists_made)
        return;
    array_init(&texture_list, sizeof(texture_entry*), 16);
    array_init(&alias_list, sizeof(texture_alias), 16);
    array_init(&animation_list, sizeof(animated_texture*), 16);
    lists_made = true;
}

texture_id find_texture(const char* name)
{
    if (!lists_made)
        return 0;
    texture_entry* found = nullptr;
    // The scan ends at the first entry matching either way, so an earlier case variant is taken
    // before a later exact match.
    for (int32_t i = 0; i < texture_list.count && !found; i++) {
        texture_entry* e = entry_at(i);
        if (strcmp(e->name, name) == 0)
            found = e;
        else if (same_ignoring_case(e->name, name)) {
            char message[1024];
            snprintf(message, sizeof message, "Warning: case mismatch on '%.900s'", name);
            console_print(message);
            found = e;
        }
    }
    if (!found)
        return 0;
    // Renewing the stamp makes later finds in the same generation skip this block, so the bytes
    // are added once per load.
    if (found->generation != 0 && found->generation != load_generation) {
        texture_memory_bytes += static_cast<uint32_t>(found->bytes);
        found->generation = load_generation;
    }
    return found->texture;
}

const char* get_texture_name(texture_id texture)
{
    texture_entry* e = lists_made ? entry_for(texture) : nullptr;
    return e ? e->name : nullptr;
}

const char* get_texture_info_text(texture_id texture)
{
    texture_entry* e = lists_made ? entry_for(texture) : nullptr;
    return e ? e->info_text : nullptr;
}

void register_texture(const char* name, texture_id texture, int32_t bytes, char* info_text)
{
    ensure_texture_lists();
    const size_t length = strlen(name);
    // The extra byte holds the terminator. Entry and name share one block, so a single
    // checked_free releases both.
    texture_entry* e =
        static_cast<texture_entry*>(xmalloc(static_cast<uint32_t>(offsetof(texture_entry, name) + length + 1)));
    e->texture = texture;
    e->generation = load_generation;
    e->bytes = bytes;
    e->info_text = info_text;
    memcpy(e->name, name, length + 1);
    array_append(&texture_list, &e);
}

// Stores the two pointers, not the characters, so both strings must outlive the alias.
int32_t add_texture_alias(const char* requested, const char* target)
{
    ensure_texture_lists();
    texture_alias alias = { requested, target };
    array_append(&alias_list, &alias);
    return alias_list.count - 1;
}

void purge_textures(int32_t all)
{
    if (!lists_made)
        return;
    char message[1024];
    // Walking backwards means remove_at only shifts entries already examined, so none is skipped.
    for (int32_t i = texture_list.count - 1; i >= 0; i--) {
        texture_entry* e = entry_at(i);
        if (!all && (e->generation == 0 || e->generation == load_generation))
            continue;
        if (render_options.verbose) {
            snprintf(message, sizeof message, "deleting tid %d (%.900s)", static_cast<int>(e->texture), e->name);
            console_print(message);
        }
        qzglDeleteTextures(1, &e->texture);
        if (e->info_text)
            checked_free(e->info_text);
        checked_free(e);
        remove_at(&texture_list, i);
    }
    animated_texture** animations = array_items<animated_texture*>(&animation_list);
    // Must follow the texture pass, because entry_for decides by what is left in texture_list;
    // with `all` that list is empty and every animation goes.
    for (int32_t i = animation_list.count - 1; i >= 0; i--) {
        animated_texture* a = animations[i];
        if (entry_for(a->texture))
            continue;
        if (render_options.verbose) {
            snprintf(message, sizeof message, "deleting anim %d for tid %d", static_cast<int>(i),
                     static_cast<int>(a->texture));
            console_print(message);
        }
        free_animated_texture(a);
        remove_at(&animation_list, i);
    }
    if (all) {
        array_free(&texture_list);
        array_free(&alias_list);
        array_free(&animation_list);
        lists_made = false;
    }
}
