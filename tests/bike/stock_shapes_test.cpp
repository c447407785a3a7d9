#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bike/bike_info.h"
#include "bike/ground_contacts.h"
#include "bike/stock_shapes.h"
#include "core/alloc.h"
#include "core/vfs.h"
#include "tests/bike/ground_world.h"
#include "tests/support/subprocess.h"

namespace {

float flat(int32_t, int32_t)
{
    return 0;
}

TEST(StockShapes, FilesReadBackExactly)
{
    std::string folder = make_temp_folder();
    for (const stock_shape& stock : stock_shapes) {
        char text[4096];
        int length = format_shape_file(&stock, text, sizeof text);
        ASSERT_GT(length, 0) << stock.name;
        EXPECT_EQ(format_shape_file(&stock, text, length), -1); // no room for the NUL
        length = format_shape_file(&stock, text, sizeof text);
        std::string path = folder + "/" + (stock.name + 1);
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(text, 1, (size_t)length, file);
        fclose(file);
        vfs_file* stream = vfs_open(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        shape_set* shape = read_shape(stream, stock.name);
        vfs_close(stream);
        ASSERT_NE(shape, nullptr) << stock.name;
        ASSERT_EQ(shape->count, stock.count);
        for (int i = 0; i < stock.count; i++) {
            const collision_sphere& a = shape->spheres[i];
            const collision_sphere& b = stock.spheres[i];
            for (int k = 0; k < 3; k++) EXPECT_EQ(a.centre[k], b.centre[k]);
            EXPECT_EQ(a.radius, b.radius);
            EXPECT_EQ(a.friction, b.friction);
            EXPECT_EQ(a.spring, b.spring);
            EXPECT_EQ(a.damping, b.damping);
        }
        checked_free(shape);
    }
}

TEST(StockShapes, TyreSpheresRideOnTheTyreRing)
{
    const float majors[2] = {bike_table[0].front_wheel.tyre_major_radius, bike_table[0].rear_wheel.tyre_major_radius};
    for (int w = 0; w < 2; w++) {
        const stock_shape& stock = stock_shapes[STOCK_FRONT_WHEEL + w];
        for (int i = 0; i < stock.count; i++) {
            const float* c = stock.spheres[i].centre;
            EXPECT_EQ(c[0], 0);
            EXPECT_NEAR(std::sqrt(c[1] * c[1] + c[2] * c[2]), majors[w], 1e-5);
            EXPECT_NEAR(stock.spheres[i].radius, bike_table[0].front_wheel.tyre_minor_radius, 1e-6);
        }
    }
}

// Every bike row standing upright on flat ground with its lower tyre 0.05 ft
// into it, optionally laid over by `lean` about the line along the ground
// under the tyres: which of the body shapes touch?
struct standing_bike {
    ground_world ground{flat};
    shape_set* copies[STOCK_SHAPES] = {};
    const float* body_positions[7] = {};

    standing_bike()
    {
        for (int i = 0; i < STOCK_SHAPES; i++)
            copies[i] = copy_shape(make_shape(stock_shapes[i].name, stock_shapes[i].spheres, stock_shapes[i].count));
    }
    ~standing_bike()
    {
        for (shape_set* copy : copies) {
            checked_free(copy->master);
            checked_free(copy);
        }
    }

    // Bits of STOCK_FRAME .. STOCK_RIDER that touch.
    int touching(const bike_info* row, double lean)
    {
        float drop = std::fmin(row->front_wheel.position[1] - row->front_wheel.tyre_major_radius -
                                   row->front_wheel.tyre_minor_radius,
                               row->rear_wheel.position[1] - row->rear_wheel.tyre_major_radius -
                                   row->rear_wheel.tyre_minor_radius) +
                     0.05f;
        const float* positions[7] = {row->frame_position,       row->fork_upper_position, row->fork_lower_position,
                                     row->swingarm_position,    row->front_wheel.position, row->rear_wheel.position,
                                     row->rider_position};
        float c = (float)std::cos(lean), s = (float)std::sin(lean);
        const float rotation[9] = {c, -s, 0, s, c, 0, 0, 0, 1}; // about Z through the ground line
        int bits = 0;
        for (int part = 0; part <= STOCK_RIDER; part++) {
            float x = positions[part][0], y = positions[part][1] - drop;
            const float at[3] = {c * x - s * y + 16, s * x + c * y, positions[part][2] + 16};
            if (shape_ground_contacts(copies[part], nullptr, at, rotation, ground.t)) bits |= 1 << part;
        }
        return bits;
    }
};

TEST(StockShapes, OnlyTheTyresReachTheGroundUpright)
{
    standing_bike bike;
    const int tyres = 1 << STOCK_FRONT_WHEEL | 1 << STOCK_REAR_WHEEL;
    for (const bike_info& row : bike_table) {
        EXPECT_EQ(bike.touching(&row, 0), tyres) << row.name;
        EXPECT_EQ(bike.touching(&row, 0.6), tyres) << row.name; // leaned well over in a turn
    }
}

TEST(StockShapes, ABikeOnItsSideLiesOnItsParts)
{
    standing_bike bike;
    int bits = bike.touching(&bike_table[0], M_PI / 2);
    EXPECT_TRUE(bits & (1 << STOCK_FORK_UPPER)) << bits; // the bars
    EXPECT_TRUE(bits & (1 << STOCK_FRAME)) << bits;
}

// The stock gate in its own pose is fallen flat, no higher than the ground,
// and the riders roll over it; raised by the up angle (3 pi / 16 about its
// hinge's x axis, each row (r0, r1, r2) of the orientation becoming
// (r0, c r1 - s r2, s r1 + c r2)) it bars a front wheel's axle height on
// the riders' side of the hinge (+Z, a statue's -Z pointing down the course).
TEST(StockShapes, TheGateBarLiesFlatWhenFallenAndBarsTheWayWhenUp)
{
    ground_world ground{flat};
    const stock_shape& gate = stock_shapes[STOCK_START_GATE];
    shape_set* copy = copy_shape(make_shape(gate.name, gate.spheres, gate.count));
    const float a = 3 * (float)M_PI / 16, c = std::cos(a), s = std::sin(a);
    const float fallen[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float up[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    const float at[3] = {16, 0, 16};
    EXPECT_EQ(shape_ground_contacts(copy, nullptr, at, up, ground.t), 0);
    int across_axle = 0;
    for (int i = 0; i < gate.count; i++) {
        const collision_sphere& sphere = gate.spheres[i];
        EXPECT_LE(sphere.centre[1] + sphere.radius, 0) << i; // fallen
        const float y = up[4] * sphere.centre[1] + up[5] * sphere.centre[2];
        const float z = up[7] * sphere.centre[1] + up[8] * sphere.centre[2];
        across_axle += z > 0 && std::fabs(y - 1.0f) < sphere.radius;
    }
    EXPECT_GT(shape_ground_contacts(copy, nullptr, at, fallen, ground.t), 0);
    EXPECT_EQ(across_axle, gate.count);
    checked_free(copy->master);
    checked_free(copy);
}

} // namespace
