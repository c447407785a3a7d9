// The built-in bike table as the build made it from the generator's model:
// names, classes, gears, shared geometry, curves and shift points must hold
// for every row the model gives, so these are tests of that model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "bike/bike_info.h"
#include "bike/rider_slot.h"

namespace {

// Reports an unknown name as a failure and then hands back row 0, so a test can go on using the
// reference; mismatches that follow such a failure come from cr125's values, not from the row
// asked for.
const bike_info& row_named(const char* name)
{
    const bike_info* row = bike_info_lookup(name);
    EXPECT_NE(row, nullptr) << name;
    return row ? *row : bike_table[0];
}

TEST(BikeTable, NamesAreUniqueShortAndInOrder)
{
    // Repeated names collapse in the set, so its size equals the row count only when the names are
    // unique.
    std::set<std::string> names;
    for (const bike_info& row : bike_table) {
        // strnlen stops at the field's size and returns it when there is no terminator, so a full
        // field fails the next check instead of being read past its end.
        size_t length = strnlen(row.name, sizeof row.name);
        EXPECT_LT(length, sizeof row.name) << "name not terminated";
        EXPECT_GT(length, 0u);
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), (size_t)BIKE_TABLE_ROWS);
    // A rider slot stores its bike as an index into this table, so moving a row would change which
    // bike an index means; these rows pin the order.
    EXPECT_STREQ(bike_table[0].name, "cr125");
    EXPECT_STREQ(bike_table[8].name, "cr250(2007)");
    EXPECT_STREQ(bike_table[44].name, "yz250f_se(2006)");
    EXPECT_STREQ(bike_table[64].name, "350sxf(2011)");
    EXPECT_STREQ(bike_table[79].name, "rs50yz");
}

TEST(BikeTable, ClassCounts)
{
    std::map<std::string, int> counts;
    for (const bike_info& row : bike_table) counts[row.bike_class]++;
    // Checked before the lookups below, because operator[] adds a missing key and would change the
    // size.
    EXPECT_EQ(counts.size(), 5u);
    // The counts cover the whole table: 5 + 5 + 4 + 28 + 38 = 80.
    EXPECT_EQ(counts["125"], 5);
    EXPECT_EQ(counts["250"], 5);
    EXPECT_EQ(counts["50"], 4);
    EXPECT_EQ(counts["450f"], 28);
    EXPECT_EQ(counts["250f"], 38);
    // The class belongs to the row and cannot be told from the model name: the 2011 350sxf rides
    // with the 450f bikes, the 2013 and 2017 ones with the 250f.
    EXPECT_STREQ(row_named("350sxf(2011)").bike_class, "450f");
    EXPECT_STREQ(row_named("350sxf(2013)").bike_class, "250f");
    EXPECT_STREQ(row_named("350sxf(2017)").bike_class, "250f");
    for (const char* name : {"cr125", "kx125", "rm125", "yz125", "125sx"}) EXPECT_STREQ(row_named(name).bike_class, "125");
    for (const char* name : {"cr250(2007)", "kx250(2006)", "rm250(2008)", "yz250(2012)", "250sx(2012)"})
        EXPECT_STREQ(row_named(name).bike_class, "250");
}

TEST(BikeTable, OnlyTheTenSixSpeedRowsHaveASixthGear)
{
    std::set<std::string> six = {"kx125", "rm125", "yz125", "125sx", "250sxf(2009)",
                                 "250sxf(2013)", "rs50cr", "rs50kx", "rs50rm", "rs50yz"};
    for (const bike_info& row : bike_table) {
        for (int g = 0; g < 5; g++) EXPECT_GT(row.gear_ratios[g], 0) << row.name << " gear " << g + 1;
        // A missing sixth gear is stored as -1, not 0, so code that walks the gears can stop at
        // the first ratio that is not positive.
        if (six.count(row.name))
            EXPECT_GT(row.gear_ratios[5], 0) << row.name;
        else
            EXPECT_EQ(row.gear_ratios[5], -1.0f) << row.name;
        // Ratios must fall from gear to gear. The positive test ends the loop after four pairs for
        // a five-speed box and lets a six-speed box run to its fifth pair.
        for (int g = 0; g + 1 < 6 && row.gear_ratios[g + 1] > 0; g++)
            EXPECT_GT(row.gear_ratios[g], row.gear_ratios[g + 1]) << row.name << " gear " << g + 1;
    }
}

