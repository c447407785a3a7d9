// Statues: the placed 3D objects of a track (start gates, barriers, banners,
// trees, spectators). Each is two records at one index: what riders collide
// with (`statue` of bike/race_shared.h, which the bike code reads through
// race.statues) and what is drawn (`statue_art`). The list holds the gate
// statues, then the "statues" file's from `statue_marks.script_base` on, then the
// script's and the editor's. An 8 x 8 grid over the middle three quarters of
// the terrain limits each rider's collision tests to nearby statues.
#pragma once
#include <cstdint>

#include "bike/race_shared.h"
#include "platform/growable_array.h"
#include "render/gl_init.h"
#include "render/model.h"

// A heading of this or more stands the statue upright, unturned, facing the
// camera beyond 2^heading ft; one of -2 pi or less stands it upright turned
// by the heading; any other follows the ground.
const float facing_heading = 3.25f;

struct statue_art {
    const model* shown; // the statue's model; NULL: not drawn
    texture_id diffuse, normal_map, specular;
    float height_offset;
    float heading;
    int32_t bone_count; // 0 for a rigid statue
    // Pose buffers set (and owned) by the track script's pose operations.
    float* rest_centres;
    float* bone_centres;
    float* bone_rotations;
    // The model, texture and shape names as the statue was made with them
    // (owned copies, NULL for none), kept also when a file failed to load, so
    // that saving writes back what was read.
    char* names[3];
    // Set for a statue the track script made: such statues are not saved.
    int32_t scripted;
};

// `statue` records (the collision side; its `upright` field is the facing
// distance) and `statue_art` records, index for index.
extern growable_array statue_list;
extern growable_array statue_art_list;
// Where the "statues" file's statues are in the lists.
struct statue_marks_record {
    // The first: the statue script base, which script indexes count from
    // (the track load sets it to the count of gate statues).
    int32_t script_base;
    // One past the last (the reader sets it; removals before it move it).
    int32_t file_end;
};
extern statue_marks_record statue_marks;
// The "Model Geometric Detail" setting (the front end copies it here); at 10
// or less, statues beyond 20 x detail^2 ft are not drawn.
extern int32_t statue_model_detail;

enum { STATUE_GRID_SIDE = 8 };
// 64 lists of statue indexes (int32_t), cell (cx, cz) at cz x 8 + cx.
extern growable_array statue_grid[STATUE_GRID_SIDE * STATUE_GRID_SIDE];

inline statue* statue_at(int32_t index)
{
    return (statue*)statue_list.items + index;
}
inline statue_art* statue_art_at(int32_t index)
{
    return (statue_art*)statue_art_list.items + index;
}
inline int32_t statue_count()
{
    return statue_list.count;
}

// Appends a statue at (x, terrain height + height_offset, z); names may be
// NULL for none. The new index, or -1 when the list could not grow.
int32_t create_statue(float x, float height_offset, float z, float heading, const char* model_name,
                      const char* texture_name, const char* shape_name);
// Recomputes the height and the orientation from x, z, the offset and the
// heading (after a script or the editor moved it).
void place_statue_on_terrain(int32_t index);
// (terrain_aligned_orientation, the orientation for a heading below
// `facing_heading`, is in race/start_gate_motion.h.)

// Removes one statue with its shape and names; later statues move down
// (the file's end moves with them). The grid is rebuilt.
void remove_statue(int32_t index);

// The grid cell (0..7) of a coordinate along either axis.
int32_t statue_grid_cell(float v);
// Rebuilds the grid from the statues' positions and shapes.
void build_statue_grid();
// The statues whose cells lie within 6 ft of (x, z), ascending, each once;
// valid until the next call.
const growable_array* statue_candidates(float x, float z);
// Tests the rider against the nearby statues; a touched statue records the
// tic.
void collide_rider_statues(rider_slot* slot);

// Reads "@" + folder + "/statues"; 0 when it does not open.
int read_statues(const char* folder);
// Drops the statues a track script made, with their shapes and poses (the
// script makes them again when it is loaded), keeps every other one in its
// order and rebuilds the grid.
void drop_scripted_statues();
// Frees the statue's pose buffers; it is drawn rigid again.
void free_statue_pose(statue_art* art);
// Frees every statue's shape and pose, the lists and the grid's storage.
void free_statues();

void draw_statue(int32_t index, const float* camera, int reflection);
void draw_statues(const float* camera);
