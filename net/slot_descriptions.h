// What the server tells of each slot's rider: bike model, the four
// appearance texture names, number and name, from a rider description
// "bike|gear|bike graphics|wheels|helmet\nnumber\nname". The track load
// builds the riders of a server race from them, the Multiplayer screen
// lists them.
//
// A texture name from the server is kept only when it is '@' followed by a
// name of the game's own texture variants (the riding gear, helmet and
// wheel lists, and for bike graphics the variants of the rider's bike), so
// a server cannot make the client open files of its choosing; anything
// else leaves the bike's own texture.
#pragma once
#include <cstdint>

struct grid_rider;

struct net_slot_record {
    const char* bike; // interned texts, NULL = none
    const char* rider_texture;
    const char* bike_texture;
    const char* wheel_texture;
    const char* head_texture;
    const char* name;
    char number[4]; // at most 3 characters
};
extern net_slot_record net_slot_descriptions[160];

// Stores the description for the slot (0..159; others are ignored). A field
// that is absent leaves the table entry as it was.
void set_slot_description(int32_t slot, const char* text);
// Every slot back to no description.
void clear_slot_descriptions();

// Number, bike and name of the slot ("" when unknown).
void net_slot_description(int32_t slot, const char** number, const char** bike, const char** name);
// The rider the server described for the slot; 0 when it described none.
int net_server_rider_identity(int32_t slot, grid_rider* rider);

// Which list a texture field is checked against.
enum net_texture_field { net_texture_rider, net_texture_head, net_texture_bike, net_texture_wheel };
// 1 when `name` may be used as the texture of that field for a rider on
// `bike` (see the head of this file).
int net_texture_name_allowed(int32_t field, const char* bike, const char* name);