// Two rows are the same bike geometry when every shared field matches, as
// stored, the first row's.
void expect_shared_geometry(const bike_info& row, const bike_info& first)
{
    // Compares bytes, so there is no rounding allowance: two floats that differ in the last bit
    // fail, and arrays are covered whole through their size.
    auto same = [&](const void* a, const void* b, size_t size, const char* what) {
        EXPECT_EQ(memcmp(a, b, size), 0) << row.name << ": " << what;
    };
// Expands one field name into both addresses, the size and the printed label, so these cannot
// drift apart.
#define SAME(field) same(&row.field, &first.field, sizeof row.field, #field)
    // Spring rates, rebound damping and frame mass are left out because they vary by bike; fork
    // rebound is 30 on the cr125 and 32 on the crf450(2018).
    SAME(frame_position);
    SAME(frame_box);
    SAME(fork_upper_position);
    SAME(swingarm_position);
    SAME(swingarm_pivot);
    SAME(fork_lower_position);
    SAME(fork_leg_spacing);
    SAME(fork_length);
    SAME(fork_preload);
    SAME(fork_oil_level);
    SAME(fork_compression_damping);
    SAME(fork_slow_compression_damping);
    SAME(fork_slow_rebound_damping);
    SAME(fork_travel);
    SAME(shock_preload);
    SAME(shock_compression_damping);
    SAME(shock_slow_compression_damping);
    SAME(shock_slow_rebound_damping);
    SAME(linkage_mid_value);
    SAME(linkage_full_value);
    SAME(swingarm_travel);
    SAME(linkage_breakpoint);
    SAME(linkage_slope_start);
    SAME(linkage_slope_mid);
    SAME(linkage_slope_end);
    SAME(seat_slide_direction);
    SAME(rider_position);
    SAME(seat_slide_min);
    SAME(seat_slide_max);
    SAME(head_point);
    SAME(shoulder_points);
    SAME(hip_points);
    SAME(grip_points);
    SAME(peg_points);
    SAME(upper_arm_length);
    SAME(forearm_length);
    SAME(thigh_length);
    SAME(shin_length);
    SAME(rest_pivots);
#undef SAME
    // Position, radii and masses are compared together, so the bikes must have identical wheels.
    same(&row.front_wheel, &first.front_wheel, sizeof row.front_wheel, "front_wheel");
    same(&row.rear_wheel, &first.rear_wheel, sizeof row.rear_wheel, "rear_wheel");
}

TEST(BikeTable, SharedGeometryAsStored)
{
    // Row 0 is checked against the literals and the rows are then compared with row 0, which
    // extends each literal to the whole table. A change to shared geometry therefore needs a
    // change here.
    const bike_info& r = bike_table[0];
    const wheel_spec front = {{0, 1.09f, 1.11f}, 0.8333333f, 0.3333333f, 0.40625f, 0.5f, 0.15625f};
    const wheel_spec rear = {{0, 1.04f, 6}, 0.75f, 0.3333333f, 0.46875f, 0.5f, 0.3125f};
    EXPECT_EQ(memcmp(&r.front_wheel, &front, sizeof front), 0);
    EXPECT_EQ(memcmp(&r.rear_wheel, &rear, sizeof rear), 0);
    // The f suffix matters: 1.98 as a double is not equal to the stored float, so an exact
    // comparison without it would fail.
    EXPECT_EQ(r.frame_position[1], 1.98f);
    EXPECT_EQ(r.frame_position[2], 3.6f);
    EXPECT_EQ(r.frame_box[1], 1.6666666f);
    EXPECT_EQ(r.fork_upper_position[1], 2.9f);
    EXPECT_EQ(r.swingarm_position[2], 4.99f);
    EXPECT_EQ(r.swingarm_pivot[1], 1.6f);
    EXPECT_EQ(r.fork_lower_position[2], 1.59f);
    EXPECT_EQ(r.fork_leg_spacing, 0.8333333f);
    EXPECT_EQ(r.fork_length, 3.0f);
    EXPECT_EQ(r.rider_position[2], 4.12f);
    EXPECT_EQ(r.fork_preload[1], 0.0833333f);
    // The oil level range runs downwards, from 0.4166667 at setting 0 to 0.25 at setting 1. Times
    // 304.8 these are the 127 and 76.2 that the display getter gives.
    EXPECT_EQ(r.fork_oil_level[0], 0.4166667f);
    EXPECT_EQ(r.fork_oil_level[1], 0.25f);
    EXPECT_EQ(r.fork_slow_rebound_damping, 30.0f);
    EXPECT_EQ(r.shock_preload[1], 0.3333333f);
    EXPECT_EQ(r.shock_slow_compression_damping, 200.0f);
    EXPECT_EQ(r.shock_slow_rebound_damping, 150.0f);
    EXPECT_EQ(r.linkage_mid_value, 0.283652f);
    EXPECT_EQ(r.swingarm_travel, 0.530304f);
    EXPECT_EQ(r.linkage_slope_end, 0.607049f);
    EXPECT_EQ(r.seat_slide_min, -0.6666667f);
    EXPECT_EQ(r.seat_slide_max, 0.5f);
    EXPECT_EQ(r.shoulder_points[0][0], -0.556f);
    EXPECT_EQ(r.shoulder_points[1][0], 0.556f);
    EXPECT_EQ(r.hip_points[0][2], 0.670607f);
    EXPECT_EQ(r.rest_pivots[4][1], -2.208f);
    EXPECT_EQ(r.rest_pivots[8][0], 0.0f);
    EXPECT_EQ(r.shin_length, 1.701f);
    for (const bike_info& row : bike_table) expect_shared_geometry(row, r);
}

