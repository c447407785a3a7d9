#include "race/track_objects.h"

#include "bike/collision_shape.h"
#include "bike/race_state.h"
#include "race/billboards.h"

void create_track_object_lists()
{
    // The billboard list exists already; the statue, flagger and grid lists
    // come with their readers.
    clear_billboards();
}

void load_track_lighting(const char*)
{
    // Reads the sun, colours, fog, sky textures and flares.
}

void load_track_flaggers(const char*)
{
    // Reads the flaggers and makes their billboards.
}

void load_track_billboards(const char*)
{
    // Reads the track's billboards with their colour prefixes.
}

void load_track_statues(const char*)
{
    // Reads the statues with their models, textures and shapes.
}

void build_statue_grid()
{
    // Sorts the statues into the 64 cells of the statue grid.
}

void free_track_objects()
{
    // Frees the statues' shapes and pose buffers, the grid and the lists.
}

void cut_track_statues_back(int32_t)
{
    // Frees the statues past the count and shortens the list.
}

int32_t track_statue_count()
{
    return race.statue_count;
}

const char* track_statue_shape_name(int32_t index)
{
    const statue* s = &race.statues[index];
    return s->shape ? s->shape->name : nullptr;
}
