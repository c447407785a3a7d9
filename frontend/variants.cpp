/*
 * Turns the file index into the lists of textures that the four appearance choices offer. A list
 * pairs texture names with labels at equal indices, so the number a choice holds picks its texture
 * through variant_texture_name. The choices point straight into the label arrays, so a rebuilt
 * list must be attached again, and a choice must be detached before its list is freed. Bike
 * graphics depend on the chosen bike, whose name is first looked up in the prefix table.
 */
#include "frontend/variants.h"

#include "core/array.h"
#include "core/file_index.h"
#include "core/intern.h"
#include "core/text.h"
#include "frontend/menu_items.h"
#include "frontend/rider_setup.h"
#include "frontend/widgets.h"

#include <cstdio>
#include <cstring>

variant_list appearance_variants[variant_lists];

// Entry i belongs to entry i of bike_graphics_bike_names, so both tables must be edited together.
// Prefixes repeat where bikes share graphics: "450sxfv2016-" serves the 2016, 2017 and 2018
// 450sxf, and "cr125-" also serves "rs50cr".
const char* const bike_graphics_prefix[80] = {
    "450sxfv2016-", "crf450v2017-", "fc450v2016-", "kx450fv2016-", "rmz450v2018-", "yz450fv2014-",
    "450sxfv2016-", "crf450v2017-", "fc450v2016-", "kx450fv2016-", "rmz450-",      "yz450fv2014-",
    "450sxfv2016-", "crf450v2013-", "kx450fv2016-", "rmz450-",      "yz450fv2014-", "450sxfv2013-",
    "crf450v2013-", "kx450f-",      "rmz450-",      "yz450f-",      "450sxf-",      "crf450-",
    "kx450f-",      "rmz450-",      "yz450f-",      "350sxfv2016-", "350sxfv2013-", "350sxf-",
    "250sx-",       "cr250-",       "kx250-",       "rm250-",       "yz250-",       "250sxfv2016-",
    "crf250v2018-", "fc250v2016-",  "kx250fv2017-", "rmz250v2010-", "yz250fv2014-", "250sxfv2016-",
    "crf250v2014-", "fc250v2016-",  "kx250fv2017-", "rmz250v2010-", "yz250fv2014-", "250sxfv2016-",
    "crf250v2014-", "kx250fv2013-", "rmz250v2010-", "yz250fv2014-", "250sxfv2013-", "crf250v2010-",
    "kx250fv2013-", "rmz250v2010-", "yz250fv2010-", "250sxf-",      "crf250-",      "kx250f-",
    "rmz250-",      "yz250f-",      "crf250-",      "kx250f-",      "rmz250-",      "yz250f-",
    "crf250-",      "kx250f-",      "rmz250-",      "yz250f-",      "yz250f_se-",   "125sx-",
    "cr125-",       "kx125-",       "rm125-",       "yz125-",       "cr125-",       "kx125-",
    "rm125-",       "yz125-"};

const char* const bike_graphics_bike_names[80] = {
    "450sxf(2018)",  "crf450(2018)", "fc450(2018)",  "kx450f(2018)", "rmz450(2018)", "yz450f(2018)",
    "450sxf(2017)",  "crf450(2017)", "fc450(2017)",  "kx450f(2017)", "rmz450(2017)", "yz450f(2017)",
    "450sxf(2016)",  "crf450(2016)", "kx450f(2016)", "rmz450(2016)", "yz450f(2016)", "450sxf(2013)",
    "crf450(2013)",  "kx450f(2013)", "rmz450(2013)", "yz450f(2013)", "450sxf(2011)", "crf450(2011)",
    "kx450f(2011)",  "rmz450(2011)", "yz450f(2011)", "350sxf(2017)", "350sxf(2013)", "350sxf(2011)",
    "250sx(2012)",   "cr250(2007)",  "kx250(2006)",  "rm250(2008)",  "yz250(2012)",  "250sxf(2018)",
    "crf250(2018)",  "fc250(2018)",  "kx250f(2018)", "rmz250(2018)", "yz250f(2018)", "250sxf(2017)",
    "crf250(2017)",  "fc250(2017)",  "kx250f(2017)", "rmz250(2017)", "yz250f(2017)", "250sxf(2016)",
    "crf250(2016)",  "kx250f(2016)", "rmz250(2016)", "yz250f(2016)", "250sxf(2013)", "crf250(2013)",
    "kx250f(2013)",  "rmz250(2013)", "yz250f(2013)", "250sxf(2009)", "crf250(2009)", "kx250f(2009)",
    "rmz250(2009)",  "yz250f(2009)", "crf250(2008)", "kx250f(2008)", "rmz250(2008)", "yz250f(2008)",
    "crf250(2007)",  "kx250f(2007)", "rmz250(2007)", "yz250f(2007)", "yz250f_se(2006)", "125sx",
    "cr125",         "kx125",        "rm125",        "yz125",        "rs50cr",       "rs50kx",
    "rs50rm",        "rs50yz"};

// Exact, case-sensitive search; NULL leads the callers to a list with "default" alone.
const char* bike_graphics_prefix_of(const char* bike_name)
{
    for (int i = 0; i < 80; i++)
        if (strcmp(bike_graphics_bike_names[i], bike_name) == 0)
            return bike_graphics_prefix[i];
    return nullptr;
}

