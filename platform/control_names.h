// Named controls: control names such as "Left Shift", "Mouse Left",
// "XInputGamepad0 button 3" or an alias like "joystick-a-1" turned into input
// codes and back. Used from the main thread only.
#pragma once
#include "platform/input_codes.h"

#include <cstdint>

struct display_input;

// The platform's own copy of a name (key, button and axis names), kept for the
// whole run; the same pointer for equal texts. NULL when out of memory.
const char* intern_name(const char* text);

// Adds an alias: `name` then stands for `target` (targets are not looked up
// again). A second alias for a name is refused with a log line. 1 or 0.
int add_alias(const char* name, const char* target);

// Forgets every alias (the program's start-up, or a test's, adds them anew).
void free_aliases();

// The alias target of a name, or the name itself.
const char* resolve_alias(const char* name);

// Compares two names ignoring case, with white space and "_" counted as the
// same blank (runs of blanks are not merged). 0 when they match, else the
// difference of the first characters that differ.
int compare_names_loosely(const char* a, const char* b);

// Resolves a control name: aliases, then the window's controls, the system's
// key names and the named keys (exactly, then loosely), then a "0x%x"
// scancode up to 0x1ff, then a device button ("Name.key[3]" or "Name button
// 3", index 0..255), which also switches that device's button events on.
// 1 with the code, 0 when the name names nothing (the empty name included).
int key_code_from_name(display_input* input, uint32_t* code, const char* name);

// The name of a code, which key_code_from_name reads back to the same code;
// NULL for a code nothing is known by.
const char* key_name_from_code(display_input* input, uint32_t code);
