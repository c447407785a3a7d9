// Prints the built-in bike table (bike_table.cpp) from a small model of
// each engine class: one line of figures per bike (running weight, torque peak,
// the end of its rev range, ratios as tooth counts, stock springs) turned into
// masses, torque curves, spring ranges and shift points. The build runs it
// into its own tree (generated/bike_table.cpp) and compiles the output into
// the bike library as plain data:
//   bike_table_gen [output file]   (standard output without one)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One gear pair by tooth count; the ratio is driven / drive, so {33, 14} becomes 2.3571. A drive
// of 0 marks a gear that isn't there, and print_row tests it before dividing.
struct teeth {
    int driven, drive;
};

// Gear sets, first to sixth; {0, 0} = no such gear.
struct gear_set {
    // Missing gears must come after the real ones. print_row writes a missing gear as -1, and its
    // shift-point loop stops at the first ratio that is not above zero, so a gear placed after a
    // gap would be printed but never considered for the shift points.
    teeth gear[6];
};

const gear_set honda_125 = {{{33, 14}, {28, 15}, {30, 19}, {22, 17}, {17, 15}, {0, 0}}};
const gear_set honda_250 = {{{28, 15}, {26, 16}, {29, 21}, {24, 20}, {23, 22}, {0, 0}}};
const gear_set honda_250f = {{{30, 14}, {28, 16}, {29, 20}, {27, 22}, {25, 24}, {0, 0}}};
const gear_set honda_450f_early = {{{28, 15}, {26, 17}, {25, 19}, {23, 20}, {22, 22}, {0, 0}}};
const gear_set honda_450f = {{{32, 15}, {29, 17}, {27, 19}, {23, 19}, {24, 23}, {0, 0}}};
const gear_set kawasaki_125 = {{{30, 13}, {28, 15}, {25, 16}, {23, 17}, {25, 21}, {23, 22}}};
const gear_set kawasaki_250 = {{{28, 14}, {25, 16}, {23, 16}, {22, 18}, {21, 20}, {0, 0}}};
const gear_set kawasaki_250f = {{{31, 14}, {27, 15}, {28, 19}, {26, 21}, {24, 22}, {0, 0}}};
const gear_set kawasaki_450f = {{{31, 15}, {29, 17}, {27, 19}, {25, 21}, {24, 23}, {0, 0}}};
const gear_set suzuki_125 = {{{29, 13}, {28, 15}, {25, 16}, {24, 18}, {23, 20}, {21, 20}}};
const gear_set suzuki_250 = {{{27, 14}, {25, 16}, {23, 17}, {22, 19}, {22, 22}, {0, 0}}};
const gear_set suzuki_250f = {{{29, 14}, {28, 16}, {27, 19}, {25, 21}, {22, 21}, {0, 0}}};
const gear_set suzuki_450f = {{{31, 15}, {29, 17}, {26, 18}, {24, 20}, {23, 22}, {0, 0}}};
const gear_set yamaha_125 = {{{31, 13}, {31, 16}, {26, 16}, {30, 22}, {27, 22}, {23, 21}}};
const gear_set yamaha_250 = {{{27, 14}, {26, 17}, {25, 19}, {22, 19}, {21, 21}, {0, 0}}};
const gear_set yamaha_250f = {{{30, 14}, {28, 16}, {30, 21}, {27, 22}, {25, 24}, {0, 0}}};
const gear_set yamaha_450f = {{{27, 14}, {26, 17}, {23, 18}, {21, 19}, {23, 24}, {0, 0}}};
const gear_set ktm_125 = {{{32, 14}, {30, 16}, {30, 19}, {29, 21}, {26, 21}, {26, 23}}};
const gear_set ktm_250 = {{{28, 14}, {26, 16}, {23, 17}, {21, 18}, {23, 22}, {0, 0}}};
const gear_set ktm_250f_six = {{{28, 12}, {27, 14}, {27, 17}, {25, 18}, {25, 20}, {23, 21}}};
// Matches ktm_250f_six through fourth gear; fifth is then 23/19 = 1.2105 instead of 25/20 = 1.25,
// and the sixth slot prints as -1.
const gear_set ktm_250f = {{{28, 12}, {27, 14}, {27, 17}, {25, 18}, {23, 19}, {0, 0}}};
const gear_set ktm_350f = {{{30, 14}, {28, 16}, {28, 19}, {26, 21}, {24, 22}, {0, 0}}};
const gear_set ktm_450f = {{{30, 15}, {28, 17}, {28, 20}, {26, 22}, {23, 22}, {0, 0}}};
// First to second goes from 34/11 = 3.0909 to 26/13 = 2, so an upshift at 12000 rpm lands near
// 7765. print_row treats the bike that uses this set, rs50cr, specially when it works out the
// downshift point.
const gear_set mini_cr = {{{34, 11}, {26, 13}, {24, 16}, {24, 20}, {23, 22}, {22, 23}}};
const gear_set mini = {{{30, 12}, {28, 14}, {28, 17}, {30, 22}, {22, 19}, {21, 21}}};

// What one engine class shares.
struct class_model {
    // Printed as the row's bike_class text. No code here branches on it; the choice between curve
    // formulas comes from four_stroke.
    const char* name;
    // Weights in pounds, turned into mass by slugs(). print_row also takes the fork and swingarm
    // weights twice each from the running weight to get the frame, so raising either one lightens
    // the frame of each bike in the class.
    float fork_lb, swingarm_lb, rider_lb;
    float fork_rebound, shock_rebound;
    float engine_braking; // closed-throttle torque relative to a 125 two-stroke
    // Chooses the full-throttle formula in open_torque: 0 stretches the measured 125 curve,
    // anything else uses the sine and power formula.
    int four_stroke;
    float shift_down_rpm; // lowered where the ratios need it
    float driveline_stiffness, driveline_damping;
};