// A colour texture: not a normal or specular map.
static int is_variant_texture(const char* name)
{
    if (string_ends_with(name, ".png"))
        return !string_ends_with(name, "_norm.png") && !string_ends_with(name, "_spec.png");
    // A ".scram" name does not end in ".png", so its map suffixes need tests of their own.
    if (string_ends_with(name, ".png.scram"))
        return !string_ends_with(name, "_norm.png.scram") && !string_ends_with(name, "_spec.png.scram");
    return 0;
}

// The arrays' items are pointers, so array_append is given the address of the pointer and not the
// text.
static void append_pointer(growable_array* array, const char* pointer)
{
    array_append(array, &pointer);
}

void build_variant_list(variant_list* list, const char* const* index_names, const char* prefix)
{
    // The arrays are created on first use; a later rebuild only resets the counts and fills them
    // again.
    if (!list->names.items)
        array_init(&list->names, sizeof(const char*), 16);
    if (!list->labels.items)
        array_init(&list->labels, sizeof(const char*), 16);
    list->names.count = 0;
    list->labels.count = 0;
    // Each entry is appended to both arrays, here and in the loop, which keeps their indices in
    // step.
    append_pointer(&list->names, nullptr);
    append_pointer(&list->labels, intern_string("default"));
    size_t prefix_length = strlen(prefix);
    // A NULL index_names leaves the list with "default" only.
    for (int i = 0; index_names && index_names[i]; i++) {
        const char* name = index_names[i];
        if (!is_variant_texture(name))
            continue;
        // The prefix is compared with the file name alone, whatever folder it lies in.
        const char* slash = strrchr(name, '/');
        const char* base = slash ? slash + 1 : name;
        if (strncmp(base, prefix, prefix_length) != 0)
            continue;
        char buffer[1200];
        int scrambled = string_ends_with(name, ".scram");
        // The texture name is '@' and the path without ".scram" (6 characters), so a scrambled
        // file goes by its plain name: "a/wheels-red.png.scram" becomes "@a/wheels-red.png".
        snprintf(buffer, sizeof buffer, "@%.1100s", name);
        if (scrambled)
            buffer[strlen(buffer) - 6] = 0;
        append_pointer(&list->names, intern_string(buffer));
        snprintf(buffer, sizeof buffer, "%.1100s", base + prefix_length);
        // Cuts ".png.scram" (10 characters) or ".png" (4), so with the prefix gone
        // "wheels-red.png" is shown as "red".
        buffer[strlen(buffer) - (scrambled ? 10 : 4)] = 0;
        append_pointer(&list->labels, intern_string(buffer));
    }
}

void attach_variant_list(menu_choice* choice, const variant_list* list)
{
    // The choice keeps this pointer, and appending may move the array, so attach only after the
    // list is complete.
    set_choice_options(choice, array_items<const char*>(&list->labels), list->labels.count);
}

const char* variant_texture_name(const variant_list* list, int index)
{
    // "default" passes this test and gives NULL through its own entry.
    if (index < 0 || index >= list->names.count)
        return nullptr;
    return array_items<const char*>(&list->names)[index];
}

void free_variant_list(variant_list* list)
{
    array_free(&list->names);
    array_free(&list->labels);
}

// In the order of the variant_ enum, as are the prefixes in build_appearance_variant_lists; the
// three are matched by index alone.
static menu_choice* const appearance_choices[variant_lists] = {&rider_texture_choice, &head_texture_choice,
                                                               &bike_texture_choice, &wheel_texture_choice};

void build_appearance_variant_lists()
{
    const char* const* names = file_index_build();
    const char* const prefixes[variant_lists] = {"rider_body-", "rider_head-",
                                                 bike_graphics_prefix_of(choice_text(&bike_choice)), "wheels-"};
    for (int i = 0; i < variant_lists; i++) {
        // A bike without graphics of its own gets "default" alone.
        build_variant_list(&appearance_variants[i], prefixes[i] ? names : nullptr, prefixes[i] ? prefixes[i] : "");
        attach_variant_list(appearance_choices[i], &appearance_variants[i]);
    }
    // The reset comes before select_pending_textures, or it would undo the bike graphics selected
    // there.
    bike_texture_choice.index = 0;
    select_pending_textures();
}

void rebuild_bike_graphics_list()
{
    const char* prefix = bike_graphics_prefix_of(choice_text(&bike_choice));
    build_variant_list(&appearance_variants[variant_bike_graphics], prefix ? file_index_build() : nullptr,
                       prefix ? prefix : "");
    // The index carries over by number, not by texture: 3 stays 3 in a list of five, where it may
    // mean other graphics, and falls back to 0 in a list of two.
    attach_variant_list(&bike_texture_choice, &appearance_variants[variant_bike_graphics]);
}

void free_appearance_variant_lists()
{
    for (int i = 0; i < variant_lists; i++) {
        // Detached first, so that no choice is left pointing at freed labels.
        set_choice_options(appearance_choices[i], nullptr, 0);
        free_variant_list(&appearance_variants[i]);
    }
}