TEST(BikeTable, FileNamesSharedAndPerFamily)
{
    for (const bike_info& row : bike_table) {
        EXPECT_STREQ(row.frame_shape, "@generic_frame.shp");
        EXPECT_STREQ(row.fork_upper_shape, "@generic_fork_upper.shp");
        EXPECT_STREQ(row.fork_lower_shape, "@generic_fork_lower.shp");
        EXPECT_STREQ(row.swingarm_shape, "@generic_swingarm.shp");
        EXPECT_STREQ(row.front_wheel_model, "@front_wheel.wq");
        EXPECT_STREQ(row.front_wheel_shape, "@front_wheel.shp");
        EXPECT_STREQ(row.rear_wheel_model, "@rear_wheel.wq");
        EXPECT_STREQ(row.rear_wheel_shape, "@rear_wheel.shp");
        EXPECT_STREQ(row.wheel_texture, "@wheels.png");
        EXPECT_STREQ(row.head_model, "@rider_head.wq");
        EXPECT_STREQ(row.head_texture, "@rider_head.png");
        EXPECT_STREQ(row.rider_body_model, "@rider_body.wq");
        EXPECT_STREQ(row.rider_body_fp_model, "@rider_body_fp.wq");
        EXPECT_STREQ(row.rider_shape, "@generic_rider.shp");
        EXPECT_STREQ(row.rider_body_texture, "@rider_body.png");
        EXPECT_STREQ(row.rider_plate_model, "@rider_plate.wq");
        // The family's seven names share one stem.
        std::string texture = row.bike_texture;
        // The length test comes first so that size() - 4 cannot wrap round on a short name, and
        // the fatal assert stops before substr works on a name without the ending.
        ASSERT_TRUE(texture.size() > 5 && texture.compare(texture.size() - 4, 4, ".png") == 0) << row.name;
        // For the cr125, "@cr125.png" leaves "@cr125", which must give "@cr125_frame.wq" and the
        // other names below.
        std::string family = texture.substr(0, texture.size() - 4);
        EXPECT_EQ(row.frame_model, family + "_frame.wq");
        EXPECT_EQ(row.fork_upper_model, family + "_fork_upper.wq");
        EXPECT_EQ(row.fork_lower_model, family + "_fork_lower.wq");
        EXPECT_EQ(row.swingarm_model, family + "_swingarm.wq");
        EXPECT_EQ(row.side_plates_model, family + "_side_plates.wq");
        EXPECT_EQ(row.front_plate_model, family + "_front_plate.wq");
    }
    EXPECT_STREQ(row_named("cr125").frame_model, "@cr125_frame.wq");
    // Rows of different years may share one family: 2016 and 2017 both use the v2014 files. The
    // rs50 bikes likewise share a texture with a 125.
    EXPECT_STREQ(row_named("crf250(2007)").bike_texture, "@crf250.png");
    EXPECT_STREQ(row_named("crf250(2013)").bike_texture, "@crf250v2010.png");
    EXPECT_STREQ(row_named("crf250(2016)").bike_texture, "@crf250v2014.png");
    EXPECT_STREQ(row_named("crf250(2017)").bike_texture, "@crf250v2014.png");
    EXPECT_STREQ(row_named("crf250(2018)").bike_texture, "@crf250v2018.png");
    EXPECT_STREQ(row_named("rs50cr").bike_texture, "@cr125.png");
    EXPECT_STREQ(row_named("rs50kx").bike_texture, "@kx125.png");
    EXPECT_STREQ(row_named("rs50rm").bike_texture, "@rm125.png");
    EXPECT_STREQ(row_named("rs50yz").bike_texture, "@yz125.png");
}