// The values are positional, so a field added to or moved in class_model shifts the meaning of
// each of these lines. The bikes hold pointers to these objects, and one edit here changes every
// bike of that class.
const class_model class_125 = {"125", 23.67f, 17.34f, 150, 30, 600, 1.0f, 0, 9400, 7500, 0.75f};
const class_model class_250 = {"250", 23.67f, 17.34f, 150, 32, 640, 1.5f, 0, 6500, 7500, 0.75f};
const class_model class_250f = {"250f", 23.0f, 16.6f, 150, 31, 620, 1.4f, 1, 8500, 7500, 0.75f};
const class_model class_450f = {"450f", 22.5f, 16.08f, 175, 32, 650, 2.2f, 1, 6000, 7500, 0.75f};
const class_model class_50 = {"50", 23.67f, 17.34f, 150, 30, 600, 0.35f, 0, 9400, 1200, 1.0f};

// One bike.
struct bike_model {
    // Printed in the row and also used as a key: "cr125" selects the measured curves, "rs50cr"
    // keeps its class's downshift point, and the names in measured[] replace the computed springs.
    // Renaming one of those bikes silently returns it to the plain model.
    const char* name;
    const class_model* cls;
    // Stem of the model and texture file names. Several bikes may share one, as rs50cr does with
    // cr125, so it need not be unique.
    const char* family;
    float wet_lb; // running weight of the bike
    float peak_torque; // ft lbf at full throttle
    // Has to be a multiple of 500 for the exact peak to land on a curve sample, and must be above
    // zero because open_torque divides by it.
    int peak_rpm;
    // Must be greater than peak_rpm, since open_torque divides by the difference between the two.
    // It also sets how far the closed-throttle curve is stretched.
    int zero_rpm; // where full-throttle torque has fallen to nothing
    // Driven teeth first, then drive, as in the gear sets: {63, 20} gives 3.15.
    teeth primary;
    int front_sprocket, rear_sprocket;
    const gear_set* gears;
    float fork_spring_kgmm, shock_spring_kgmm; // stock, per fork leg and for the shock
    float engine_inertia;
    float shift_up_rpm;
};

// Shorthand for the class pointers, which keeps each bike on one line of the table below.
#define C125 &class_125
#define C250 &class_250
#define C250F &class_250f
#define C450F &class_450f
#define C50 &class_50

