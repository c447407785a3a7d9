/*
 * Translates between control names and input codes through tables searched in a fixed order. A
 * name first passes once through the alias list, then the window's controls, the system's key
 * names and the named keys, and after those it is parsed as a scancode or a device button. The way
 * back tries the same tables and makes up a parseable text when none has a name. The interned
 * names, the aliases and the table of system names are shared without a lock, and the last is
 * filled on first use.
 */
#include "platform/control_names.h"

#include "platform/display_input.h"
#include "platform/log.h"
#include "platform/scancodes.h"
#include "platform/sdl_keys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct special_control {
    uint32_t code;
    const char* name;
};

const special_control specials[] = {
    { input_code_close, "Close" },
    { input_code_mouse_left, "Mouse Left" },
    { input_code_mouse_middle, "Mouse Middle" },
    { input_code_mouse_right, "Mouse Right" },
};
const int32_t special_count = 4;

// The interned names, sorted by strcmp; each node holds its text behind it.
struct name_node {
    name_node* next;
    // Holds the terminator of an empty text; a longer text runs on into the extra bytes of the
    // allocation.
    char text[1];
};
name_node* interned_names;

// Newest first; both texts live in the node's one allocation.
struct alias_node {
    alias_node* next;
    const char* name;
    const char* target;
};
alias_node* aliases;

// Indexed by scancode. An empty string marks a key without a system name, or one whose name could
// not be stored.
const char* system_names[scancode_count];
bool system_names_built;

void build_system_names()
{
    if (system_names_built)
        return;
    for (int32_t s = 0; s < scancode_count; s++) {
        const char* name = system_key_name(s);
        const char* interned = name[0] ? intern_name(name) : nullptr;
        system_names[s] = interned ? interned : "";
    }
    system_names_built = true;
}

typedef int (*name_compare)(const char*, const char*);

int compare_exactly(const char* a, const char* b)
{
    return strcmp(a, b);
}

// The table order decides when a name occurs twice: the first match wins. Needs build_system_names
// to have run, since the entries are null before that. Without a match the code is left untouched.
int find_key_name(const char* name, name_compare compare, uint32_t* code)
{
    for (int32_t i = 0; i < special_count; i++) {
        if (compare(specials[i].name, name) == 0) {
            *code = specials[i].code;
            return 1;
        }
    }
    for (int32_t s = 0; s < scancode_count; s++) {
        if (compare(system_names[s], name) == 0) {
            *code = input_code_key_base + (uint32_t)s;
            return 1;
        }
    }
    for (int32_t i = 0; i < named_key_count; i++) {
        if (compare(named_keys[i].name, name) == 0) {
            *code = input_code_key_base + (uint32_t)named_keys[i].scancode;
            return 1;
        }
    }
    return 0;
}

// Takes an unsigned char because isspace and tolower are undefined for negative values other than
// EOF.
int loose_char(unsigned char c)
{
    if (isspace(c) || c == '_')
        return ' ';
    return tolower(c);
}

} // namespace

// The link points at the pointer to change, so a new first node needs no case of its own. With "A"
// and "C" stored, "B" stops at "C" and is put in before it.
const char* intern_name(const char* text)
{
    name_node** link = &interned_names;
    while (*link) {
        int order = strcmp((*link)->text, text);
        if (order == 0)
            return (*link)->text;
        if (order > 0)
            break;
        link = &(*link)->next;
    }
    size_t length = strlen(text);
    // The node's own size already includes a byte of text, which leaves room for the terminator.
    name_node* node = (name_node*)malloc(sizeof(name_node) + length);
    if (!node)
        return nullptr;
    memcpy(node->text, text, length + 1);
    node->next = *link;
    *link = node;
    return node->text;
}

void free_aliases()
{
    while (aliases) {
        alias_node* next = aliases->next;
        free(aliases);
        aliases = next;
    }
}

