/*
 * Turns what a driver asks of a bike into clamped values in its slot. The control, assist and
 * tuning setters only write slot fields; the mass setter instead changes the two ODE bodies
 * directly. Sprocket, fork, shock and mass setters work from the rider's bike row and leave
 * everything as it was when there is none. The setup functions at the end touch no slot: they
 * convert stored menu values into arguments that the setters then clamp again.
 */
#include "bike/rider_controls.h"

#include <cmath>

#include "bike/bike_info.h"
#include "core/vecmath.h"

int rider_is_crashed(const rider_slot* slot)
{
    return slot->crash_tics > 0;
}

void rider_set_throttle(rider_slot* slot, float x)
{
    // The crash test is made at the time of the call, so a value stored earlier stays in the slot
    // until the next call replaces it. Clutch, brakes and steering have no such test and still
    // follow their input in a crash.
    slot->controls.throttle = rider_is_crashed(slot) ? 0 : clamp_to_range(x, 0, 1);
}

void rider_set_clutch(rider_slot* slot, float x)
{
    slot->controls.clutch = clamp_to_range(x, 0, 1);
}

void rider_set_front_brake(rider_slot* slot, float x)
{
    slot->controls.front_brake = clamp_to_range(x, 0, 1);
}

void rider_set_rear_brake(rider_slot* slot, float x)
{
    slot->controls.rear_brake = clamp_to_range(x, 0, 1);
}

void rider_set_steering(rider_slot* slot, float x)
{
    slot->controls.steering = clamp_to_range(x, -1, 1);
}

void rider_set_dab(rider_slot* slot, float x)
{
    slot->controls.dab = rider_is_crashed(slot) ? 0 : clamp_to_range(x, 0, 1);
}

void rider_set_back_up(rider_slot* slot, float x)
{
    slot->controls.back_up = rider_is_crashed(slot) ? 0 : clamp_to_range(x, 0, 1);
}

void rider_set_lean(rider_slot* slot, float x)
{
    slot->controls.lean = rider_is_crashed(slot) ? 0 : clamp_to_range(x, -1, 1);
}

void rider_shift(rider_slot* slot, int request)
{
    // A request equal to the latch is a button still held, so it is dropped. Requests outside
    // -1..1 are ignored rather than clamped, and in a crash the latch keeps its value too.
    if (rider_is_crashed(slot) || request == slot->shift_latch || request < -1 || request > 1) return;
    // The latch is stored before the gear is worked out, so a press that finds no further gear
    // still has to be released before it counts again.
    slot->shift_latch = request;
    const bike_info* row = rider_get_bike_info(slot);
    int g = slot->gear + request;
    // The cap comes first because g indexes gear_ratios next. The search then only goes down: with
    // ratios up to index 4, a shift up from 4 tries 5, finds no ratio and ends on 4 again. Without
    // a bike row it ends on 0.
    if (g > BIKE_GEARS - 1) g = BIKE_GEARS - 1;
    // First gear is always there; above it, only gears with a ratio.
    while (g >= 1 && !(row && row->gear_ratios[g] > 0)) g--;
    // A shift down from gear 0 gives -1, which is held at 0.
    slot->gear = g < 1 ? 0 : g;
}

static void set_assist_bits(rider_slot* slot, int mask, int bits)
{
    // Bits outside the mask keep their value, and new bits outside it are cut off, so a mode that
    // is too large cannot switch another assist.
    slot->assists = (uint8_t)((slot->assists & ~mask) | (bits & mask));
}

void rider_set_stop_wheelies(rider_slot* slot, int mode)
{
    set_assist_bits(slot, ASSIST_STOP_WHEELIES_MASK, mode << ASSIST_STOP_WHEELIES_SHIFT);
}

void rider_set_front_antilock(rider_slot* slot, int on)
{
    // Only the lowest bit of the argument counts: 1 and 3 switch the assist on, 0 and 2 switch it
    // off. The other on/off assists work the same way.
    set_assist_bits(slot, ASSIST_FRONT_ANTILOCK, (on & 1) ? ASSIST_FRONT_ANTILOCK : 0);
}

void rider_set_rear_antilock(rider_slot* slot, int on)
{
    set_assist_bits(slot, ASSIST_REAR_ANTILOCK, (on & 1) ? ASSIST_REAR_ANTILOCK : 0);
}

void rider_set_auto_shift(rider_slot* slot, int on)
{
    set_assist_bits(slot, ASSIST_AUTO_SHIFT, (on & 1) ? ASSIST_AUTO_SHIFT : 0);
}

