// The natives of the `qz` namespace: argument reading, index checks and the calls into the services that own the data.
#include "script/script_natives.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "bike/script_sound.h"
#include "bike/sound_listener.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "net/server_messages.h"
#include "platform/log.h"
#include "race/billboards.h"
#include "race/race_grid.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "race/track_load.h"
#include "render/model.h"
#include "render/texture_animation.h"
#include "render/texture_registry.h"
#include "script/pose_sequences.h"
#include "script/script_host.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"

// Natives run inside the engine, whose errors unwind with longjmp: nothing
// here holds an object with a destructor across an engine call.

int32_t script_index(double value)
{
    // The range test is negated so that NaN, for which both comparisons are false, is refused
    // along with the values too large for the cast, which C++ leaves undefined. 3.7 becomes 3 and
    // -0.5 becomes 0, while 1e10 and NaN become INT32_MIN, which the slot, row and billboard
    // checks turn down as negative.
    if (!(value >= -2147483648.0 && value < 2147483648.0)) return INT32_MIN;
    return (int32_t)value;
}

// Hands back the same pointer, a leading '!' included, or null for an empty or refused name.
// "!@a.png" is checked as "a.png" and returned whole; "a.png" is refused for want of the '@'. The
// result points into the caller's string and lives no longer than that.
const char* script_file_name(const char* name)
{
    if (!name || !name[0]) return nullptr;
    const char* bare = name[0] == '!' ? name + 1 : name;
    if (bare[0] != '@' || !game_name_is_contained(bare + 1)) {
        // Scripts run every tic: each name is said once.
        char script[600], key[1024];
        // The precisions keep both texts whole inside their buffers: the script name takes at most
        // 500 + 1 + 11 characters of 600, and the key adds a bar and at most 400 more. With the
        // script in the key, the same bad name in another track's script counts as new.
        snprintf(script, sizeof script, "%.500s/%s", track_folder,
                 track_load_state.script_is_nofrills ? "nofrills.js" : "frills.js");
        snprintf(key, sizeof key, "%s|%.400s", script, name);
        if (first_time_named(key))
            report_file_problem("%s: refusing file name %.400s: it is no game file name inside the game folders",
                                script, name);
        else
            log_printf("%s: refusing file name %.400s\n", script, name);
        return nullptr;
    }
    return name;
}