// The order here is the order of the generated rows, and main refuses to run unless there are
// exactly 80. Values are positional, so keep them in step with bike_model.
const bike_model bikes[] = {
    {"cr125", C125, "cr125", 216.94f, 15.966f, 10000, 13000, {63, 20}, 13, 52, &honda_125, 0.44f, 4.7f, 0.0048828125f, 12000},
    {"crf250(2007)", C250F, "crf250", 227, 19.6f, 10000, 13500, {53, 16}, 13, 50, &honda_250f, 0.45f, 4.9f, 0.0045f, 12500},
    {"crf250(2008)", C250F, "crf250", 227, 19.8f, 10000, 13500, {53, 16}, 13, 50, &honda_250f, 0.45f, 4.9f, 0.0045f, 12500},
    {"crf250(2009)", C250F, "crf250", 228, 20.1f, 10500, 14000, {53, 16}, 13, 50, &honda_250f, 0.46f, 5.0f, 0.0044f, 13000},
    {"crf250(2013)", C250F, "crf250v2010", 231, 20.5f, 10500, 14000, {64, 21}, 13, 50, &honda_250f, 0.46f, 5.0f, 0.0044f, 13000},
    {"crf250(2016)", C250F, "crf250v2014", 233, 20.7f, 10500, 14000, {64, 21}, 13, 50, &honda_250f, 0.47f, 5.1f, 0.0043f, 13000},
    {"crf250(2017)", C250F, "crf250v2014", 234, 20.9f, 11000, 14000, {64, 21}, 13, 50, &honda_250f, 0.47f, 5.1f, 0.0043f, 13000},
    {"crf250(2018)", C250F, "crf250v2018", 238, 21.8f, 11000, 14500, {64, 21}, 13, 50, &honda_250f, 0.47f, 5.2f, 0.0042f, 13500},
    {"cr250(2007)", C250, "cr250", 229, 28.0f, 7500, 10500, {57, 22}, 13, 49, &honda_250, 0.46f, 5.3f, 0.0078f, 9500},
    {"crf450(2011)", C450F, "crf450", 240, 33.8f, 7000, 11000, {57, 23}, 13, 48, &honda_450f_early, 0.48f, 5.5f, 0.0091f, 10000},
    {"crf450(2013)", C450F, "crf450v2013", 242, 34.3f, 7000, 11500, {57, 23}, 13, 48, &honda_450f_early, 0.48f, 5.6f, 0.009f, 10500},
    {"crf450(2016)", C450F, "crf450v2013", 242, 34.5f, 7500, 11500, {57, 23}, 13, 48, &honda_450f_early, 0.49f, 5.6f, 0.009f, 10500},
    {"crf450(2017)", C450F, "crf450v2017", 241, 35.2f, 7500, 11500, {65, 28}, 13, 49, &honda_450f, 0.48f, 5.7f, 0.00885f, 10500},
    {"crf450(2018)", C450F, "crf450v2017", 246.68f, 35.40f, 7500, 11500, {65, 28}, 13, 49, &honda_450f, 0.48f, 5.7f, 0.00885009765625f, 10500},
    {"kx125", C125, "kx125", 218, 16.1f, 10500, 13500, {64, 19}, 13, 50, &kawasaki_125, 0.43f, 4.6f, 0.005f, 12500},
    {"kx250f(2007)", C250F, "kx250f", 229, 19.5f, 10000, 13500, {57, 19}, 13, 50, &kawasaki_250f, 0.46f, 5.0f, 0.0046f, 12500},
    {"kx250f(2008)", C250F, "kx250f", 229, 19.8f, 10000, 13500, {57, 19}, 13, 50, &kawasaki_250f, 0.46f, 5.0f, 0.0046f, 12500},
    {"kx250f(2009)", C250F, "kx250f", 230, 20.2f, 10500, 14000, {57, 19}, 13, 50, &kawasaki_250f, 0.46f, 5.0f, 0.0045f, 13000},
    {"kx250f(2013)", C250F, "kx250fv2013", 232, 20.6f, 10500, 14000, {57, 19}, 13, 50, &kawasaki_250f, 0.47f, 5.1f, 0.0045f, 13000},
    {"kx250f(2016)", C250F, "kx250fv2013", 231, 20.9f, 11000, 14000, {57, 19}, 13, 50, &kawasaki_250f, 0.47f, 5.1f, 0.0044f, 13000},
    {"kx250f(2017)", C250F, "kx250fv2017", 232, 21.1f, 11000, 14500, {57, 19}, 13, 50, &kawasaki_250f, 0.47f, 5.2f, 0.0044f, 13500},
    {"kx250f(2018)", C250F, "kx250fv2017", 232, 21.4f, 11000, 14500, {57, 19}, 13, 50, &kawasaki_250f, 0.47f, 5.2f, 0.0044f, 13500},
    {"kx250(2006)", C250, "kx250", 231, 27.2f, 7500, 10500, {57, 21}, 13, 48, &kawasaki_250, 0.46f, 5.2f, 0.008f, 9500},
    {"kx450f(2011)", C450F, "kx450f", 247, 34.0f, 7000, 11000, {61, 23}, 13, 50, &kawasaki_450f, 0.49f, 5.6f, 0.0092f, 10000},
    {"kx450f(2013)", C450F, "kx450fv2012", 248, 34.4f, 7000, 11000, {61, 23}, 13, 50, &kawasaki_450f, 0.49f, 5.6f, 0.0092f, 10000},
    {"kx450f(2016)", C450F, "kx450fv2016", 247, 34.9f, 7500, 11500, {61, 23}, 13, 50, &kawasaki_450f, 0.50f, 5.7f, 0.0091f, 10500},
    {"kx450f(2017)", C450F, "kx450fv2016", 245, 35.2f, 7500, 11500, {61, 23}, 13, 50, &kawasaki_450f, 0.50f, 5.7f, 0.0091f, 10500},
    {"kx450f(2018)", C450F, "kx450fv2016", 244, 35.6f, 7500, 11500, {61, 23}, 13, 50, &kawasaki_450f, 0.50f, 5.7f, 0.009f, 10500},
    {"rm125", C125, "rm125", 216, 15.6f, 10000, 13000, {60, 19}, 13, 49, &suzuki_125, 0.42f, 4.5f, 0.0048f, 12000},
    {"rmz250(2007)", C250F, "rmz250", 229, 19.4f, 10000, 13500, {62, 19}, 13, 49, &suzuki_250f, 0.45f, 4.8f, 0.0046f, 12500},
    {"rmz250(2008)", C250F, "rmz250", 229, 19.6f, 10000, 13500, {62, 19}, 13, 49, &suzuki_250f, 0.45f, 4.8f, 0.0046f, 12500},
    {"rmz250(2009)", C250F, "rmz250", 231, 19.9f, 10500, 14000, {62, 19}, 13, 49, &suzuki_250f, 0.45f, 4.9f, 0.0045f, 13000},
    {"rmz250(2013)", C250F, "rmz250v2010", 233, 20.3f, 10500, 14000, {62, 19}, 13, 49, &suzuki_250f, 0.46f, 4.9f, 0.0045f, 13000},
    {"rmz250(2016)", C250F, "rmz250v2010", 234, 20.6f, 10500, 14000, {62, 19}, 13, 49, &suzuki_250f, 0.46f, 5.0f, 0.0045f, 13000},
    {"rmz250(2017)", C250F, "rmz250v2010", 234, 20.7f, 10500, 14000, {62, 19}, 13, 49, &suzuki_250f, 0.46f, 5.0f, 0.0045f, 13000},
    {"rmz250(2018)", C250F, "rmz250v2016", 235, 21.0f, 11000, 14000, {62, 19}, 13, 49, &suzuki_250f, 0.46f, 5.0f, 0.0044f, 13000},
    {"rm250(2008)", C250, "rm250", 228, 27.6f, 7500, 10500, {60, 22}, 13, 48, &suzuki_250, 0.46f, 5.3f, 0.0077f, 9500},
    {"rmz450(2011)", C450F, "rmz450", 247, 33.5f, 7000, 11000, {63, 25}, 13, 49, &suzuki_450f, 0.48f, 5.5f, 0.0093f, 10000},
    {"rmz450(2013)", C450F, "rmz450", 247, 33.9f, 7000, 11000, {63, 25}, 13, 49, &suzuki_450f, 0.48f, 5.5f, 0.0093f, 10000},
    {"rmz450(2016)", C450F, "rmz450", 246, 34.3f, 7000, 11000, {63, 25}, 13, 49, &suzuki_450f, 0.49f, 5.6f, 0.0092f, 10000},
    {"rmz450(2017)", C450F, "rmz450v2017", 245, 34.6f, 7500, 11500, {63, 25}, 13, 49, &suzuki_450f, 0.49f, 5.6f, 0.0092f, 10500},
    {"rmz450(2018)", C450F, "rmz450v2018", 245, 34.8f, 7500, 11500, {63, 25}, 13, 49, &suzuki_450f, 0.49f, 5.6f, 0.0092f, 10500},
    {"yz125", C125, "yz125", 212, 16.4f, 10500, 13500, {68, 20}, 13, 48, &yamaha_125, 0.43f, 4.5f, 0.0047f, 12500},
    {"yz250f(2007)", C250F, "yz250f", 227, 19.3f, 10000, 13500, {57, 17}, 13, 49, &yamaha_250f, 0.46f, 4.9f, 0.0047f, 12500},
    {"yz250f_se(2006)", C250F, "yz250f_se", 226, 19.0f, 9500, 13500, {57, 17}, 13, 49, &yamaha_250f, 0.46f, 4.9f, 0.0047f, 12500},
    {"yz250f(2008)", C250F, "yz250f", 228, 19.6f, 10000, 13500, {57, 17}, 13, 49, &yamaha_250f, 0.46f, 4.9f, 0.0047f, 12500},
    {"yz250f(2009)", C250F, "yz250f", 229, 19.9f, 10500, 14000, {57, 17}, 13, 49, &yamaha_250f, 0.46f, 5.0f, 0.0046f, 13000},
    {"yz250f(2013)", C250F, "yz250fv2010", 232, 20.3f, 10500, 14000, {57, 17}, 13, 49, &yamaha_250f, 0.47f, 5.0f, 0.0046f, 13000},
    {"yz250f(2016)", C250F, "yz250fv2014", 231, 21.0f, 10500, 14000, {57, 17}, 13, 49, &yamaha_250f, 0.47f, 5.1f, 0.0045f, 13000},
    {"yz250f(2017)", C250F, "yz250fv2014", 231, 21.2f, 11000, 14500, {57, 17}, 13, 49, &yamaha_250f, 0.47f, 5.1f, 0.0045f, 13500},
    {"yz250f(2018)", C250F, "yz250fv2018", 235, 21.5f, 11000, 14500, {57, 17}, 13, 49, &yamaha_250f, 0.47f, 5.2f, 0.0045f, 13500},
    {"yz250(2012)", C250, "yz250", 227, 28.4f, 8000, 10500, {55, 20}, 14, 48, &yamaha_250, 0.46f, 5.4f, 0.0076f, 9500},
    {"yz450f(2011)", C450F, "yz450f", 245, 34.2f, 7000, 11000, {58, 23}, 13, 49, &yamaha_450f, 0.49f, 5.6f, 0.0095f, 10000},
    {"yz450f(2013)", C450F, "yz450fv2010", 243, 34.7f, 7000, 11000, {58, 23}, 13, 49, &yamaha_450f, 0.49f, 5.6f, 0.0095f, 10000},
    {"yz450f(2016)", C450F, "yz450fv2014", 241, 35.1f, 7500, 11500, {58, 23}, 13, 49, &yamaha_450f, 0.50f, 5.7f, 0.0094f, 10500},
    {"yz450f(2017)", C450F, "yz450fv2014", 243, 35.5f, 7500, 11500, {58, 23}, 13, 49, &yamaha_450f, 0.50f, 5.7f, 0.0094f, 10500},
    {"yz450f(2018)", C450F, "yz450fv2018", 242, 36.0f, 7500, 11500, {58, 23}, 13, 49, &yamaha_450f, 0.50f, 5.8f, 0.0093f, 10500},
    {"125sx", C125, "125sx", 208, 17.2f, 11000, 13500, {73, 22}, 13, 48, &ktm_125, 0.42f, 4.6f, 0.0046f, 12500},
    {"250sxf(2009)", C250F, "250sxf", 224, 20.4f, 11000, 14000, {76, 23}, 13, 52, &ktm_250f_six, 0.45f, 4.9f, 0.0043f, 13000},
    {"250sxf(2013)", C250F, "250sxfv2013", 222, 21.0f, 11500, 14500, {76, 23}, 13, 52, &ktm_250f_six, 0.45f, 4.9f, 0.0042f, 13500},
    {"250sxf(2016)", C250F, "250sxfv2016", 220, 21.5f, 11500, 14500, {76, 23}, 13, 51, &ktm_250f, 0.46f, 5.0f, 0.0041f, 13500},
    {"250sxf(2017)", C250F, "250sxfv2016", 219, 21.9f, 11500, 14500, {76, 23}, 13, 51, &ktm_250f, 0.46f, 5.0f, 0.0041f, 13500},
    {"250sxf(2018)", C250F, "250sxfv2016", 219, 22.0f, 11500, 14500, {76, 23}, 13, 51, &ktm_250f, 0.46f, 5.0f, 0.0041f, 13500},
    {"250sx(2012)", C250, "250sx", 225, 29.1f, 8000, 11000, {72, 26}, 14, 50, &ktm_250, 0.45f, 5.2f, 0.0074f, 10000},
    {"350sxf(2011)", C450F, "350sxf", 232, 26.5f, 9000, 13500, {35, 12}, 13, 50, &ktm_350f, 0.47f, 5.4f, 0.0066f, 12500},
    {"350sxf(2013)", C250F, "350sxfv2013", 229, 27.2f, 9500, 14000, {35, 12}, 13, 50, &ktm_350f, 0.47f, 5.4f, 0.0065f, 13000},
    {"350sxf(2017)", C250F, "350sxfv2016", 227, 27.8f, 9500, 14000, {35, 12}, 13, 50, &ktm_350f, 0.47f, 5.4f, 0.0064f, 13000},
    {"450sxf(2011)", C450F, "450sxf", 236, 34.5f, 7500, 11500, {76, 32}, 13, 48, &ktm_450f, 0.48f, 5.5f, 0.0086f, 10500},
    {"450sxf(2013)", C450F, "450sxfv2013", 235, 35.0f, 7500, 11500, {76, 32}, 13, 48, &ktm_450f, 0.48f, 5.5f, 0.0086f, 10500},
    {"450sxf(2016)", C450F, "450sxfv2016", 231, 35.8f, 7500, 12000, {76, 32}, 13, 48, &ktm_450f, 0.49f, 5.6f, 0.0085f, 11000},
    {"450sxf(2017)", C450F, "450sxfv2016", 231, 36.1f, 7500, 12000, {76, 32}, 13, 48, &ktm_450f, 0.49f, 5.6f, 0.0085f, 11000},
    {"450sxf(2018)", C450F, "450sxfv2016", 231, 36.4f, 7500, 12000, {76, 32}, 13, 48, &ktm_450f, 0.49f, 5.6f, 0.0085f, 11000},
    {"fc250(2017)", C250F, "fc250", 224, 21.8f, 11500, 14500, {76, 23}, 13, 51, &ktm_250f, 0.46f, 5.0f, 0.0041f, 13500},
    {"fc250(2018)", C250F, "fc250", 224, 22.0f, 11500, 14500, {76, 23}, 13, 51, &ktm_250f, 0.46f, 5.0f, 0.0041f, 13500},
    {"fc450(2017)", C450F, "fc450", 234, 36.0f, 7500, 12000, {76, 32}, 13, 48, &ktm_450f, 0.49f, 5.6f, 0.0086f, 11000},
    {"fc450(2018)", C450F, "fc450", 234, 36.2f, 7500, 12000, {76, 32}, 13, 48, &ktm_450f, 0.49f, 5.6f, 0.0086f, 11000},
    {"rs50cr", C50, "cr125", 206.94f, 4.31f, 9500, 12500, {52, 14}, 12, 55, &mini_cr, 0.43f, 4.7f, 0.0011935764f, 12000},
    {"rs50kx", C50, "kx125", 208, 4.28f, 9500, 12500, {52, 14}, 12, 54, &mini, 0.43f, 4.7f, 0.00121f, 12000},
    {"rs50rm", C50, "rm125", 207, 4.25f, 9500, 12500, {52, 14}, 12, 54, &mini, 0.43f, 4.7f, 0.00119f, 12000},
    {"rs50yz", C50, "yz125", 205, 4.35f, 10000, 12500, {52, 14}, 12, 54, &mini, 0.43f, 4.7f, 0.00122f, 12000},
};

