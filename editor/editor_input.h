// The editor's share of every input event and of every tic: the routing of
// keys, mouse buttons and held buttons to the panel, the view and the
// current mode.
#pragma once
#include <cstdint>

// One input event; 1 when the editor used it, 0 when the front end handles
// it further (Tab always goes on).
int editor_key(uint32_t code, int32_t pressed);
// One editor step per tic: the update notice, the right-button pan and the
// held left button's action.
void editor_tic();

// The key-press status text ("Pressed 0x%02x ('%c')").
extern char editor_key_status[100];
