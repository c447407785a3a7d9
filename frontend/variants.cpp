#include "frontend/variants.h"

#include "core/array.h"
#include "core/intern.h"
#include "core/text.h"
#include "frontend/widgets.h"

#include <cstdio>
#include <cstring>

variant_list appearance_variants[variant_lists];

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

// A colour texture: not a normal or specular map.
static int is_variant_texture(const char* name)
{
    if (string_ends_with(name, ".png"))
        return !string_ends_with(name, "_norm.png") && !string_ends_with(name, "_spec.png");
    if (string_ends_with(name, ".png.scram"))
        return !string_ends_with(name, "_norm.png.scram") && !string_ends_with(name, "_spec.png.scram");
    return 0;
}

static void append_pointer(growable_array* array, const char* pointer)
{
    array_append(array, &pointer);
}

void build_variant_list(variant_list* list, const char* const* index_names, const char* prefix)
{
    if (!list->names.items)
        array_init(&list->names, sizeof(const char*), 16);
    if (!list->labels.items)
        array_init(&list->labels, sizeof(const char*), 16);
    list->names.count = 0;
    list->labels.count = 0;
    append_pointer(&list->names, nullptr);
    append_pointer(&list->labels, intern_string("default"));
    size_t prefix_length = strlen(prefix);
    for (int i = 0; index_names && index_names[i]; i++) {
        const char* name = index_names[i];
        if (!is_variant_texture(name))
            continue;
        const char* slash = strrchr(name, '/');
        const char* base = slash ? slash + 1 : name;
        if (strncmp(base, prefix, prefix_length) != 0)
            continue;
        char buffer[1200];
        int scrambled = string_ends_with(name, ".scram");
        snprintf(buffer, sizeof buffer, "@%.1100s", name);
        if (scrambled)
            buffer[strlen(buffer) - 6] = 0;
        append_pointer(&list->names, intern_string(buffer));
        snprintf(buffer, sizeof buffer, "%.1100s", base + prefix_length);
        buffer[strlen(buffer) - (scrambled ? 10 : 4)] = 0;
        append_pointer(&list->labels, intern_string(buffer));
    }
}

void attach_variant_list(menu_choice* choice, const variant_list* list)
{
    set_choice_options(choice, array_items<const char*>(&list->labels), list->labels.count);
}

const char* variant_texture_name(const variant_list* list, int index)
{
    if (index < 0 || index >= list->names.count)
        return nullptr;
    return array_items<const char*>(&list->names)[index];
}

void free_variant_list(variant_list* list)
{
    array_free(&list->names);
    array_free(&list->labels);
}