void rider_set_auto_dab(rider_slot* slot, int on)
{
    set_assist_bits(slot, ASSIST_AUTO_DAB, (on & 1) ? ASSIST_AUTO_DAB : 0);
}

void rider_set_auto_align(rider_slot* slot, int on)
{
    set_assist_bits(slot, ASSIST_AUTO_ALIGN, (on & 1) ? ASSIST_AUTO_ALIGN : 0);
}

void rider_set_arcade(rider_slot* slot, int arcade)
{
    slot->arcade = arcade;
}

static const float pi = 3.14159265358979f;

void rider_set_leveling(rider_slot* slot, float x) { slot->leveling = clamp_to_range(x, 0, 100); }
void rider_set_roll_damping(rider_slot* slot, float x) { slot->roll_damping = clamp_to_range(x, 0, 100); }
void rider_set_roll_limit_angle(rider_slot* slot, float x) { slot->roll_limit_angle = clamp_to_range(x, 0, pi); }
void rider_set_roll_limit_factor(rider_slot* slot, float x) { slot->roll_limit_factor = clamp_to_range(x, 0, 64); }
void rider_set_steering_damping(rider_slot* slot, float x) { slot->steering_damping = clamp_to_range(x, 0, 100); }
void rider_set_steering_strength(rider_slot* slot, float x) { slot->steering_strength = clamp_to_range(x, 0, 100); }
void rider_set_max_steering_force(rider_slot* slot, float x) { slot->max_steering_force = clamp_to_range(x, 0, 1000); }
void rider_set_direct_steering(rider_slot* slot, float x) { slot->direct_steering = clamp_to_range(x, 0, 1); }
void rider_set_slow_damping_speed(rider_slot* slot, float x) { slot->slow_damping_speed = clamp_to_range(x, 0, 100); }
void rider_set_slow_damping_factor(rider_slot* slot, float x) { slot->slow_damping_factor = clamp_to_range(x, 1, 10); }
void rider_set_land_damping_rampup(rider_slot* slot, float x) { slot->land_damping_rampup = clamp_to_range(x, 0, 0.5f); }
void rider_set_land_damping_falloff(rider_slot* slot, float x) { slot->land_damping_falloff = clamp_to_range(x, 0, 0.5f); }
void rider_set_land_damping_factor(rider_slot* slot, float x) { slot->land_damping_factor = clamp_to_range(x, 1, 3); }
void rider_set_full_lock_speed(rider_slot* slot, float x) { slot->full_lock_speed = clamp_to_range(x, 1, 100); }
void rider_set_restricted_lock_speed(rider_slot* slot, float x) { slot->restricted_lock_speed = clamp_to_range(x, 1, 100); }
// The restricted lock is an angle of at most 45 degrees.
void rider_set_restricted_lock(rider_slot* slot, float x) { slot->restricted_lock = clamp_to_range(x, 0, pi / 4); }
void rider_set_auto_clutch_rpms(rider_slot* slot, float x) { slot->auto_clutch_rpms = clamp_to_range(x, 0, 5000); }
void rider_set_brake_torque(rider_slot* slot, float x) { slot->brake_torque = clamp_to_range(x, 0, 500); }
void rider_set_rear_brake_torque(rider_slot* slot, float x) { slot->rear_brake_torque = clamp_to_range(x, 0, 500); }
// The lower bound is 7 ft/s, about 4.8 mph, so this speed cannot be set to 0.
void rider_set_max_dab_speed(rider_slot* slot, float x) { slot->max_dab_speed = clamp_to_range(x, 7, 100); }

void rider_set_sprockets(rider_slot* slot, float front_adjustment, float rear_adjustment)
{
    const bike_info* row = rider_get_bike_info(slot);
    if (!row) return;
    // Rounding down after the addition keeps whole teeth: a stock 13 with +0.5 stays 13, with -0.5
    // it becomes 12. The drive is rear over front, so 52 and 13 teeth give 4, and the minimum of
    // three also keeps the divisor above zero.
    float front = std::floor(row->front_sprocket + clamp_to_range(front_adjustment, -2, 2));
    float rear = std::floor(row->rear_sprocket + clamp_to_range(rear_adjustment, -2, 2));
    // Fewer than three teeth is no sprocket at all.
    slot->final_drive = std::fmax(3.0f, rear) / std::fmax(3.0f, front);
}

// A setting between the row's values at 0 and at 1.
static float setting_between(const float range[2], float setting)
{
    // Works for a falling range as well: {8, 4} at 0.25 gives 7.
    return range[0] + clamp_to_range(setting, 0, 1) * (range[1] - range[0]);
}