// The 125 two-stroke's curves as measured; the other two-strokes take the
// shape of its full-throttle curve, every bike the shape of its
// closed-throttle curve.
const float cr125_open[50] = {
    5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.7f, 6.4f, 7.2f, 7.9f, 8.6f,
    9.454f, 10.218f, 10.329f, 10.666f, 11.405f, 12.465f, 13.262f, 14.15f, 14.764f, 15.812f,
    15.966f, 15.906f, 15.756f, 15.117f, 12.736f, 2.101f, 0, 0, -1, -1,
    -2, -2, -3, -3, -4, -4, -5, -5, -6, -6,
    -7, -7, -8, -8, -9, -9, -10, -10, -11, -11};
// Sampled every 500 rpm from 0, like the open curve. Torque is positive at the bottom, reaches
// zero at 1500 rpm and is negative from 2000 rpm up, so a larger engine_braking strengthens both
// the low-speed push and the drag.
const float cr125_closed[50] = {
    2, 2, 1, 0, -1, -1.2f, -1.4f, -1.6f, -1.8f, -2.0f,
    -2.25f, -2.5f, -2.75f, -3.0f, -3.33f, -3.67f, -4, -5, -6, -7,
    -8, -9, -10, -10, -11, -11, -12, -12, -13, -13,
    -14, -14, -15, -15, -16, -16, -17, -17, -18, -18,
    -19, -19, -20, -20, -21, -21, -22, -22, -23, -23};
