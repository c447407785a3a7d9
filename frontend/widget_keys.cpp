// The widget kit's hit tests, key handlers and setters.
#include "frontend/widgets.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// A menu key that was never resolved (0) matches no event.
static int is_key(uint32_t key, uint32_t code)
{
    return code != 0 && key == code;
}

static int is_typed_printable(uint32_t key)
{
    // isprint is only defined for values of an unsigned char, so the range test has to come first.
    return key < 256 && isprint((int)key);
}

int mouse_in_rect(const hit_rect* rect)
{
    // The edges themselves are outside: a rectangle from 10 to 20 is hit at 11 to 19, and one
    // without width is never hit.
    return rect->x0 < mouse_x && mouse_x < rect->x1 && rect->y0 < mouse_y && mouse_y < rect->y1;
}

// The list ends with a NULL; where rectangles overlap, the earliest in the list wins.
int find_rect_under_mouse(hit_rect* const* list)
{
    if (!list)
        return -1;
    for (int i = 0; list[i]; i++)
        if (mouse_in_rect(list[i]))
            return i;
    return -1;
}

// Enter and space (32) work wherever the mouse is, a click only over the button.
int menu_key_activates(const menu_button* button, uint32_t key)
{
    if (is_key(key, menu_keys.enter) || is_key(key, menu_keys.keypad_enter) || key == 32)
        return 1;
    return is_key(key, menu_keys.cursor_left) && mouse_in_rect(&button->rect);
}

// Ignores case and returns the place of the match inside the option. "an" in "Banana" is tried
// from index 4 down and found at 3. With nothing typed the match is the option's end, not NULL, so
// every option matches.
const char* find_typed_text(const char* option)
{
    size_t typed = strlen(typeahead_text);
    size_t length = strlen(option);
    if (length < typed)
        return nullptr;
    // The rightmost match wins.
    for (size_t start = length - typed + 1; start-- > 0;) {
        size_t i = 0;
        while (i < typed && tolower((unsigned char)option[start + i]) == tolower((unsigned char)typeahead_text[i]))
            i++;
        if (i == typed)
            return option + start;
    }
    return nullptr;
}

static int option_has_typed_text(const menu_choice* choice, int32_t index)
{
    return find_typed_text(choice->options[index] ? choice->options[index] : "") != nullptr;
}

void handle_choice_key(menu_choice* choice, uint32_t key)
{
    // All choices share one typed text, so a key for another choice starts it afresh.
    if (choice != typeahead_choice) {
        typeahead_choice = choice;
        typeahead_text[0] = 0;
    }
    // Nothing can be selected in an empty list, and its index stays 0.
    if (choice->count <= 0) {
        choice->index = 0;
        return;
    }
    // Backspace clears the whole typed text, not its last character.
    if (key == 8) {
        typeahead_text[0] = 0;
        return;
    }
    if (key == 9) {
        // Tab looks for the next match after the current option and wraps around; with nothing
        // typed it simply steps on. The limit on tries ends the search when no option matches.
        int32_t index = (choice->index + 1) % choice->count;
        for (int32_t tries = 0; tries < choice->count && !option_has_typed_text(choice, index); tries++)
            index = (index + 1) % choice->count;
        choice->index = index;
        return;
    }
    if (is_typed_printable(key)) {
        size_t length = strlen(typeahead_text);
        if (length >= 255)
            return;
        // Appended on trial. The search starts at the current option, which therefore stays
        // selected as long as it still matches.
        typeahead_text[length] = (char)key;
        typeahead_text[length + 1] = 0;
        for (int32_t k = 0; k < choice->count; k++) {
            int32_t index = (choice->index + k) % choice->count;
            if (option_has_typed_text(choice, index)) {
                choice->index = index;
                return;
            }
        }
        // No option matches with the new character, so it is taken back and the earlier text
        // stays.
        typeahead_text[length] = 0;
        return;
    }
    if (is_key(key, menu_keys.enter) || is_key(key, menu_keys.keypad_enter) || is_key(key, menu_keys.right) ||
        (is_key(key, menu_keys.cursor_left) && mouse_in_rect(&choice->rect))) {
        typeahead_text[0] = 0;
        choice->index++;
    } else if (is_key(key, menu_keys.left)) {
        typeahead_text[0] = 0;
        choice->index--;
    }
    // Wraps both ways: left from 0 gives -1 and then the last option, right from the last gives 0.
    if (choice->index < 0)
        choice->index = choice->count - 1;
    if (choice->index >= choice->count)
        choice->index = 0;
}

void set_slider_value(menu_slider* slider, double value)
{
    float v = (float)value;
    // fmax returns the other argument for a NaN, so a NaN value ends up at the minimum.
    v = std::fmax(v, (float)slider->min);
    v = std::fmin(v, (float)slider->max);
    slider->value = v;
}