void rider_set_fork_setup(rider_slot* slot, float compression, float slow_compression, float rebound,
                          float slow_rebound, float spring_rate, float preload, float oil_level)
{
    const bike_info* row = rider_get_bike_info(slot);
    if (!row) return;
    // Compression and rebound scale the row's damping by 0.25 to 4. The slow values are signed
    // shares of the row's slow damping, so 0 gives none and -1 gives its negative.
    slot->fork_compression = row->fork_compression_damping * clamp_to_range(compression, 0.25f, 4);
    slot->fork_slow_compression = row->fork_slow_compression_damping * clamp_to_range(slow_compression, -1, 1);
    slot->fork_rebound = row->fork_rebound_damping * clamp_to_range(rebound, 0.25f, 4);
    slot->fork_slow_rebound = row->fork_slow_rebound_damping * clamp_to_range(slow_rebound, -1, 1);
    // Spring rate, preload and oil level are not scaled but picked between the two ends the row
    // gives, with 0 and 1 as the limits.
    slot->fork_spring_rate = setting_between(row->fork_spring_rate, spring_rate);
    slot->fork_preload = setting_between(row->fork_preload, preload);
    slot->fork_oil_level = setting_between(row->fork_oil_level, oil_level);
}

void rider_set_shock_setup(rider_slot* slot, float compression, float slow_compression, float rebound,
                           float slow_rebound, float spring_rate, float preload)
{
    const bike_info* row = rider_get_bike_info(slot);
    if (!row) return;
    // Same rules as for the fork, from the shock's own row values; there is no oil level.
    slot->shock_compression = row->shock_compression_damping * clamp_to_range(compression, 0.25f, 4);
    slot->shock_slow_compression = row->shock_slow_compression_damping * clamp_to_range(slow_compression, -1, 1);
    slot->shock_rebound = row->shock_rebound_damping * clamp_to_range(rebound, 0.25f, 4);
    slot->shock_slow_rebound = row->shock_slow_rebound_damping * clamp_to_range(slow_rebound, -1, 1);
    slot->shock_spring_rate = setting_between(row->shock_spring_rate, spring_rate);
    slot->shock_preload = setting_between(row->shock_preload, preload);
}

void rider_set_springs(rider_slot* slot, float vertical, float fore_aft)
{
    // These are stored as plain 0..1 values, without the bike row.
    slot->vertical_spring = clamp_to_range(vertical, 0, 1);
    slot->fore_aft_spring = clamp_to_range(fore_aft, 0, 1);
}

void rider_set_dampings(rider_slot* slot, float vertical, float fore_aft)
{
    slot->vertical_damping = clamp_to_range(vertical, 0, 1);
    slot->fore_aft_damping = clamp_to_range(fore_aft, 0, 1);
}

void rider_set_mass_distribution(rider_slot* slot, float share)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME];
    dBodyID rider = slot->bodies[BODY_RIDER];
    // Both bodies must exist already, since the masses go straight into them and the share itself
    // is not stored.
    if (!row || !frame || !rider) return;
    float s = clamp_to_range(share, 0.33f, 0.5f);
    dMass mass;
    // With a rider mass of 160 and a share of 0.4, the frame gets 96 on top of its own mass and
    // the rider body 64. Calling again starts from the row's masses, so shares do not add up.
    dMassSetBoxTotal(&mass, row->frame_mass + (1 - s) * row->rider_mass, row->frame_box[0], row->frame_box[1],
                     row->frame_box[2]);
    dBodySetMass(frame, &mass);
    // ODE copies the mass into the body, so the same variable can be filled again for the rider,
    // here as a sphere of radius 1.
    dMassSetSphereTotal(&mass, s * row->rider_mass, 1);
    dBodySetMass(rider, &mass);
}

float setup_damping_factor(double s)
{
    // Each 25 points double the factor: 25 gives 0.5 and 75 gives 2. The ends match the 0.25..4
    // clamp in the fork and shock setters.
    return (float)std::exp2(s * 0.04 - 2);
}

float setup_slow_damping(double s)
{
    return (float)(s * 0.02 - 1);
}

float setup_fraction(double s)
{
    return (float)(s * 0.01);
}

float setup_mph_to_feet_per_second(double mph)
{
    // 5280 feet in a mile over 3600 seconds in an hour.
    return (float)(mph * 1.4666666666666666);
}

float setup_degrees_to_radians(double degrees)
{
    return (float)(degrees * 0.017453292519943295);
}

int setup_stop_wheelies_mode(int choice)
{
    // The menu order differs from the mode numbers: choice 1 is mode 3 and choice 2 is mode 2. A
    // choice outside the list means off.
    static const int modes[3] = {0, 3, 2};
    return choice >= 0 && choice < 3 ? modes[choice] : 0;
}