// These must agree with cr125_open: entry 20 (10000 rpm) is its highest value, 15.966, and entry
// 26 (13000 rpm) is its first zero. open_torque divides by the value at the peak, so a mismatch
// would scale the other two-strokes wrongly.
const int cr125_peak_rpm = 10000, cr125_zero_rpm = 13000;

// Linear interpolation in a 500-rpm curve, held flat past its ends.
double curve_at(const float* curve, double rpm)
{
    // The whole part of k picks the sample and the fraction blends it with the next. At 10250 rpm
    // in the open curve k is 20.5, giving 15.936, halfway between 15.966 and 15.906.
    double k = rpm / 500;
    if (k <= 0) return curve[0];
    // Besides holding the last value, this keeps curve[i + 1] inside the 50 entries: beyond it i
    // is at most 48.
    if (k >= 49) return curve[49];
    int i = (int)k;
    double f = k - i;
    return curve[i] + f * (curve[i + 1] - curve[i]);
}

double round_to(double x, double step)
{
    return std::floor(x / step + 0.5) * step;
}

// Full-throttle torque below the end of the rev range.
double open_torque(const bike_model& b, int rpm)
{
    // Dividing by the 125's own peak turns its curve into a fraction of full torque, which each
    // two-stroke then scales by its peak_torque.
    double peak_value = cr125_open[cr125_peak_rpm / 500];
    // The 125's peak and zero points are lined up with this bike's. For cr250(2007), with its peak
    // at 7500 and zero at 10500, 6000 rpm reads the 125 at 8000, while 9000 rpm reads it at 10000
    // + 1500 * 3000 / 3000 = 11500.
    if (!b.cls->four_stroke) {
        // Map the rising and falling sides separately onto the 125's curve.
        double x = rpm <= b.peak_rpm
            ? (double)rpm * cr125_peak_rpm / b.peak_rpm
            : cr125_peak_rpm + (double)(rpm - b.peak_rpm) * (cr125_zero_rpm - cr125_peak_rpm) / (b.zero_rpm - b.peak_rpm);
        // Continuing the cr250(2007) case at 9000 rpm: 28 * 15.117 / 15.966 is about 26.511.
        return b.peak_torque * curve_at(cr125_open, x) / peak_value;
    }
    // A four-stroke pulls from low down and falls away after its peak.
    if (rpm <= b.peak_rpm) {
        // x runs from 0 at standstill to 1 at the peak. The sine term starts at 0 and ends at 1
        // with a flat top, so torque climbs from 42% of the peak to all of it. Halfway up the
        // factor is about 0.777, which gives crf250(2007) about 15.23 at 5000 rpm.
        double x = (double)rpm / b.peak_rpm;
        return b.peak_torque * (0.42 + 0.58 * std::pow(std::sin(M_PI / 2 * x), 1.4));
    }
    // y runs from 0 at the peak to 1 at zero_rpm, so this side meets the rising side at full
    // torque and ends at nothing. The fourth power keeps the early loss small: y = 0.5 still
    // leaves 0.85 of the peak, and most of the fall comes near the end.
    double y = (double)(rpm - b.peak_rpm) / (b.zero_rpm - b.peak_rpm);
    return b.peak_torque * (1 - 0.2 * y - 0.8 * std::pow(y, 4));
}

// Fills out with 50 samples at 500-rpm steps from 0 to 24500; out must have room for all of them.
void make_open_curve(const bike_model& b, float* out)
{
    // The measured bike gets its table copied unchanged, without any scaling or rounding.
    if (!strcmp(b.name, "cr125")) {
        memcpy(out, cr125_open, sizeof cr125_open);
        return;
    }
    for (int k = 0; k < 50; k++) {
        int rpm = k * 500;
        // open_torque is only meant for this side of zero_rpm. From there on the drag grows by 1
        // every 1000 rpm, so the samples run 0, 0, -1, -1, -2, the same tail as cr125_open.
        // Subtracting from 0.0 rather than negating avoids a negative zero, which flt would print
        // as "-0".
        if (rpm < b.zero_rpm)
            out[k] = (float)round_to(open_torque(b, rpm), 0.001);
        else
            out[k] = (float)(0.0 - std::floor((rpm - b.zero_rpm) / 1000.0)); // past the range the engine drags
        // Puts the bike's own peak figure in the curve without passing it through the formula and
        // rounding. It takes effect because each row's peak_rpm falls on a 500-rpm sample.
        if (rpm == b.peak_rpm) out[k] = b.peak_torque;
    }
}