TEST(BikeTable, CurvesHaveFiftyPointsAndTurnNegativePastTheRange)
{
    for (const bike_info& row : bike_table) {
        // Index k stands for k * 500 rpm, so the 50 points reach from 0 to 24500.
        int peak = 0;
        for (int k = 0; k < BIKE_TORQUE_POINTS; k++) {
            EXPECT_TRUE(std::isfinite(row.open_throttle_torque[k]) && std::isfinite(row.closed_throttle_torque[k]));
            EXPECT_LT(row.closed_throttle_torque[k], row.open_throttle_torque[k] + 1e-3f) << row.name << " at " << k;
            if (row.open_throttle_torque[k] > row.open_throttle_torque[peak]) peak = k;
        }
        // Once the full-throttle curve falls past zero above its peak it
        // stays at or below zero.
        int k = peak;
        while (k < BIKE_TORQUE_POINTS && row.open_throttle_torque[k] > 0) k++;
        // k is now the first point from the peak on without positive torque: for the cr125 the
        // walk starts at index 20 and stops at 26, 13000 rpm, where the curve is 0. The bound
        // leaves at least three such points at the end of the table for the next loop to check.
        ASSERT_LT(k, BIKE_TORQUE_POINTS - 2) << row.name;
        for (; k < BIKE_TORQUE_POINTS; k++) EXPECT_LE(row.open_throttle_torque[k], 0) << row.name << " at " << k;
        EXPECT_LT(row.open_throttle_torque[BIKE_TORQUE_POINTS - 1], 0) << row.name;
        EXPECT_LT(row.closed_throttle_torque[BIKE_TORQUE_POINTS - 1], 0) << row.name;
        // The engine revs past its automatic upshift.
        EXPECT_GT(row.open_throttle_torque[(int)(row.shift_up_rpm / 500)], 0) << row.name;
    }
}

TEST(BikeTable, ShiftPointsDoNotHunt)
{
    // After an automatic upshift the engine must stay above the downshift
    // point; rs50cr is the one measured bike whose close-ratio box does not.
    for (const bike_info& row : bike_table) {
        EXPECT_LT(row.shift_down_rpm, row.shift_up_rpm) << row.name;
        if (!strcmp(row.name, "rs50cr")) continue;
        // Road speed stays the same across a shift, so engine speed scales with the ratio: the
        // cr125 going from first to second at 12000 drops to 12000 * 1.8667 / 2.3571, about 9503,
        // just above its downshift point of 9400.
        for (int g = 0; g + 1 < BIKE_GEARS && row.gear_ratios[g + 1] > 0; g++)
            EXPECT_GT(row.shift_up_rpm * row.gear_ratios[g + 1] / row.gear_ratios[g], row.shift_down_rpm)
                << row.name << " gears " << g + 1 << "-" << g + 2;
    }
    const bike_info& mini = row_named("rs50cr");
    // Holds the exception to its reason: 12000 * 2.0 / 3.0909 is about 7765, below 9400. If new
    // data cured this, the test would fail and show that the skip above is no longer needed.
    EXPECT_LT(mini.shift_up_rpm * mini.gear_ratios[1] / mini.gear_ratios[0], mini.shift_down_rpm);
}