int add_alias(const char* name, const char* target)
{
    for (alias_node* a = aliases; a; a = a->next) {
        if (strcmp(a->name, name) == 0) {
            log_printf("Second alias for '%s' ('%s') ignored\n", name, target);
            return 0;
        }
    }
    size_t name_size = strlen(name) + 1;
    size_t target_size = strlen(target) + 1;
    alias_node* node = (alias_node*)malloc(sizeof(alias_node) + name_size + target_size);
    if (!node) {
        log_printf("Can't alias %s to %s -- out of memory\n", name, target);
        return 0;
    }
    char* texts = (char*)(node + 1);
    memcpy(texts, name, name_size);
    memcpy(texts + name_size, target, target_size);
    node->name = texts;
    node->target = texts + name_size;
    node->next = aliases;
    aliases = node;
    return 1;
}

// An alias's target belongs to the alias list and is valid only until free_aliases; otherwise the
// caller's own pointer comes back.
const char* resolve_alias(const char* name)
{
    for (alias_node* a = aliases; a; a = a->next)
        if (strcmp(a->name, name) == 0)
            return a->target;
    return name;
}

int compare_names_loosely(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;;) {
        int x = loose_char(*p);
        int y = loose_char(*q);
        // When one text ends first, its 0 differs from the other's character, so neither is read
        // past its end.
        if (x != y || x == 0)
            return x - y;
        p++;
        q++;
    }
}

int key_code_from_name(display_input* input, uint32_t* code, const char* name)
{
    // The empty name would otherwise match the first key the system leaves
    // unnamed: a control left blank in the configuration binds nothing.
    if (!name[0])
        return 0;
    name = resolve_alias(name);
    if (!name[0])
        return 0;
    build_system_names();
    // The exact pass covers the tables completely before the loose one starts, so a loose match in
    // an early table cannot hide an exact match in a later one.
    if (find_key_name(name, compare_exactly, code) || find_key_name(name, compare_names_loosely, code))
        return 1;

    unsigned int number;
    if (sscanf(name, "0x%x", &number) == 1) {
        // A hexadecimal number out of range ends the search; it is not tried as a device name.
        if (number >= (unsigned int)scancode_count)
            return 0;
        *code = input_code_key_base + number;
        return 1;
    }

    char device_name[device_name_max + 1];
    int index;
    if (sscanf(name, "%63[^.].key[%d]", device_name, &index) != 2 &&
        sscanf(name, "%63s button %d", device_name, &index) != 2)
        return 0;
    if (index < 0 || index > 255)
        return 0;
    input_device* device = find_device(input, device_name);
    if (!device || device->button_count <= index)
        return 0;
    // Devices deliver button events only once one of their buttons is bound.
    device->key_events = device->ops->enable_keys(device);
    *code = device->device_id | (uint32_t)index;
    return 1;
}

// The result is a table entry or an interned text, so the caller does not free it. It can also be
// null when a made-up name cannot be stored.
const char* key_name_from_code(display_input* input, uint32_t code)
{
    build_system_names();
    for (int32_t i = 0; i < special_count; i++)
        if (specials[i].code == code)
            return specials[i].name;

    // Fits the 1000 characters that the device format lets through, plus " button " and the
    // number.
    char text[1100];
    if (code >= input_code_key_base && code < input_code_key_base + (uint32_t)scancode_count) {
        int32_t s = (int32_t)(code - input_code_key_base);
        if (system_names[s][0])
            return system_names[s];
        for (int32_t i = 0; i < named_key_count; i++)
            if (named_keys[i].scancode == s)
                return named_keys[i].name;
        // Scancode 500 gives "0x1f4", which the hexadecimal form in key_code_from_name turns back
        // into 500.
        snprintf(text, sizeof text, "0x%x", (unsigned)s);
        return intern_name(text);
    }

    // The device id fills the upper 16 bits and the button index the lower 16: for a device with
    // id 0x30000, code 0x30005 is button 5.
    uint32_t id = code & 0xffff0000u;
    for (input_device* d = input->devices; d; d = d->next) {
        if (d->device_id == id) {
            // The whole index: a device may have more than 256 buttons, and a
            // name cut to 8 bits would bind a different one.
            snprintf(text, sizeof text, "%.1000s button %d", d->name, (int)(code & 0xffff));
            return intern_name(text);
        }
    }
    return nullptr;
}
