// The bike setup: the setup items of the Bike Setup, Suspension and Gearing
// and Advanced Stability screens as a block of key=value lines (inside the
// configuration file and alone in "@setups/" files), the stability map that
// derives the handling values from one Stability value, the table that
// tracks which values changed since the last report, and the application of
// the setup to a rider.
#pragma once
#include <cstdint>

struct menu_slider;
struct rider_slot;
struct vfs_file;

// Handles one line of a setup block; 1 when the key is a setup key.
int read_setup_key(const char* key, const char* value);
void write_setup_block(vfs_file* file);
// Every item of the setup block back at its built-in default.
void reset_setup_settings();

// Texture names read before the variant lists exist: Riding Gear, Helmet,
// Bike Graphics, Wheel Graphics.
extern char pending_texture_names[4][1024];
// Selects the pending names in the four appearance choices.
void select_pending_textures();


// Sets the sixteen handling sliders from the stability map.
void apply_stability(int stability);

struct setup_change_entry {
    double last_value;
    int32_t changed;
    char letter;
    menu_slider* setting;
};
const int setup_change_count = 40;
extern setup_change_entry setup_change_table[setup_change_count];
// Remembers every setting's current value and clears the change marks.
void snapshot_setup_changes();

// Set by the race server: arcade handling is off for everyone.
extern int32_t server_disables_arcade;

void apply_rider_setup(rider_slot* slot);
// The mechanic's rule: a setup goes onto a bike only while it is nearly at
// rest; repeated refusals within 10 s are reported.
void apply_setup_if_stopped(rider_slot* slot);
extern double setup_refusal_time;

// Bike, appearance texture names, number and name, for the race server and
// demos; the short form when the long one would not fit.
void rider_identity_text(char* buffer, int capacity);
// The texture name chosen in an appearance choice of list `list`
// (variant_riding_gear ...), "" for none.
struct menu_choice;
const char* appearance_name(int list, const menu_choice* choice);
// After a race reset: the setup goes onto the viewed rider simulated here
// (NULL: none) when its bike stands still, then the change table starts
// again.
void apply_setup_after_race_reset(rider_slot* viewed);

// Reads "@setups/" + name line by line through read_setup_key and selects
// the pending textures; writes the setup block there. 1 on success.
int read_setup_file(const char* name);
int write_setup_file(const char* name);
