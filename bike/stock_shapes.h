// The stock collision shapes every bike row names, and the starting gate's:
// sphere sets in each body's own frame (origin at the body's centre, the
// bike facing -Z), sized so that only the tyres reach the ground while the
// bike stands or rides upright. The stock data generator writes them as
// ".shp" files.
#pragma once
#include "bike/collision_shape.h"

struct stock_shape {
    const char* name; // the '@' name the bike table or track data uses
    const collision_sphere* spheres;
    int count;
};

enum {
    STOCK_FRAME,
    STOCK_FORK_UPPER,
    STOCK_FORK_LOWER,
    STOCK_SWINGARM,
    STOCK_FRONT_WHEEL,
    STOCK_REAR_WHEEL,
    STOCK_RIDER,
    STOCK_START_GATE,
    STOCK_SHAPES
};

// In the order above: the seven shapes of the bike rows, in the order the
// front end digests them, then the gate.
extern const stock_shape stock_shapes[STOCK_SHAPES];

// The ".shp" text of a shape: the count, then one sphere a line (centre,
// radius, friction, spring, damping). The number of characters written
// (without the NUL), or -1 when `size` is too small.
int format_shape_file(const stock_shape* shape, char* out, int size);