namespace {

// Nothing is coerced and nothing is raised: a missing argument, or one of another type such as the
// string "5", reads as 0.
double number_arg(duk_context* ctx, duk_idx_t i)
{
    return duk_get_number_default(ctx, i, 0.0);
}

float float_arg(duk_context* ctx, duk_idx_t i)
{
    return (float)number_arg(ctx, i);
}

// A missing argument becomes index 0 and not a refusal, because number_arg supplies the 0 before
// script_index looks at the range.
int32_t index_arg(duk_context* ctx, duk_idx_t i)
{
    return script_index(number_arg(ctx, i));
}

// The characters belong to the engine's string, so the pointer holds while the argument stays on
// the value stack. Anything that is not a string reads as "", so callers test the first character
// instead of testing for null.
const char* text_arg(duk_context* ctx, duk_idx_t i)
{
    return duk_get_string_default(ctx, i, "");
}

// Returning 1 tells the engine that the value on top of the stack is the result, so natives return
// this call directly. A native that returns 0 gives the script undefined.
duk_ret_t answer(duk_context* ctx, double value)
{
    duk_push_number(ctx, value);
    return 1;
}

// The engine makes its own copy of the text, so a caller may pass a local buffer, as
// n_get_rider_name does. Null becomes "" so that the script gets a string in either case.
duk_ret_t answer_text(duk_context* ctx, const char* text)
{
    duk_push_string(ctx, text ? text : "");
    return 1;
}

// The rider of a slot argument, or NULL for a slot outside 0..159 or empty.
rider_slot* rider_arg(duk_context* ctx, duk_idx_t i)
{
    int32_t s = index_arg(ctx, i);
    if (s < 0 || s >= RIDER_SLOTS) return nullptr;
    return race.riders[s];
}

// A standings row argument, or NULL outside 0..159.
const standings_entry* row_arg(duk_context* ctx, duk_idx_t i)
{
    // Bounded by the size of the table and not by standings_count, so a row past the running order
    // is still answered from whatever the table holds there.
    int32_t row = index_arg(ctx, i);
    return row >= 0 && row < RIDER_SLOTS ? &standings[row] : nullptr;
}

// The list entry of a statue script index (negative ones reach the track's
// own statues), or -1.
int32_t statue_entry(int32_t index)
{
    // The sum is made in 64 bits because a script may pass an index near either end of the int32_t
    // range. With script_base 10, index -3 gives entry 7, 2 gives 12 if the list is that long, and
    // -11 is refused.
    const int64_t at = (int64_t)statue_marks.script_base + index;
    return at >= 0 && at < statue_count() ? (int32_t)at : -1;
}

// The list entry of a billboard script index (0 or more), or -1.
int32_t billboard_entry(int32_t index)
{
    // Negative indices are refused before the base is added, so a script cannot reach the entries
    // below script_base as it can with statues.
    if (index < 0) return -1;
    const int64_t at = (int64_t)billboard_marks.script_base + index;
    return at < billboard_list.count ? (int32_t)at : -1;
}

float ground_height(float x, float z)
{
    // Without a ground or its heights the answer is 0, so a billboard moved then gets its height
    // argument as its y.
    const terrain* ground = race.ground;
    return ground && ground->heights ? terrain_height(ground, x, z) : 0.0f;
}

void mark_terrain_changed()
{
    // Both statue moves end with this; the billboard moves do not call it.
    if (race.ground) race.ground->unsaved_changes = 7;
}

// ---- Messages ----

duk_ret_t n_message(duk_context* ctx)
{
    console_print(text_arg(ctx, 0));
    return 0;
}

duk_ret_t n_broadcast_script_message(duk_context* ctx)
{
    // A call from the other kind of script is dropped silently, without an error the script could
    // notice.
    if (track_load_state.script_is_nofrills) script_broadcast_to_server(text_arg(ctx, 0));
    return 0;
}

// ---- Textures ----

texture_id texture_arg(duk_context* ctx, duk_idx_t i)
{
    // 0 stands for no texture. Negative numbers and the INT32_MIN of an unusable argument end up
    // there too, and the custom-frame natives then answer 0 without calling the texture code.
    int32_t id = index_arg(ctx, i);
    return id > 0 ? (texture_id)id : 0;
}

duk_ret_t n_read_texture(duk_context* ctx)
{
    // A refused name answers 0, the value texture_arg takes as no texture, so a script may pass
    // the result on to the custom-frame natives without testing it.
    const char* name = script_file_name(text_arg(ctx, 0));
    return answer(ctx, name ? load_texture(name) : 0);
}

duk_ret_t n_begin_custom_frame(duk_context* ctx)
{
    texture_id t = texture_arg(ctx, 0);
    return answer(ctx, t ? texture_begin_custom_frame(t) : 0);
}

duk_ret_t n_end_custom_frame(duk_context* ctx)
{
    texture_id t = texture_arg(ctx, 0);
    return answer(ctx, t ? texture_end_custom_frame(t) : 0);
}

duk_ret_t n_paste_custom_frame(duk_context* ctx)
{
    texture_id t = texture_arg(ctx, 0);
    int32_t image = index_arg(ctx, 1);
    if (!t) return answer(ctx, 0);
    return answer(ctx, texture_paste_custom_frame(t, image, float_arg(ctx, 2), float_arg(ctx, 3), float_arg(ctx, 4),
                                                  float_arg(ctx, 5), float_arg(ctx, 6), float_arg(ctx, 7)));
}

// ---- Race and standings ----

duk_ret_t n_get_max_slots(duk_context* ctx)
{
    return answer(ctx, RIDER_SLOTS);
}

duk_ret_t n_get_running_count(duk_context* ctx)
{
    return answer(ctx, standings_count);
}

duk_ret_t n_get_running_order_slot(duk_context* ctx)
{
    // A row outside the table answers 0, which is also the number of a real slot, so a script has
    // to bound its rows by get_running_count.
    const standings_entry* row = row_arg(ctx, 0);
    return answer(ctx, row ? row->slot : 0);
}

duk_ret_t n_get_running_order_position(duk_context* ctx)
{
    // The position is the number of gates the rider has passed. The place in the running order is
    // the row index itself, which the script already has.
    const standings_entry* row = row_arg(ctx, 0);
    return answer(ctx, row ? row->gates_passed : 0);
}

duk_ret_t n_get_running_order_time(duk_context* ctx)
{
    // Answered in tics as stored, whereas get_timing multiplies by the tic length and answers
    // seconds.
    const standings_entry* row = row_arg(ctx, 0);
    return answer(ctx, row ? row->tic : 0);
}

duk_ret_t n_get_rider_down(duk_context* ctx)
{
    // An empty or invalid slot answers 0, the same as a rider who is up.
    rider_slot* rider = rider_arg(ctx, 0);
    return answer(ctx, rider && rider_is_down(rider) ? 1 : 0);
}

duk_ret_t n_get_seconds_per_tic(duk_context* ctx)
{
    return answer(ctx, race.tic_length);
}

duk_ret_t n_get_first_lap_length(duk_context* ctx)
{
    return answer(ctx, track_course.laps.first_length);
}

duk_ret_t n_get_normal_lap_length(duk_context* ctx)
{
    return answer(ctx, track_course.laps.normal_length);
}

duk_ret_t n_get_timing_position(duk_context* ctx)
{
    // No rider answers -1, which keeps 0 free for a rider who has passed no gate yet.
    rider_slot* rider = rider_arg(ctx, 0);
    return answer(ctx, rider ? rider_gates_passed(rider) : -1);
}

duk_ret_t n_get_timing(duk_context* ctx)
{
    rider_slot* rider = rider_arg(ctx, 0);
    // Leaves before the multiplication so that the script sees exactly -1 and not -1 times the tic
    // length. For a rider, a gate time of 500 tics at 0.01 seconds each is answered as 5.
    if (!rider) return answer(ctx, -1);
    return answer(ctx, rider_gate_time(rider, index_arg(ctx, 1)) * race.tic_length);
}

duk_ret_t n_gate_from_timing_position(duk_context* ctx)
{
    // The entries hold the first lap followed by one normal lap, which repeats for each later lap.
    // With a first lap of 5 and a normal lap of 10, position 3 reads entry 3, position 5 reads
    // entry 5, and position 27 reads 5 + (27 - 5) % 10, entry 7.
    const int32_t i = index_arg(ctx, 0);
    const int32_t first = track_course.laps.first_length, normal = track_course.laps.normal_length;
    int32_t entry;
    // The test on the normal length keeps the remainder below from dividing by zero. It comes
    // first, so a course without a normal lap answers its first entry even for positions inside
    // the first lap.
    if (i < 0 || normal <= 0)
        entry = track_course.laps.entries[0];
    else if (i < first)
        entry = track_course.laps.entries[i];
    else
        entry = track_course.laps.entries[first + (int32_t)(((int64_t)i - first) % normal)];
    // An entry at or above the mark is a gate number with the mark added. Taking it off gives the
    // script the plain gate number for timed and untimed gates alike.
    if (entry > UNTIMED_GATE_MARK - 1) entry -= UNTIMED_GATE_MARK;
    return answer(ctx, entry);
}

duk_ret_t n_get_rider_number(duk_context* ctx)
{
    rider_slot* rider = rider_arg(ctx, 0);
    return answer_text(ctx, rider ? rider_get_number(rider) : "");
}

duk_ret_t n_get_rider_name(duk_context* ctx)
{
    // Uses the slot number itself and not rider_arg, because the names are kept in their own table
    // indexed by slot. The rider is still tested, so a name left over in an empty slot is not
    // answered.
    int32_t s = index_arg(ctx, 0);
    if (s < 0 || s >= RIDER_SLOTS || !race.riders[s]) return answer_text(ctx, "");
    char name[RIDER_NAME_BYTES];
    memcpy(name, rider_names[s], sizeof name);
    // The copied field may lack a terminator, so the last byte is forced to 0. A name that filled
    // the whole field would lose its last character here.
    name[sizeof name - 1] = 0;
    return answer_text(ctx, name);
}

duk_ret_t n_get_bike_model(duk_context* ctx)
{
    rider_slot* rider = rider_arg(ctx, 0);
    const bike_info* info = rider ? rider_get_bike_info(rider) : nullptr;
    if (!info) return answer_text(ctx, "");
    // One byte longer than the field, so a name that fills it keeps all its characters and still
    // gets a terminator.
    char name[sizeof info->name + 1];
    memcpy(name, info->name, sizeof info->name);
    name[sizeof info->name] = 0;
    return answer_text(ctx, name);
}

// ---- Terrain and camera ----

duk_ret_t n_get_elevation(duk_context* ctx)
{
    // The two arguments are x and z; the height between them is the answer.
    return answer(ctx, ground_height(float_arg(ctx, 0), float_arg(ctx, 1)));
}

// Truncated and clamped to 0..side-1, NaN to 0.
int32_t map_cell(double v, int32_t side)
{
    // Comparing as double before the cast keeps huge values and infinity out of the conversion,
    // and NaN fails the first test. With a side of 256, 12.9 gives 12, 300.5 gives 255 and -3
    // gives 0.
    if (!(v > 0)) return 0;
    return v >= side - 1 ? side - 1 : (int32_t)v;
}

duk_ret_t n_get_tile_number(duk_context* ctx)
{
    const terrain* ground = race.ground;
    // The spacing test is written so that NaN fails it as well as 0 and negative values; the
    // spacing becomes a divisor below.
    if (!ground || !ground->tile_map || !(ground->spacing > 0)) return answer(ctx, 0);
    // The map has 2 to the power of level tiles on a side, each two height spacings wide, stored
    // row by row along z. At level 8 and spacing 1 the side is 256 and a tile is 2 wide, so x 101,
    // z 7 is column 50, row 3, index 3 * 256 + 50 = 818. Places off the map take the nearest edge
    // tile.
    const int32_t side = 1 << ground->level;
    const double cell = 2.0 * ground->spacing;
    int32_t column = map_cell(float_arg(ctx, 0) / cell, side), row = map_cell(float_arg(ctx, 1) / cell, side);
    return answer(ctx, ground->tile_map[(int64_t)row * side + column]);
}

// The frame body's position or velocity into the array argument.
duk_ret_t frame_vector(duk_context* ctx, bool velocity)
{
    // The array is written even when there is no body, with zeros, so a script that reuses one
    // array does not go on reading the previous rider's values. The 1 or 0 answered tells a
    // missing body from one that really is at rest or at the origin.
    rider_slot* rider = rider_arg(ctx, 0);
    float v[3] = {0, 0, 0};
    dBodyID body = rider ? rider_get_bike_body(rider) : nullptr;
    if (body) {
        const dReal* source = velocity ? dBodyGetLinearVel(body) : dBodyGetPosition(body);
        // Converted one by one because ODE's dReal may be float or double depending on how the
        // library was built, so a plain memory copy would not do.
        for (int k = 0; k < 3; k++) v[k] = (float)source[k];
    }
    floats_to_js_array(ctx, 1, v, 3);
    return answer(ctx, body ? 1 : 0);
}

duk_ret_t n_get_position_(duk_context* ctx)
{
    return frame_vector(ctx, false);
}

duk_ret_t n_get_velocity_(duk_context* ctx)
{
    return frame_vector(ctx, true);
}

// The script sees a 3 x 3 matrix transposed: element 3r + c is the stored
// matrix's (c, r). Both directions use this.
void transpose(const float* from, float* to)
{
    // The two arrays must not overlap, since an element would be overwritten before it is read.
    // Stored elements 0 to 8 come out in the order 0 3 6 1 4 7 2 5 8, and a second pass restores
    // them, which is why one function serves both directions.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) to[3 * r + c] = from[3 * c + r];
}

duk_ret_t n_get_camera_location(duk_context* ctx)
{
    // Reads the view kept for the sound listener. Only the orientation needs turning round for the
    // script, so the position goes out directly.
    float orientation[9];
    transpose(listener_view.orientation, orientation);
    floats_to_js_array(ctx, 0, listener_view.position, 3);
    floats_to_js_array(ctx, 1, orientation, 9);
    return answer(ctx, 1);
}

// ---- Wheel contacts ----

duk_ret_t contact_depth(duk_context* ctx, float (*query)(rider_slot*))
{
    // The query decides the wheel and the value, so the slot check stands here once for both depth
    // natives. No rider answers 0.
    rider_slot* rider = rider_arg(ctx, 0);
    return answer(ctx, rider ? query(rider) : 0);
}

duk_ret_t contact_vector(duk_context* ctx, int (*query)(rider_slot*, float*))
{
    rider_slot* rider = rider_arg(ctx, 0);
    // Zeroed first because the query is skipped without a rider, and the array is filled either
    // way. The flag answered is the query's own result.
    float v[3] = {0, 0, 0};
    int flag = rider ? query(rider, v) : 0;
    floats_to_js_array(ctx, 1, v, 3);
    return answer(ctx, flag);
}

duk_ret_t n_get_front_contact_depth(duk_context* ctx)
{
    return contact_depth(ctx, rider_front_contact_depth);
}
duk_ret_t n_get_front_contact_position(duk_context* ctx)
{
    return contact_vector(ctx, rider_front_contact_position);
}
duk_ret_t n_get_front_contact_slip(duk_context* ctx)
{
    return contact_vector(ctx, rider_front_contact_slip);
}
duk_ret_t n_get_front_contact_velocity(duk_context* ctx)
{
    return contact_vector(ctx, rider_front_contact_velocity);
}
duk_ret_t n_get_rear_contact_depth(duk_context* ctx)
{
    return contact_depth(ctx, rider_rear_contact_depth);
}
duk_ret_t n_get_rear_contact_position(duk_context* ctx)
{
    return contact_vector(ctx, rider_rear_contact_position);
}
duk_ret_t n_get_rear_contact_slip(duk_context* ctx)
{
    return contact_vector(ctx, rider_rear_contact_slip);
}
duk_ret_t n_get_rear_contact_velocity(duk_context* ctx)
{
    return contact_vector(ctx, rider_rear_contact_velocity);
}

// ---- The race clock and the player ----

duk_ret_t n_get_finish_laps(duk_context* ctx)
{
    return answer(ctx, race_status.laps);
}

duk_ret_t n_get_finish_time(duk_context* ctx)
{
    // The race length is kept in tics, and the product is in seconds.
    return answer(ctx, race_status.race_length * race.tic_length);
}

duk_ret_t n_get_gate_drop_time(duk_context* ctx)
{
    // The script learns the time only once the gate has dropped: before that tic the answer is -1,
    // and from the drop tic itself onwards it is the time in seconds.
    if (race.current_tic < race.gate_drop_tic) return answer(ctx, -1);
    return answer(ctx, race.gate_drop_tic * race.tic_length);
}

duk_ret_t n_get_seed(duk_context* ctx)
{
    // This is the value script_load worked out before the prelude ran, so top-level code can
    // already use it.
    return answer(ctx, script_seed);
}

duk_ret_t n_get_player_slot(duk_context* ctx)
{
    // Online the local slot is known, but at the warm-up position it is answered as -1, like
    // having no player.
    if (race_status.online)
        return answer(ctx, race_status.grid_position == WARM_UP_POSITION ? -1 : race_status.local_slot);
    // Offline the player is the occupied slot with the lowest number whose rider is simulated
    // here; riders of the other kinds are passed over.
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (race.riders[s] && race.slot_kinds[s] == SLOT_SIMULATED) return answer(ctx, s);
    return answer(ctx, -1);
}

// ---- Poses ----

duk_ret_t n_pose_statue(duk_context* ctx)
{
    // Fixed arrays on the stack, because an engine error while an argument is read unwinds with
    // longjmp and would leak a heap buffer. The reads are limited by POSE_BONES_MAX and not by the
    // script's bone count, so that count cannot carry them past the arrays. The statue index is
    // passed on as the script gave it, without statue_entry.
    float rest[3 * POSE_BONES_MAX], centres[3 * POSE_BONES_MAX], rotations[9 * POSE_BONES_MAX];
    const int32_t statue = index_arg(ctx, 0), bones = index_arg(ctx, 1);
    js_array_to_floats(ctx, 2, rest, 3 * POSE_BONES_MAX);
    js_array_to_floats(ctx, 3, centres, 3 * POSE_BONES_MAX);
    js_array_to_floats(ctx, 4, rotations, 9 * POSE_BONES_MAX);
    return answer(ctx, pose_statue(statue, bones, rest, centres, rotations));
}

duk_ret_t n_create_pose_sequence(duk_context* ctx)
{
    // C++ does not fix the order in which these two arguments are evaluated. That does not matter
    // here, since index_arg reads the value stack without changing it.
    return answer(ctx, create_pose_sequence(index_arg(ctx, 0), index_arg(ctx, 1)));
}

duk_ret_t n_set_pose_sequence_rest(duk_context* ctx)
{
    float centre[3];
    const int32_t sequence = index_arg(ctx, 0), bone = index_arg(ctx, 1);
    js_array_to_floats(ctx, 2, centre, 3);
    return answer(ctx, set_pose_sequence_rest(sequence, bone, centre));
}

duk_ret_t n_set_pose_sequence_frame(duk_context* ctx)
{
    // One call sets one bone of one frame. The rotation is handed on in the script's own element
    // order, without the transpose that move_statue_absolute applies.
    float centre[3], rotation[9];
    const int32_t sequence = index_arg(ctx, 0), frame = index_arg(ctx, 1), bone = index_arg(ctx, 2);
    js_array_to_floats(ctx, 3, centre, 3);
    js_array_to_floats(ctx, 4, rotation, 9);
    return answer(ctx, set_pose_sequence_frame(sequence, frame, bone, centre, rotation));
}

duk_ret_t n_pose_statue_from_sequence(duk_context* ctx)
{
    // The last argument stays a double all the way, where most other natives narrow such values to
    // float.
    return answer(ctx, pose_statue_from_sequence(index_arg(ctx, 0), index_arg(ctx, 1), number_arg(ctx, 2)));
}

// ---- Statues ----

// The entry of a statue that a script may move (no collision shape), or -1.
int32_t movable_statue(duk_context* ctx)
{
    // Reads argument 0, so a native that uses this has to take the statue index first. A statue
    // with a shape is refused just like an index that does not exist.
    int32_t at = statue_entry(index_arg(ctx, 0));
    return at >= 0 && !statue_at(at)->shape ? at : -1;
}

duk_ret_t n_move_statue(duk_context* ctx)
{
    const int32_t at = movable_statue(ctx);
    if (at < 0) return answer(ctx, 0);
    statue* s = statue_at(at);
    statue_art* art = statue_art_at(at);
    const float heading = float_arg(ctx, 4);
    // The second coordinate is not set here: the script gives a height above the ground, which is
    // kept as the offset in the art record.
    s->position[0] = float_arg(ctx, 1);
    art->height_offset = float_arg(ctx, 2);
    s->position[2] = float_arg(ctx, 3);
    art->heading = heading;
    // A heading below facing_heading, or NaN, gives 0. From facing_heading upwards the value is 2
    // to the power of the heading, so a heading of 3 in that range would give 8.
    s->upright = heading >= facing_heading ? std::exp2(heading) : 0.0f;
    // Comes after the stores above because it gets nothing but the entry number and so has to find
    // the new place, offset and heading in the records.
    place_statue_on_terrain(at);
    mark_terrain_changed();
    return answer(ctx, 1);
}

duk_ret_t n_move_statue_absolute(duk_context* ctx)
{
    const int32_t at = movable_statue(ctx);
    if (at < 0) return answer(ctx, 0);
    // All arguments are read before the statue is touched, so an engine error while the array is
    // read leaves the statue as it was. The y is used as given, without the terrain, and the
    // heading and height offset in the art record keep their old values.
    float seen[9], stored[9];
    const float x = float_arg(ctx, 1), y = float_arg(ctx, 2), z = float_arg(ctx, 3);
    js_array_to_floats(ctx, 4, seen, 9);
    transpose(seen, stored);
    statue* s = statue_at(at);
    s->position[0] = x;
    s->position[1] = y;
    s->position[2] = z;
    memcpy(s->orientation, stored, sizeof stored);
    mark_terrain_changed();
    return answer(ctx, 1);
}

duk_ret_t n_find_statue(duk_context* ctx)
{
    const char* model_name = text_arg(ctx, 0);
    const char* texture_name = text_arg(ctx, 1);
    const int32_t start = index_arg(ctx, 2);
    // A model that is not loaded matches any model; a texture that is not
    // loaded matches nothing.
    const model* wanted_model = model_name[0] ? find_model(model_name) : nullptr;
    texture_id wanted_texture = 0;
    if (texture_name[0]) {
        wanted_texture = find_texture(texture_name);
        if (!wanted_texture) return answer(ctx, -1);
    }
    // An unusable start such as NaN finds nothing. Without this test it would be raised to 0 below
    // and the search would cover the whole list.
    if (start == INT32_MIN) return answer(ctx, -1);
    // The start counts from script_base, so negative values search the track's own statues. With a
    // base of 10, start -10 begins at entry 0, -20 is raised to entry 0 as well, and a match at
    // entry 4 is answered as -6. A script goes on to the next match by passing the answer plus 1.
    int64_t from = (int64_t)statue_marks.script_base + start;
    if (from < 0) from = 0;
    for (int64_t k = from; k < statue_count(); k++) {
        const statue_art* art = statue_art_at((int32_t)k);
        if (wanted_model && art->shown != wanted_model) continue;
        if (texture_name[0] && art->diffuse != wanted_texture) continue;
        return answer(ctx, (double)(k - statue_marks.script_base));
    }
    return answer(ctx, -1);
}

duk_ret_t n_add_statue(duk_context* ctx)
{
    // Handlers run after script_loading is back to 0, so their calls are refused here before any
    // argument is read.
    if (!script_loading) return answer(ctx, -1);
    const float x = float_arg(ctx, 0), offset = float_arg(ctx, 1), z = float_arg(ctx, 2), heading = float_arg(ctx, 3);
    // An empty or refused name reaches create_statue as null; the call is still made.
    const char* model_name = script_file_name(text_arg(ctx, 4));
    const char* texture_name = script_file_name(text_arg(ctx, 5));
    (void)text_arg(ctx, 6); // a shape: scripts' statues have none
    int32_t at = create_statue(x, offset, z, heading, model_name, texture_name, nullptr);
    if (at >= 0) statue_art_at(at)->scripted = 1; // the script makes it again on every load: never saved
    // Turns the list entry back into a script index: with script_base 10, entry 12 is answered as
    // 2, which statue_entry maps to 12 again when the script moves the statue.
    return answer(ctx, at < 0 ? -1 : at - statue_marks.script_base);
}

// ---- Billboards ----

duk_ret_t n_find_billboard(duk_context* ctx)
{
    const char* texture_name = text_arg(ctx, 0);
    const int32_t start = index_arg(ctx, 1);
    // An empty name leaves 0 here, so the search then finds billboards that have no texture. In
    // find_statue an empty texture name matches any statue instead.
    texture_id wanted = 0;
    if (texture_name[0]) {
        wanted = find_texture(texture_name);
        if (!wanted) return answer(ctx, -1);
    }
    // Has to stand before the line below, which raises negative starts to 0 and would make an
    // unusable start search everything.
    if (start == INT32_MIN) return answer(ctx, -1);
    // A negative start is taken as 0, so the track's own billboards are not found, in keeping with
    // billboard_entry, which refuses negative indices.
    int64_t from = (int64_t)billboard_marks.script_base + (start < 0 ? 0 : start);
    for (int64_t k = from; k < billboard_list.count; k++)
        if (billboard_at((int32_t)k)->texture == wanted) return answer(ctx, (double)(k - billboard_marks.script_base));
    return answer(ctx, -1);
}

duk_ret_t n_add_billboard(duk_context* ctx)
{
    if (!script_loading) return answer(ctx, -1);
    const float x = float_arg(ctx, 0), height = float_arg(ctx, 1), z = float_arg(ctx, 2);
    const float size = float_arg(ctx, 3), aspect = float_arg(ctx, 4);
    // As with statues, an empty or refused name is passed on as null and does not stop the
    // creation.
    const char* texture_name = script_file_name(text_arg(ctx, 5));
    int32_t at = create_billboard(x, height, z, size, aspect, texture_name);
    if (at >= 0) billboard_origin_at(at)->scripted = 1; // the script makes it again on every load: never saved
    return answer(ctx, at < 0 ? -1 : at - billboard_marks.script_base);
}

duk_ret_t n_move_billboard(duk_context* ctx)
{
    const int32_t at = billboard_entry(index_arg(ctx, 0));
    if (at < 0) return answer(ctx, 0);
    billboard* b = billboard_at(at);
    const float x = float_arg(ctx, 1), height = float_arg(ctx, 2), z = float_arg(ctx, 3);
    b->x = x;
    b->z = z;
    // The ground is sampled once, at the new place. The result is a fixed y, so a billboard that
    // is to follow the ground has to be moved again.
    b->y = ground_height(x, z) + height;
    return answer(ctx, 1);
}

duk_ret_t n_move_billboard_absolute(duk_context* ctx)
{
    const int32_t at = billboard_entry(index_arg(ctx, 0));
    if (at < 0) return answer(ctx, 0);
    billboard* b = billboard_at(at);
    // Here y is taken as given, with no ground height added.
    b->x = float_arg(ctx, 1);
    b->y = float_arg(ctx, 2);
    b->z = float_arg(ctx, 3);
    return answer(ctx, 1);
}

duk_ret_t n_size_billboard(duk_context* ctx)
{
    const int32_t at = billboard_entry(index_arg(ctx, 0));
    if (at < 0) return answer(ctx, 0);
    billboard_at(at)->size = float_arg(ctx, 1);
    return answer(ctx, 1);
}

uint8_t colour_byte(double c)
{
    // NaN fails both comparisons and becomes 0. The half added below rounds to nearest: 0.5 gives
    // 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255, so the byte cannot overflow.
    c = c > 1 ? 1 : (c > 0 ? c : 0);
    return (uint8_t)(c * 255 + 0.5);
}

duk_ret_t n_color_billboard(duk_context* ctx)
{
    const int32_t at = billboard_entry(index_arg(ctx, 0));
    if (at < 0) return answer(ctx, 0);
    billboard* b = billboard_at(at);
    // Arguments 1 to 4 fill the four channels in order. One that is left out reads as 0 and sets
    // its channel to 0; it does not keep the old value.
    for (int k = 0; k < 4; k++) b->colour[k] = colour_byte(number_arg(ctx, 1 + k));
    return answer(ctx, 1);
}

// ---- Sounds ----

duk_ret_t n_add_sound(duk_context* ctx)
{
    const char* name = script_file_name(text_arg(ctx, 0));
    // A refused name answers -1 here, where read_texture answers 0.
    return answer(ctx, name ? script_sound_load(name) : -1);
}

duk_ret_t n_start_sound(duk_context* ctx)
{
    return answer(ctx, script_sound_start(index_arg(ctx, 0)));
}

duk_ret_t n_stop_sound(duk_context* ctx)
{
    return answer(ctx, script_sound_stop(index_arg(ctx, 0)));
}

duk_ret_t n_set_sound_loop(duk_context* ctx)
{
    // Any nonzero number switches the loop on, NaN included. A boolean is not a number to
    // number_arg, so true would read as 0; the flag has to be passed as a number.
    return answer(ctx, script_sound_set_loop(index_arg(ctx, 0), number_arg(ctx, 1) != 0));
}

duk_ret_t n_set_sound_freq(duk_context* ctx)
{
    return answer(ctx, script_sound_set_freq(index_arg(ctx, 0), float_arg(ctx, 1)));
}

duk_ret_t n_set_sound_vol(duk_context* ctx)
{
    return answer(ctx, script_sound_set_vol(index_arg(ctx, 0), float_arg(ctx, 1)));
}

duk_ret_t n_set_sound_pos(duk_context* ctx)
{
    return answer(ctx,
                  script_sound_set_pos(index_arg(ctx, 0), float_arg(ctx, 1), float_arg(ctx, 2), float_arg(ctx, 3)));
}

duk_ret_t n_set_sound_vel(duk_context* ctx)
{
    return answer(ctx,
                  script_sound_set_vel(index_arg(ctx, 0), float_arg(ctx, 1), float_arg(ctx, 2), float_arg(ctx, 3)));
}

} // namespace