// Stretches the 125's closed-throttle curve so its 13000 rpm point falls on this bike's zero_rpm,
// then scales it by the class's engine_braking. The result isn't final: print_row still caps it
// with the open curve, so it has to be built alongside that one.
void make_closed_curve(const bike_model& b, float* out)
{
    // The measured curve steps every 1000 rpm at the top; take the steps'
    // midpoints so that stretching it does not make a staircase.
    float smooth[50];
    // Works on a copy so that the measured table stays intact for the cr125 row and for the other
    // bikes.
    memcpy(smooth, cr125_closed, sizeof smooth);
    // Only the second sample of each step moves: entries 22 to 24 are -10, -10, -11, so entry 23
    // becomes -10.5. The loop ends at 47, leaving the last entry, which has no right-hand
    // neighbour, as measured.
    for (int k = 23; k < 49; k += 2) smooth[k] = (cr125_closed[k - 1] + cr125_closed[k + 1]) / 2;
    for (int k = 0; k < 50; k++) {
        // With zero_rpm at 10500, sample 21 reads the measured curve at 13000 rpm, finds -12, and
        // a braking factor of 1.5 makes it -18. On such a bike the top samples map beyond 24500
        // rpm, where curve_at holds the last value.
        double x = k * 500.0 * cr125_zero_rpm / b.zero_rpm;
        out[k] = (float)round_to(b.cls->engine_braking * curve_at(smooth, x), 0.001);
    }
    // Comes last so that the measured bike discards the smoothed values and keeps its original
    // steps.
    if (!strcmp(b.name, "cr125")) memcpy(out, cr125_closed, sizeof cr125_closed);
}

// The shortest decimal text that reads back as the same float.
std::string flt(float v)
{
    char text[32];
    // Whole numbers are written bare, such as 800, because "800f" is not a valid C++ literal.
    // Below 1e7 a float holds every integer exactly, so nothing is lost.
    if (v == std::floor(v) && std::fabs(v) < 1e7f) {
        snprintf(text, sizeof text, "%.0f", v);
        return text;
    }
    // Tries ever more digits until the text parses back to v: 0.44f fails as 0.4 and stops at
    // 0.44. Nine significant digits are always enough to identify a finite float.
    for (int digits = 1; digits <= 9; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, v);
        if (strtof(text, nullptr) == v) break;
    }
    std::string s = text;
    // The f suffix is legal only after a decimal point or an exponent, so text with neither is
    // returned as it is.
    if (s.find_first_of(".e") == std::string::npos) return s;
    return s + "f";
}

// Brace list for one line of output; the honda_125 ratios come out as {2.3571f, 1.8667f, 1.5789f,
// 1.2941f, 1.1333f, -1}.
std::string vec(const float* v, int n)
{
    std::string s = "{";
    for (int i = 0; i < n; i++) s += (i ? ", " : "") + flt(v[i]);
    return s + "}";
}

// Lays out exactly 50 values, ten to a line, indented to sit inside a row. There is no comma after
// the last value and no trailing space at the line ends.
std::string curve(const float* v)
{
    std::string s = "{\n";
    for (int i = 0; i < 50; i += 10) {
        s += "            ";
        for (int j = i; j < i + 10; j++) s += flt(v[j]) + (j < 49 ? (j % 10 == 9 ? "," : ", ") : "");
        s += "\n";
    }
    return s + "        }";
}

// The divisor is half the one for the shock, so a rate given per leg comes out as the rate of both
// legs together: 0.24 gives about 322.545.
float lbf_per_ft_fork(float kg_per_mm_per_leg)
{
    return (float)(kg_per_mm_per_leg / 0.0007440819724087572);
}

float lbf_per_ft_shock(float kg_per_mm)
{
    return (float)(kg_per_mm / 0.0014881639448175144);
}

// Rounding to a hundredth of a pound first removes the noise left by float sums, so the printed
// mass stays short: 116.92 lb becomes 3.65375.
float slugs(double lb)
{
    return (float)(round_to(lb, 0.01) / 32);
}

// Round to 7 significant digits, as the table keeps its spring rates.
float seven_digits(float v)
{
    char text[32];
    snprintf(text, sizeof text, "%.7g", v);
    return strtof(text, nullptr);
}

// Values of the three reference bikes as they were measured, where the model
// would round differently in the last digit.
struct measured_springs {
    // Must equal the bike's name exactly; an entry that matches no bike is ignored without a
    // message.
    const char* name;
    float fork_soft, fork_hard, shock_soft, shock_hard;
};
const measured_springs measured[] = {
    {"cr125", 322.5451f, 860.1203f, 1814.316f, 4502.192f},
    {"crf450(2018)", 376.3026f, 913.8777f, 2486.285f, 5174.161f},
    {"rs50cr", 309.1057f, 846.6808f, 1814.316f, 4502.192f},
};

