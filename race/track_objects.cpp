/*
 * Hands the object steps of a track load to the reader or owner of that kind of object, and
 * answers statue queries from the shared race state.
 */
#include "race/track_objects.h"

#include "bike/collision_shape.h"
#include "bike/race_shared.h"
#include "race/billboards.h"
#include "race/flaggers.h"
#include "race/lighting.h"
#include "race/statues.h"

void create_track_object_lists()
{
    clear_billboards();
}

void load_track_lighting(const char* folder)
{
    read_lighting(folder);
}

void load_track_flaggers(const char* folder)
{
    read_flaggers(folder);
}

void load_track_billboards(const char* folder)
{
    read_billboards(folder);
}

void load_track_statues(const char* folder)
{
    read_statues(folder);
}

void free_track_objects()
{
    free_statues();
    free_billboards();
    free_flaggers();
    free_lighting();
}

void drop_scripted_track_objects()
{
    drop_scripted_billboards();
    drop_scripted_statues();
}

int32_t track_statue_count()
{
    return race.statue_count;
}

const char* track_statue_shape_name(int32_t index)
{
    // The index is not checked here: it must be at least 0 and below track_statue_count().
    const statue* s = &race.statues[index];
    return s->shape ? s->shape->name : nullptr;
}