void handle_slider_key(menu_slider* slider, uint32_t key)
{
    if (is_key(key, menu_keys.left)) {
        set_slider_value(slider, slider->value - slider->step);
        return;
    }
    if (is_key(key, menu_keys.right)) {
        set_slider_value(slider, slider->value + slider->step);
        return;
    }
    if (!is_key(key, menu_keys.cursor_left) && key != menu_drag_code)
        return;
    if (!mouse_in_rect(&slider->rect))
        return;
    // The grab margin lets a click slightly past the bar still count; set_slider_value then clamps
    // it to the end value.
    if (mouse_x < slider->bar_left - slider_grab_margin || mouse_x > slider->bar_right + slider_grab_margin)
        return;
    int32_t bar = slider->bar_right - slider->bar_left;
    float fraction = bar > 0 ? (float)(mouse_x - slider->bar_left) / (float)bar : 0.0f;
    // Rounds to the nearest step. From 0 to 100 in steps of 5, on a bar 200 wide, a click 47 from
    // the left gives 23.5 / 5 + 0.5 = 5.2, so 5 steps and the value 25.
    double steps = std::floor((slider->max - slider->min) * fraction / slider->step + 0.5);
    set_slider_value(slider, slider->min + steps * slider->step);
}

// The text buffer must hold capacity + 1 bytes, as text[capacity] is written as the terminator.
void handle_text_field_key(menu_text_field* field, uint32_t key)
{
    int32_t length = (int32_t)strlen(field->text);
    if (is_key(key, menu_keys.left)) {
        if (field->cursor > 0)
            field->cursor--;
        if (field->cursor > length)
            field->cursor = length;
        return;
    }
    if (is_key(key, menu_keys.right)) {
        if (field->cursor < length)
            field->cursor++;
        return;
    }
    int32_t capacity = field->capacity;
    char* text = field->text;
    if (key == 8) {
        if (field->cursor <= 0)
            return;
        field->cursor--;
        // Closes the gap with everything up to and including text[capacity]. In "abcd" with the
        // cursor at 2, the "b" goes and the cursor stands at 1.
        memmove(text + field->cursor, text + field->cursor + 1, (size_t)(capacity - field->cursor));
        text[capacity] = 0;
        return;
    }
    // Delete removes the character at the cursor, which stays where it is.
    if (key == 127) {
        if (field->cursor >= length)
            return;
        memmove(text + field->cursor, text + field->cursor + 1, (size_t)(capacity - field->cursor));
        text[capacity] = 0;
        return;
    }
    if (key > 255 || !is_typed_printable(key) || field->cursor >= capacity)
        return;
    // Shifts from the end downwards so that no character is overwritten before it is copied. With
    // capacity 4, "x" typed at 1 into "abcd" gives "axbc". In any other mode the character at the
    // cursor is replaced.
    if (field->insert_mode == 1) {
        // The character at capacity - 1 drops off the end.
        for (int32_t i = capacity - 1; i > field->cursor; i--)
            text[i] = text[i - 1];
        text[capacity] = 0;
    }
    // At the end of the text this overwrites the terminator; the string still ends because
    // set_text_field fills the rest of the buffer with zeros.
    text[field->cursor++] = (char)key;
}

// Exact, case-sensitive match; the first of equal options wins, and without a match the index
// stays.
int set_choice_by_text(menu_choice* choice, const char* text)
{
    for (int32_t i = 0; i < choice->count; i++)
        if (choice->options[i] && strcmp(choice->options[i], text) == 0) {
            choice->index = i;
            return 1;
        }
    return 0;
}

// Only the pointer is stored, so the options must outlive their use by the choice. A negative
// count becomes 0, and an index outside the new list goes to 0.
void set_choice_options(menu_choice* choice, const char* const* options, int32_t count)
{
    choice->options = options;
    choice->count = count > 0 ? count : 0;
    if (choice->index >= choice->count || choice->index < 0)
        choice->index = 0;
}

const char* choice_text(const menu_choice* choice)
{
    if (!choice->options || choice->index < 0 || choice->index >= choice->count)
        return "";
    return choice->options[choice->index] ? choice->options[choice->index] : "";
}

int parse_finite_float(const char* text, float* out)
{
    float value;
    // "%f" also reads "inf" and "nan", hence the second test. Text after the number is ignored,
    // and on failure *out is left alone.
    if (sscanf(text, "%f", &value) != 1 || !std::isfinite(value))
        return 0;
    *out = value;
    return 1;
}

int set_slider_from_text(menu_slider* slider, const char* text)
{
    float value;
    if (!parse_finite_float(text, &value))
        return 0;
    // Clamped and still a success: "250" on a slider that ends at 100 sets 100 and returns 1.
    set_slider_value(slider, value);
    return 1;
}

int set_text_field(menu_text_field* field, const char* text)
{
    int32_t n = 0;
    while (n < field->capacity && text[n]) {
        field->text[n] = text[n];
        n++;
    }
    // Clears from the end of the text through text[capacity], the zeros that typing at the end
    // relies on. Text longer than the capacity is cut.
    memset(field->text + n, 0, (size_t)(field->capacity - n + 1));
    if (field->cursor > n)
        field->cursor = n;
    if (field->cursor < 0)
        field->cursor = 0;
    return 1;
}