void print_row(const bike_model& b)
{
    const class_model& c = *b.cls;
    // Ratios are rounded to four decimals here, and the shift-point arithmetic below uses these
    // rounded values, so it agrees with what the table holds.
    float gears[6];
    for (int g = 0; g < 6; g++) {
        const teeth& t = b.gears->gear[g];
        // The cast makes this a real division; with plain ints 33 / 14 would give 2.
        gears[g] = t.drive ? (float)round_to((double)t.driven / t.drive, 0.0001) : -1.0f;
    }
    // Shift down low enough that the rpm after an upshift stays above it.
    float shift_down = c.shift_down_rpm;
    // Stops at the first missing gear, marked -1, which would otherwise give a negative rpm.
    for (int g = 0; g + 1 < 6 && gears[g + 1] > 0; g++) {
        // Road speed is unchanged across a shift, so the rpm falls in proportion to the ratios:
        // leaving a 2.5 gear at 12000 rpm for a 2.0 gear lands at 9600.
        double after = b.shift_up_rpm * gears[g + 1] / gears[g];
        // Landing at or below the downshift point would let an upshift call for a downshift at
        // once. The point then drops to the hundred below the landing less another 100, so 9350
        // gives 9200. Later gears are compared with the lowered value, which can only go down.
        if (after <= shift_down && strcmp(b.name, "rs50cr") != 0)
            shift_down = (float)(std::floor(after / 100) * 100 - 100);
    }
    // Both curves must be complete before the cap below. It matters where braking is weak: rs50cr
    // at 24500 rpm has -23 * 0.35 = -8.05 closed but -12 open, so closed is lowered to -12.
    float open[50], closed[50];
    make_open_curve(b, open);
    make_closed_curve(b, closed);
    // Past the rev range the throttle no longer matters.
    for (int k = 0; k < 50; k++)
        if (closed[k] > open[k]) closed[k] = open[k];

    // The range is the stock rate 0.2 kg/mm either way for each leg, and 2 kg/mm either way for
    // the shock. A stock fork spring of 0.44 gives 0.24 to 0.64, or 322.5451 to about 860.12. A
    // stock rate at or below those margins would make the soft end zero or negative.
    float fork_soft = seven_digits(lbf_per_ft_fork(b.fork_spring_kgmm - 0.2f));
    float fork_hard = seven_digits(lbf_per_ft_fork(b.fork_spring_kgmm + 0.2f));
    float shock_soft = seven_digits(lbf_per_ft_shock(b.shock_spring_kgmm - 2.0f));
    float shock_hard = seven_digits(lbf_per_ft_shock(b.shock_spring_kgmm + 2.0f));
    // Runs after the computed values so that it can replace all four; bikes that aren't listed
    // keep the model's figures.
    for (const measured_springs& m : measured) {
        if (strcmp(m.name, b.name) != 0) continue;
        fork_soft = m.fork_soft;
        fork_hard = m.fork_hard;
        shock_soft = m.shock_soft;
        shock_hard = m.shock_hard;
    }
    // What remains of the running weight for the frame. For cr125 this is 216.94 + 25 - 47.34 -
    // 34.68 - 43 = 116.92 lb. The class weights come off twice, so a light bike in a heavy class
    // must still leave a positive result.
    double frame_lb = b.wet_lb + 25 - 2 * c.fork_lb - 2 * c.swingarm_lb - 43;
    float primary = (float)b.primary.driven / b.primary.drive;

    const char* f = b.family;
    // C++ requires designated initialisers to follow the order in which the struct declares its
    // members, so these lines have to stay in the order of bike_info. Reordering them breaks the
    // compile of the generated file, not of this tool.
    printf("    {\n");
    printf("        .name = \"%s\",\n", b.name);
    printf("        .bike_class = \"%s\",\n", c.name);
    printf("        .front_wheel = {{0, 1.09f, 1.11f}, 0.8333333f, 0.3333333f, 0.40625f, 0.5f, 0.15625f},\n");
    printf("        .rear_wheel = {{0, 1.04f, 6}, 0.75f, 0.3333333f, 0.46875f, 0.5f, 0.3125f},\n");
    printf("        .frame_position = {0, 1.98f, 3.6f},\n");
    // The string returned by flt lives until the end of the printf call, so passing its c_str()
    // directly is valid; keeping that pointer for a later statement would not be.
    printf("        .frame_mass = %s,\n", flt(slugs(frame_lb)).c_str());
    printf("        .frame_box = {0.8333333f, 1.6666666f, 1.6666666f},\n");
    printf("        .fork_upper_position = {0, 2.9f, 2.16f},\n");
    printf("        .swingarm_position = {0, 1.34f, 4.99f},\n");
    printf("        .swingarm_pivot = {0, 1.6f, 4.08f},\n");
    printf("        .fork_lower_position = {0, 1.77f, 1.59f},\n");
    printf("        .fork_leg_spacing = 0.8333333f,\n");
    printf("        .fork_length = 3,\n");
    printf("        .fork_mass = %s,\n", flt(slugs(c.fork_lb)).c_str());
    // Soft end first, hard end second; the shock's pair below uses the same order.
    printf("        .fork_spring_rate = {%s, %s},\n", flt(fork_soft).c_str(), flt(fork_hard).c_str());
    printf("        .fork_preload = {0, 0.0833333f},\n");
    printf("        .fork_oil_level = {0.4166667f, 0.25f},\n");
    printf("        .fork_compression_damping = 60,\n");
    printf("        .fork_slow_compression_damping = 60,\n");
    printf("        .fork_rebound_damping = %s,\n", flt(c.fork_rebound).c_str());
    printf("        .fork_slow_rebound_damping = 30,\n");
    printf("        .fork_travel = 1,\n");
    printf("        .swingarm_mass = %s,\n", flt(slugs(c.swingarm_lb)).c_str());
    printf("        .shock_spring_rate = {%s, %s},\n", flt(shock_soft).c_str(), flt(shock_hard).c_str());
    printf("        .shock_preload = {0, 0.3333333f},\n");
    printf("        .shock_compression_damping = 800,\n");
    printf("        .shock_slow_compression_damping = 200,\n");
    printf("        .shock_rebound_damping = %s,\n", flt(c.shock_rebound).c_str());
    printf("        .shock_slow_rebound_damping = 150,\n");
    printf("        .linkage_mid_value = 0.283652f,\n");
    printf("        .linkage_full_value = 0.413386f,\n");
    printf("        .swingarm_travel = 0.530304f,\n");
    printf("        .linkage_breakpoint = 0.75f,\n");
    printf("        .linkage_slope_start = 0.315039f,\n");
    printf("        .linkage_slope_mid = 0.460479f,\n");
    printf("        .linkage_slope_end = 0.607049f,\n");
    // The comma has to come before the tooth counts, because everything after the slashes is a
    // comment in the generated file.
    printf("        .primary_ratio = %s, // %d/%d\n", flt(primary).c_str(), b.primary.driven, b.primary.drive);
    printf("        .front_sprocket = %d,\n", b.front_sprocket);
    printf("        .rear_sprocket = %d,\n", b.rear_sprocket);
    printf("        .gear_ratios = %s,\n", vec(gears, 6).c_str());
    printf("        .engine_inertia = %s,\n", flt(b.engine_inertia).c_str());
    printf("        .driveline_stiffness = %s,\n", flt(c.driveline_stiffness).c_str());
    printf("        .driveline_damping = %s,\n", flt(c.driveline_damping).c_str());
    printf("        .closed_throttle_torque = %s,\n", curve(closed).c_str());
    printf("        .open_throttle_torque = %s,\n", curve(open).c_str());
    printf("        .shift_down_rpm = %s,\n", flt(shift_down).c_str());
    printf("        .shift_up_rpm = %s,\n", flt(b.shift_up_rpm).c_str());
    printf("        .seat_slide_direction = {0, 0.0833333f, 0.0833333f},\n");
    printf("        .rider_position = {0, 4.5f, 4.12f},\n");
    printf("        .seat_slide_min = -0.6666667f,\n");
    printf("        .seat_slide_max = 0.5f,\n");
    printf("        .rider_mass = %s,\n", flt(slugs(c.rider_lb)).c_str());
    // File names built from f differ by family, while the generic_ shapes and the wheel and rider
    // files are the same in every row. rs50cr therefore prints "@cr125_frame.wq".
    printf("        .frame_model = \"@%s_frame.wq\",\n", f);
    printf("        .frame_shape = \"@generic_frame.shp\",\n");
    printf("        .bike_texture = \"@%s.png\",\n", f);
    printf("        .fork_upper_model = \"@%s_fork_upper.wq\",\n", f);
    printf("        .fork_upper_shape = \"@generic_fork_upper.shp\",\n");
    printf("        .fork_lower_model = \"@%s_fork_lower.wq\",\n", f);
    printf("        .fork_lower_shape = \"@generic_fork_lower.shp\",\n");
    printf("        .swingarm_model = \"@%s_swingarm.wq\",\n", f);
    printf("        .swingarm_shape = \"@generic_swingarm.shp\",\n");
    printf("        .front_wheel_model = \"@front_wheel.wq\",\n");
    printf("        .front_wheel_shape = \"@front_wheel.shp\",\n");
    printf("        .rear_wheel_model = \"@rear_wheel.wq\",\n");
    printf("        .rear_wheel_shape = \"@rear_wheel.shp\",\n");
    printf("        .wheel_texture = \"@wheels.png\",\n");
    printf("        .head_model = \"@rider_head.wq\",\n");
    printf("        .head_texture = \"@rider_head.png\",\n");
    printf("        .rider_body_model = \"@rider_body.wq\",\n");
    printf("        .rider_body_fp_model = \"@rider_body_fp.wq\",\n");
    printf("        .rider_shape = \"@generic_rider.shp\",\n");
    printf("        .rider_body_texture = \"@rider_body.png\",\n");
    printf("        .side_plates_model = \"@%s_side_plates.wq\",\n", f);
    printf("        .front_plate_model = \"@%s_front_plate.wq\",\n", f);
    printf("        .rider_plate_model = \"@rider_plate.wq\",\n");
    printf("        .head_point = {0, 0.808383f, -0.943369f},\n");
    printf("        .shoulder_points = {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},\n");
    printf("        .hip_points = {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},\n");
    printf("        .grip_points = {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},\n");
    printf("        .peg_points = {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},\n");
    printf("        .upper_arm_length = 0.9f,\n");
    printf("        .forearm_length = 1.15f,\n");
    printf("        .thigh_length = 1.328f,\n");
    printf("        .shin_length = 1.701f,\n");
    // One initialiser of nine points spread over three calls: the outer brace opens here and
    // closes at the end of the third, so they must stay together and in order.
    printf("        .rest_pivots = {{-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f}, {-0.556f, 0.875f, 0.01f},\n");
    printf("            {0.556f, 0.875f, 0.01f}, {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f},\n");
    printf("            {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f}, {0, -0.88f, 0.01f}},\n");
    printf("    },\n");
}

} // namespace

