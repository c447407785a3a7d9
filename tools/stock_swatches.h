// The colour swatches of the stock bike, rider and starting-gate textures.
// Every stock texture of a model is the same 8 x 8 grid of plain squares,
// one colour per kind of part, and every part of a stock model takes its
// colour by pointing all its texture coordinates at the middle of its
// square. Rows 4 to 7 mirror rows 0 to 3, so a square reads the same
// whichever way up the picture is loaded. A part drawn with a zero
// derivative of its texture coordinates samples only the finest mip level,
// so no neighbouring square bleeds in at any distance.
#pragma once
#include <cstdint>

namespace stock_swatches {

enum swatch {
    FRAME_TUBES, ENGINE, PAINT, SEAT, EXHAUST, CLAMPS, BAR, GRIPS,
    STANCHIONS, FORK_LEGS, SWINGARM, SHOCK, TYRE, HUB, RIM, HELMET,
    GOGGLES, JERSEY, PANTS, BOOTS, GATE_FRAME, GATE, SWATCH_COUNT
};

const int grid = 8;       // squares per side
const int square = 8;     // pixels per square side
const int side = grid * square;

struct rgb8 {
    uint8_t r, g, b;
};

// The colours of every swatch but the paint, which each bike's texture sets.
inline rgb8 swatch_colour(int s)
{
    static const rgb8 colours[SWATCH_COUNT] = {
        {140, 140, 150}, // frame tubes
        {62, 62, 68},    // engine
        {255, 255, 255}, // paint (set per bike)
        {22, 22, 22},    // seat
        {225, 225, 235}, // exhaust
        {50, 50, 56},    // clamps
        {40, 40, 40},    // bar
        {16, 16, 16},    // grips
        {215, 200, 125}, // stanchions
        {34, 34, 34},    // fork legs
        {180, 180, 186}, // swingarm
        {230, 150, 30},  // shock spring
        {30, 30, 30},    // tyre
        {150, 150, 156}, // hub
        {205, 205, 215}, // rim
        {240, 240, 240}, // helmet
        {24, 24, 28},    // goggles
        {30, 80, 200},   // jersey
        {232, 232, 236}, // pants
        {236, 236, 236}, // boots
        {115, 115, 128}, // gate frame
        {240, 200, 30},  // gate
    };
    return s >= 0 && s < SWATCH_COUNT ? colours[s] : rgb8{255, 255, 255};
}

// The paint of each make of stock bike.
enum make { MAKE_CR, MAKE_KX, MAKE_RM, MAKE_YZ, MAKE_FC, MAKE_SX };

inline rgb8 paint_colour(int m)
{
    static const rgb8 paints[] = {
        {215, 28, 28},  // cr
        {80, 200, 30},  // kx
        {240, 215, 30}, // rm
        {28, 66, 215},  // yz
        {240, 240, 240}, // fc
        {240, 115, 15}, // sx
    };
    return m >= 0 && m <= MAKE_SX ? paints[m] : paints[MAKE_SX];
}

// The square of a swatch: column and row in the top half of the grid.
inline int swatch_column(int s)
{
    return s % grid;
}
inline int swatch_row(int s)
{
    return s / grid;
}

// The texture coordinates of a swatch's middle.
inline void swatch_uv(int s, float uv[2])
{
    uv[0] = (swatch_column(s) + 0.5f) / grid;
    uv[1] = (swatch_row(s) + 0.5f) / grid;
}

} // namespace stock_swatches