TEST(BikeTable, CredibleForTheirClass)
{
    for (const bike_info& row : bike_table) {
        std::string cls = row.bike_class;
        // Masses are weights divided by 32, so 4.6875 is 150 lb and 5.46875 is 175. Both are exact
        // in binary, which is why == works here.
        float rider_lb = row.rider_mass * 32;
        EXPECT_TRUE(rider_lb == 150 || rider_lb == 175) << row.name;
        // Peak crank torque of real engines of the class (ft lbf); the
        // 350s sit at the top of "250f" and the bottom of "450f".
        static const std::map<std::string, std::pair<float, float>> peak_range = {
            {"50", {3, 6}}, {"125", {14, 19}}, {"250", {25, 32}}, {"250f", {18, 29}}, {"450f", {25, 40}}};
        float peak = 0;
        for (float t : row.open_throttle_torque) peak = std::fmax(peak, t);
        EXPECT_GE(peak, peak_range.at(cls).first) << row.name;
        EXPECT_LE(peak, peak_range.at(cls).second) << row.name;
        // Spring ranges span stock +-0.2 kg/mm per fork leg and +-2 for the shock.
        float fork_span = bike_info_get_fork_spring_rate(&row, 1) - bike_info_get_fork_spring_rate(&row, 0);
        // In displayed units the cr125's fork runs from 0.24 to 0.64 and its shock from 2.7 to
        // 6.7.
        float shock_span = bike_info_get_shock_spring_rate(&row, 1) - bike_info_get_shock_spring_rate(&row, 0);
        EXPECT_NEAR(fork_span, 0.4f, 1e-4f) << row.name;
        EXPECT_NEAR(shock_span, 4.0f, 1e-3f) << row.name;
        // Ratios are tooth ratios; sprockets whole teeth.
        EXPECT_EQ(row.front_sprocket, std::floor(row.front_sprocket));
        EXPECT_EQ(row.rear_sprocket, std::floor(row.rear_sprocket));
        EXPECT_GT(row.primary_ratio, 2);
        EXPECT_LT(row.primary_ratio, 4);
        EXPECT_GT(row.engine_inertia, 0);
        // The bike without its rider; fork and swingarm masses count twice, as they do in the
        // built bodies.
        float bike_lb = (row.frame_mass + 2 * row.fork_mass + 2 * row.swingarm_mass + row.front_wheel.tyre_mass +
                         row.front_wheel.hub_mass + row.rear_wheel.tyre_mass + row.rear_wheel.hub_mass) *
            32;
        EXPECT_GT(bike_lb, 200) << row.name;
        EXPECT_LT(bike_lb, 300) << row.name;
    }
}

// Expected values for one row, in the order the initialisers list them. gears[5] is -1 on a
// five-speed bike; peak is the highest full-throttle torque and peak_rpm the engine speed where it
// occurs.
struct telling_row {
    const char* name;
    float frame_mass, rider_mass, fork_mass, swingarm_mass;
    float fork_rate[2];
    float fork_rebound;
    float shock_rate[2];
    float shock_rebound;
    float primary;
    float sprockets[2];
    float gears[6];
    float inertia, stiffness, damping;
    float shift_down, shift_up;
    float peak;
    int peak_rpm;
};

// One bike each from the 125, 450f and 50 classes, so that both five-speed and six-speed boxes are
// covered.
const telling_row telling_rows[] = {
    {"cr125", 3.65375f, 4.6875f, 0.7396875f, 0.541875f, {322.5451f, 860.1203f}, 30, {1814.316f, 4502.192f}, 600,
     3.15f, {13, 52}, {2.3571f, 1.8667f, 1.5789f, 1.2941f, 1.1333f, -1}, 0.0048828125f, 7500, 0.75f, 9400, 12000,
     15.966f, 10000},
    {"crf450(2018)", 4.735f, 5.46875f, 0.703125f, 0.5025f, {376.3026f, 913.8777f}, 32, {2486.285f, 5174.161f}, 650,
     2.3214285f, {13, 49}, {2.1333f, 1.7059f, 1.4211f, 1.2105f, 1.0435f, -1}, 0.00885009765625f, 7500, 0.75f, 6000,
     10500, 35.40f, 7500},
    {"rs50cr", 3.34125f, 4.6875f, 0.7396875f, 0.541875f, {309.1057f, 846.6808f}, 30, {1814.316f, 4502.192f}, 600,
     3.7142856f, {12, 55}, {3.0909f, 2.0f, 1.5f, 1.2f, 1.0455f, 0.9565f}, 0.0011935764f, 1200, 1, 9400, 12000,
     4.31f, 9500},
};