// The one list from which the three tables below are made. Each row needs a function above named
// n_ plus the name, and the count is the number of arguments that function reads, so move_statue
// with arguments 0 to 4 has 5. A native that starts to read another argument needs its count
// raised here too.
#define SCRIPT_NATIVES(X)                                                                                              \
    X(message, 1)                                                                                                      \
    X(broadcast_script_message, 1)                                                                                     \
    X(read_texture, 1)                                                                                                 \
    X(begin_custom_frame, 1)                                                                                           \
    X(end_custom_frame, 1)                                                                                             \
    X(paste_custom_frame, 8)                                                                                           \
    X(get_max_slots, 0)                                                                                                \
    X(get_running_count, 0)                                                                                            \
    X(get_running_order_slot, 1)                                                                                       \
    X(get_running_order_position, 1)                                                                                   \
    X(get_running_order_time, 1)                                                                                       \
    X(get_rider_down, 1)                                                                                               \
    X(get_seconds_per_tic, 0)                                                                                          \
    X(get_first_lap_length, 0)                                                                                         \
    X(get_normal_lap_length, 0)                                                                                        \
    X(get_timing_position, 1)                                                                                          \
    X(get_timing, 2)                                                                                                   \
    X(gate_from_timing_position, 1)                                                                                    \
    X(get_rider_number, 1)                                                                                             \
    X(get_rider_name, 1)                                                                                               \
    X(get_bike_model, 1)                                                                                               \
    X(get_elevation, 2)                                                                                                \
    X(get_tile_number, 2)                                                                                              \
    X(get_position_, 2)                                                                                                \
    X(get_velocity_, 2)                                                                                                \
    X(get_finish_laps, 0)                                                                                              \
    X(get_finish_time, 0)                                                                                              \
    X(get_gate_drop_time, 0)                                                                                           \
    X(get_seed, 0)                                                                                                     \
    X(get_player_slot, 0)                                                                                              \
    X(pose_statue, 5)                                                                                                  \
    X(create_pose_sequence, 2)                                                                                         \
    X(set_pose_sequence_rest, 3)                                                                                       \
    X(set_pose_sequence_frame, 5)                                                                                      \
    X(pose_statue_from_sequence, 3)                                                                                    \
    X(move_statue, 5)                                                                                                  \
    X(move_statue_absolute, 5)                                                                                         \
    X(move_billboard, 4)                                                                                               \
    X(move_billboard_absolute, 4)                                                                                      \
    X(size_billboard, 2)                                                                                               \
    X(color_billboard, 5)                                                                                              \
    X(add_sound, 1)                                                                                                    \
    X(start_sound, 1)                                                                                                  \
    X(stop_sound, 1)                                                                                                   \
    X(set_sound_loop, 2)                                                                                               \
    X(set_sound_freq, 2)                                                                                               \
    X(set_sound_vol, 2)                                                                                                \
    X(set_sound_pos, 4)                                                                                                \
    X(set_sound_vel, 4)                                                                                                \
    X(get_camera_location, 2)                                                                                          \
    X(get_front_contact_depth, 1)                                                                                      \
    X(get_front_contact_position, 2)                                                                                   \
    X(get_front_contact_slip, 2)                                                                                       \
    X(get_front_contact_velocity, 2)                                                                                   \
    X(get_rear_contact_depth, 1)                                                                                       \
    X(get_rear_contact_position, 2)                                                                                    \
    X(get_rear_contact_slip, 2)                                                                                        \
    X(get_rear_contact_velocity, 2)                                                                                    \
    X(find_statue, 3)                                                                                                  \
    X(add_statue, 7)                                                                                                   \
    X(find_billboard, 2)                                                                                               \
    X(add_billboard, 6)

// Each macro picks one part of a row and ends it with a comma, so the expanded list forms the
// inside of an array initialiser.
#define NATIVE_NAME(name, count) #name,
#define NATIVE_FUNCTION(name, count) n_##name,
#define NATIVE_COUNT(name, count) count,

// All three tables expand the same list, so one position means the same native in each, and the
// last element closes the table. SCRIPT_NATIVE_COUNT has to equal the number of rows: if it is too
// small the compiler rejects the extra initialisers, but if it is too large the spare elements are
// silently null or 0.
const char* const script_native_names[SCRIPT_NATIVE_COUNT + 1] = {SCRIPT_NATIVES(NATIVE_NAME) nullptr};
const script_native script_native_functions[SCRIPT_NATIVE_COUNT + 1] = {SCRIPT_NATIVES(NATIVE_FUNCTION) nullptr};
const int script_native_counts[SCRIPT_NATIVE_COUNT + 1] = {SCRIPT_NATIVES(NATIVE_COUNT) 0};

void register_script_natives(script_context* context)
{
    // Leaves the namespace object on the heap's value stack, and script_load pops it straight
    // after this call.
    register_native_functions(context, "qz", script_native_names, script_native_functions, script_native_counts);
}
