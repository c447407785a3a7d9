// The two search roots of game files: the home folder, where the program
// writes, and the game-data folder. Also path joining and showing the home
// folder in the system's file browser.
#pragma once

// Root i's path, ending in "/", or NULL past the last root. Root 0 is the
// home folder ($XDG_DATA_HOME or ~/.local/share, plus "/Velmoor/") when the
// system has one; the game-data folder ($QZ_HOME, else the one that goes
// with the program, see program_data_folder) comes next. The first call
// builds the list.
const char* get_search_root(int i);

// The number of the game-data root, or -1 when there is none.
int get_game_data_root();

// Frees the roots (at shutdown); a later get_search_root builds them again.
void free_search_roots();

// A new block (checked_malloc) holding a followed by b, with backslashes
// turned into slashes and each run of slashes reduced to one. NULL when a is
// NULL or memory runs out.
char* path_join(const char* a, const char* b);

// Creates root 0's folder and shows it in the file browser (the --open-home
// action).
void open_home_folder();

// The program open_home_folder runs with the folder as its one argument.
// Tests point it at a harmless program of their own.
extern const char* folder_browser_program;
