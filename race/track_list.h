// The installed tracks, found once at start-up: every folder of the file
// index that holds a height field, with its title from the folder's "desc"
// file, sorted by title. The titles and the count are the options of the
// menus' Track choice; the choice's selected index is `chosen_track`, the
// entry the next offline track load takes.
#pragma once
#include <cstdint>

struct track_list_record {
    char** folders; // without '@'
    char** titles;  // parallel to the folders
    int32_t count;
    int32_t chosen_track;
};

extern track_list_record track_list;

// Builds `track_list` from the file index (built on first use); 1 when at
// least one track was found, else 0 with the list empty.
int32_t scan_tracks();

// 1 when the folder is one of the list's (byte comparison).
int track_list_has_folder(const char* folder);

// The list's title of the folder, or NULL when it is not listed.
const char* track_list_title(const char* folder);

// Frees the list (shutdown, or before scanning again); the first entry is
// chosen again.
void free_track_list();

// Sorts the first `count` entries of both arrays together by title, without
// regard to ASCII case, keeping the order of equal titles.
void sort_tracks_by_title(char** folders, char** titles, int32_t count);