TEST(BikeTable, TellingRowsAsGiven)
{
    for (const telling_row& t : telling_rows) {
        SCOPED_TRACE(t.name);
        const bike_info& row = row_named(t.name);
        EXPECT_EQ(row.frame_mass, t.frame_mass);
        EXPECT_EQ(row.rider_mass, t.rider_mass);
        EXPECT_EQ(row.fork_mass, t.fork_mass);
        EXPECT_EQ(row.swingarm_mass, t.swingarm_mass);
        EXPECT_EQ(row.fork_spring_rate[0], t.fork_rate[0]);
        EXPECT_EQ(row.fork_spring_rate[1], t.fork_rate[1]);
        EXPECT_EQ(row.fork_rebound_damping, t.fork_rebound);
        EXPECT_EQ(row.shock_spring_rate[0], t.shock_rate[0]);
        EXPECT_EQ(row.shock_spring_rate[1], t.shock_rate[1]);
        EXPECT_EQ(row.shock_rebound_damping, t.shock_rebound);
        EXPECT_EQ(row.primary_ratio, t.primary);
        EXPECT_EQ(row.front_sprocket, t.sprockets[0]);
        EXPECT_EQ(row.rear_sprocket, t.sprockets[1]);
        for (int g = 0; g < 6; g++) EXPECT_EQ(row.gear_ratios[g], t.gears[g]) << "gear " << g + 1;
        EXPECT_EQ(row.engine_inertia, t.inertia);
        EXPECT_EQ(row.driveline_stiffness, t.stiffness);
        EXPECT_EQ(row.driveline_damping, t.damping);
        EXPECT_EQ(row.shift_down_rpm, t.shift_down);
        EXPECT_EQ(row.shift_up_rpm, t.shift_up);
        // The strict comparison keeps the earliest of equal points. For the cr125 index 20 wins,
        // giving 20 * 500 = 10000 rpm.
        int peak = 0;
        for (int k = 1; k < BIKE_TORQUE_POINTS; k++)
            if (row.open_throttle_torque[k] > row.open_throttle_torque[peak]) peak = k;
        EXPECT_EQ(peak * 500, t.peak_rpm);
        EXPECT_NEAR(row.open_throttle_torque[peak], t.peak, 0.005f);
    }
}

