// The decals of mode 15 as the editor sees them: the current decal (the one
// moved, turned and copied), the selection of other decals that follow it,
// the "Hide different" filter, the level a copy is inserted at, and the
// operations on the selection (select, delete, move along, scale). Every
// change goes through the terrain's decal operations, which keep the decal
// buckets and the ground texture in step; decal edits are not blocked by the
// edit lock.
#pragma once
#include <cstdint>

struct decal;

// 1 when the current decal names a decal of the list.
int current_decal_valid();
// 1 when decal i passes "Hide different": always with "No"; with "Yes" only
// when it has the current decal's colour texture (none without a current
// decal).
int editor_decal_shown(int32_t i);
// The handle of a decal: 4 icon units behind its centre, against its angle.
void editor_decal_handle(const decal& d, float* x, float* z);
// Sets a decal's angle with its sine and cosine.
void editor_turn_decal(decal* d, float angle);
// An angle that left [-pi, pi] brought back into [-pi, pi).
float editor_wrapped_angle(float angle);

// Where a copy of decal i goes in the list by the Level choice: the end
// ("Top"), the start of the run of its texture that ends at i ("Under
// Current"), just past the run that starts at i ("Over Current"), or 0
// ("Bottom").
int32_t decal_insert_index(int32_t i);

// Moves and turns every selected decal with the change from `old_record` to
// `new_record`, their distances from it multiplied by `factor`.
void move_decal_selection(const decal& old_record, const decal& new_record, float factor);
// The selected decals' distances from the current decal times `factor`.
void scale_decal_selection(float factor);
// Adds to the selection (toggle: or takes out of it) every decal but the
// current one whose centre or handle lies within max(pick radius, radius) of
// the cursor.
void select_decals_near(float radius, int toggle);
// Deletes every decal whose centre lies within `radius` (0: the pick radius)
// of the cursor; when the current decal goes, the topmost remaining decal of
// its texture becomes current and the selection is emptied.
void delete_decals_near(float radius);