// Returns 0 on success, 1 when the table or the output is at fault and 2 for wrong usage, so a
// build can stop on any nonzero status. Messages go to stderr, which keeps them out of the
// generated text.
int main(int argc, char** argv)
{
    if (argc > 2) {
        fprintf(stderr, "usage: bike_table_gen [output file]\n");
        return 2;
    }
    int count = (int)(sizeof bikes / sizeof bikes[0]);
    // Checked before any output is opened, so a wrong count leaves an existing table untouched.
    // The number is repeated in the message and in the generated header, and all of them must
    // change together.
    if (count != 80) {
        fprintf(stderr, "bike_table_gen: %d bikes, the table needs 80\n", count);
        return 1;
    }
    // A file is written beside its final name and renamed into place, so a
    // failed run never leaves half a table for the build to compile.
    std::string temporary;
    if (argc == 2) {
        // Appending to the full path keeps the temporary file in the target's directory, so the
        // rename doesn't have to cross file systems.
        temporary = std::string(argv[1]) + ".tmp";
        // Points stdout itself at the file, so print_row can use plain printf whether or not a
        // file was named.
        if (!freopen(temporary.c_str(), "w", stdout)) {
            fprintf(stderr, "bike_table_gen: can't write \"%s\"\n", temporary.c_str());
            return 1;
        }
    }
    printf("// The built-in bike table: 80 rows in their fixed order.\n");
    printf("// Written by tools/bike_table_gen from its per-class model; change the\n");
    printf("// model there and regenerate rather than editing rows by hand.\n");
    printf("#include \"bike/bike_info.h\"\n\n");
    printf("const bike_info bike_table[BIKE_TABLE_ROWS] = {\n");
    for (int i = 0; i < count; i++) print_row(bikes[i]);
    printf("};\n");
    if (argc == 2) {
        // Output is buffered, so a full disk may show up only at the flush; ferror also reports
        // failures from earlier writes. Both have to be asked before fclose, after which the
        // stream can't be used.
        const bool written = fflush(stdout) == 0 && !ferror(stdout);
        // The order of the tests matters: fclose runs in every case, so the file is closed before
        // it is renamed or removed, and rename is reached only when the close and all writes
        // succeeded.
        if (fclose(stdout) != 0 || !written || rename(temporary.c_str(), argv[1]) != 0) {
            fprintf(stderr, "bike_table_gen: can't write \"%s\"\n", argv[1]);
            remove(temporary.c_str());
            return 1;
        }
    }
    return 0;
}