TEST(BikeTable, Cr125CurvesAsMeasured)
{
    const float open[50] = {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.7f, 6.4f, 7.2f, 7.9f, 8.6f,
                            9.454f, 10.218f, 10.329f, 10.666f, 11.405f, 12.465f, 13.262f, 14.15f, 14.764f, 15.812f,
                            15.966f, 15.906f, 15.756f, 15.117f, 12.736f, 2.101f, 0, 0, -1, -1,
                            -2, -2, -3, -3, -4, -4, -5, -5, -6, -6,
                            -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
    // Closed throttle gives positive torque up to 1000 rpm, none at 1500, and brakes the engine
    // beyond that.
    const float closed[50] = {2, 2, 1, 0, -1, -1.2f, -1.4f, -1.6f, -1.8f, -2.0f,
                              -2.25f, -2.5f, -2.75f, -3.0f, -3.33f, -3.67f, -4, -5, -6, -7,
                              -8, -9, -10, -10, -11, -11, -12, -12, -13, -13,
                              -14, -14, -15, -15, -16, -16, -17, -17, -18, -18,
                              -19, -19, -20, -20, -21, -21, -22, -22, -23, -23};
    const bike_info& row = row_named("cr125");
    for (int k = 0; k < 50; k++) {
        EXPECT_EQ(row.open_throttle_torque[k], open[k]) << k * 500 << " rpm";
        EXPECT_EQ(row.closed_throttle_torque[k], closed[k]) << k * 500 << " rpm";
    }
}

TEST(BikeInfo, LookupIsExact)
{
    EXPECT_EQ(bike_info_lookup("cr125"), &bike_table[0]);
    // Case counts, and a model name without its year does not match either; near misses are left
    // to the class fallback.
    EXPECT_EQ(bike_info_lookup("CR125"), nullptr);
    EXPECT_EQ(bike_info_lookup("crf250"), nullptr);
    EXPECT_EQ(bike_info_lookup(""), nullptr);
    EXPECT_EQ(bike_info_lookup(nullptr), nullptr);
    for (int i = 0; i < BIKE_TABLE_ROWS; i++) {
        // Finding a row by its own name also needs the names to be unique, or one duplicate would
        // hide the other.
        EXPECT_EQ(bike_info_lookup(bike_table[i].name), &bike_table[i]);
        EXPECT_EQ(bike_info_index(&bike_table[i]), i);
    }
    EXPECT_EQ(bike_info_index(nullptr), -1);
}

TEST(BikeInfo, ClassFallback)
{
    // Of these names the ones containing "125" get the cr125 and the rest the kx250f(2007), even a
    // 450 or an empty name.
    struct {
        const char* request;
        const char* replacement;
    } cases[] = {
        {"crf250", "kx250f(2007)"},     {"xr125", "cr125"}, {"CR125", "cr125"},
        {"unknown", "kx250f(2007)"},    {"", "kx250f(2007)"}, {"crf450(1999)", "kx250f(2007)"},
        {"kx125(2001)", "cr125"},
    };
    for (const auto& c : cases) EXPECT_STREQ(bike_info_class_fallback(c.request)->name, c.replacement) << c.request;
    EXPECT_STREQ(bike_info_class_fallback(nullptr)->name, "kx250f(2007)");
    EXPECT_STREQ(bike_info_lookup("rs50cr")->name, "rs50cr");
}

TEST(BikeInfo, RiderGetters)
{
    // A zeroed slot is enough: the getters need its bike index and no built bodies.
    rider_slot slot = {};
    slot.bike = bike_info_index(bike_info_lookup("crf450(2018)"));
    EXPECT_STREQ(rider_get_bike_info(&slot)->name, "crf450(2018)");
    EXPECT_STREQ(rider_get_bike_class(&slot), "450f");
    // One past the last index, 79: the answer must be null, not a read beyond the table.
    slot.bike = 80;
    EXPECT_EQ(rider_get_bike_info(&slot), nullptr);
    EXPECT_EQ(rider_get_bike_class(&slot), nullptr);
}

TEST(BikeInfo, DisplayValues)
{
    for (const bike_info& row : bike_table) {
        EXPECT_NEAR(bike_info_get_fork_oil_level(&row, 0), 127.0f, 1e-3f);
        EXPECT_NEAR(bike_info_get_fork_oil_level(&row, 1), 76.2f, 1e-3f);
        // A higher setting shows a lower level: 114.3 at 0.25 and 88.9 at 0.75.
        EXPECT_GT(bike_info_get_fork_oil_level(&row, 0.25f), bike_info_get_fork_oil_level(&row, 0.75f));
        EXPECT_NEAR(bike_info_get_fork_preload(&row, 1), 25.4f, 1e-3f);
        EXPECT_NEAR(bike_info_get_shock_preload(&row, 1), 101.6f, 1e-3f);
        EXPECT_EQ(bike_info_get_fork_preload(&row, 0), 0.0f);
    }
    const bike_info* cr = bike_info_lookup("cr125");
    EXPECT_NEAR(bike_info_get_fork_spring_rate(cr, 0), 0.24f, 1e-5f);
    EXPECT_NEAR(bike_info_get_fork_spring_rate(cr, 0.5f), 0.44f, 1e-5f);
    EXPECT_NEAR(bike_info_get_shock_spring_rate(cr, 1), 6.7f, 1e-4f);
    // Settings outside 0..1 show the ends of the range.
    float (*getters[])(const bike_info*, float) = {bike_info_get_fork_spring_rate, bike_info_get_fork_preload,
                                                   bike_info_get_fork_oil_level, bike_info_get_shock_spring_rate,
                                                   bike_info_get_shock_preload};
    for (auto get : getters) {
        EXPECT_EQ(get(cr, -1), get(cr, 0));
        EXPECT_EQ(get(cr, 2), get(cr, 1));
    }
    // Single-precision interpolation, double-precision conversion.
    float value = cr->shock_spring_rate[0] + 0.3f * (cr->shock_spring_rate[1] - cr->shock_spring_rate[0]);
    // Exact equality needs the getter to round in the same places: interpolate in float, multiply
    // in double, round once at the end. The result is about 2.7 + 0.3 * 4 = 3.9.
    EXPECT_EQ(bike_info_get_shock_spring_rate(cr, 0.3f), (float)(value * 0.0014881639448175144));
    EXPECT_EQ(bike_info_get_front_sprocket(cr), 13.0f);
    EXPECT_EQ(bike_info_get_rear_sprocket(cr), 52.0f);
}

} // namespace
