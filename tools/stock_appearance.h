// The stock appearance variants and lens flare pictures. The variants are
// swatch grids like the stock model textures, with other colours in the
// squares that the rider's gear, the helmet, the bike's plastics or the
// wheels take theirs from, so each shows on the model it is chosen for. They
// are named as the Bike Setup lists find them: "rider_body-<label>.png",
// "rider_head-<label>.png", "wheels-<label>.png" and, for every bike's
// graphics prefix, "<prefix><label>.png". One '-' only, so a variant picks
// no model variant and the stock models wear it.
#pragma once
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/stock_pictures.h"
#include "tools/stock_swatches.h"

namespace stock_appearance {

using stock_swatches::rgb8;

struct recolour {
    int swatch;
    rgb8 colour;
};

struct variant {
    const char* label;
    std::vector<recolour> squares;
};

// A swatch grid with the row's squares recoloured; every other square keeps
// the colour the stock textures give it (the paint white, as the rider's).
inline std::string variant_png(const std::vector<recolour>& squares, rgb8 paint = {255, 255, 255})
{
    using namespace stock_swatches;
    stock_pictures::picture p = stock_pictures::swatch_picture(paint);
    for (const recolour& r : squares) {
        const int x0 = swatch_column(r.swatch) * square;
        for (int half = 0; half < 2; half++) {
            const int row = half ? grid - 1 - swatch_row(r.swatch) : swatch_row(r.swatch);
            for (int y = row * square; y < (row + 1) * square; y++)
                for (int x = x0; x < x0 + square; x++) p.set(x, y, stock_pictures::rgb(r.colour.r, r.colour.g, r.colour.b));
        }
    }
    return stock_pictures::png_bytes(p);
}

// Riding gear: jersey, pants and boots (the stock gear is a blue jersey with
// white pants and boots).
inline const std::vector<variant>& riding_gear()
{
    using namespace stock_swatches;
    static const std::vector<variant> v = {
        {"red", {{JERSEY, {200, 28, 34}}, {PANTS, {30, 30, 34}}, {BOOTS, {200, 28, 34}}}},
        {"green", {{JERSEY, {60, 170, 40}}, {PANTS, {20, 60, 24}}, {BOOTS, {240, 240, 240}}}},
        {"black", {{JERSEY, {26, 26, 30}}, {PANTS, {90, 90, 96}}, {BOOTS, {26, 26, 30}}}},
        {"orange", {{JERSEY, {245, 120, 20}}, {PANTS, {245, 245, 245}}, {BOOTS, {60, 60, 64}}}},
    };
    return v;
}

// Helmets: the shell and the goggle strap (stock: a white shell).
inline const std::vector<variant>& helmets()
{
    using namespace stock_swatches;
    static const std::vector<variant> v = {
        {"red", {{HELMET, {210, 30, 30}}, {GOGGLES, {20, 20, 24}}}},
        {"yellow", {{HELMET, {245, 210, 20}}, {GOGGLES, {30, 30, 34}}}},
        {"black", {{HELMET, {24, 24, 28}}, {GOGGLES, {220, 120, 20}}}},
        {"blue", {{HELMET, {30, 70, 210}}, {GOGGLES, {235, 235, 235}}}},
    };
    return v;
}

// Wheels: rims and hubs (stock: silver).
inline const std::vector<variant>& wheels()
{
    using namespace stock_swatches;
    static const std::vector<variant> v = {
        {"gold", {{RIM, {212, 168, 40}}, {HUB, {60, 60, 64}}}},
        {"black", {{RIM, {28, 28, 30}}, {HUB, {28, 28, 30}}}},
        {"red", {{RIM, {200, 30, 30}}, {HUB, {170, 170, 176}}}},
        {"blue", {{RIM, {30, 80, 210}}, {HUB, {40, 40, 44}}}},
    };
    return v;
}

// Bike graphics: the plastics (the paint square), the seat and the frame,
// in colours none of the stock makes wears.
struct bike_graphics {
    const char* label;
    rgb8 paint, seat, frame;
};

inline const std::vector<bike_graphics>& bike_graphics_variants()
{
    static const std::vector<bike_graphics> v = {
        {"black", {32, 32, 36}, {200, 30, 30}, {200, 30, 30}},
        {"purple", {120, 50, 180}, {24, 24, 24}, {40, 40, 44}},
        {"teal", {20, 160, 160}, {240, 240, 240}, {40, 40, 44}},
        {"pink", {235, 80, 155}, {24, 24, 24}, {200, 200, 206}},
    };
    return v;
}

// The graphics prefixes of the bikes of the Bike choice, each once.
inline std::vector<std::string> bike_graphics_prefixes()
{
    static const char* const all[] = {
        "450sxfv2016-", "crf450v2017-", "fc450v2016-", "kx450fv2016-", "rmz450v2018-", "yz450fv2014-", "rmz450-",
        "crf450v2013-", "450sxfv2013-", "kx450f-", "yz450f-", "450sxf-", "crf450-", "350sxfv2016-", "350sxfv2013-",
        "350sxf-", "250sx-", "cr250-", "kx250-", "rm250-", "yz250-", "250sxfv2016-", "crf250v2018-", "fc250v2016-",
        "kx250fv2017-", "rmz250v2010-", "yz250fv2014-", "crf250v2014-", "kx250fv2013-", "250sxfv2013-",
        "crf250v2010-", "yz250fv2010-", "250sxf-", "crf250-", "kx250f-", "rmz250-", "yz250f-", "yz250f_se-", "125sx-",
        "cr125-", "kx125-", "rm125-", "yz125-"};
    std::vector<std::string> prefixes;
    std::set<std::string> seen;
    for (const char* p : all)
        if (seen.insert(p).second) prefixes.push_back(p);
    return prefixes;
}

// Every variant picture: its name in the game data and its PNG bytes.
inline std::vector<std::pair<std::string, std::string>> variant_files()
{
    using namespace stock_swatches;
    std::vector<std::pair<std::string, std::string>> files;
    const std::pair<const char*, const std::vector<variant>*> groups[] = {
        {"rider_body-", &riding_gear()}, {"rider_head-", &helmets()}, {"wheels-", &wheels()}};
    for (const auto& [prefix, list] : groups)
        for (const variant& v : *list) files.emplace_back(std::string(prefix) + v.label + ".png", variant_png(v.squares));
    for (const std::string& prefix : bike_graphics_prefixes())
        for (const bike_graphics& g : bike_graphics_variants())
            files.emplace_back(prefix + g.label + ".png",
                               variant_png({{SEAT, g.seat}, {FRAME_TUBES, g.frame}, {SWINGARM, g.frame}}, g.paint));
    return files;
}

// Lens flare pictures, added onto the view: black is no light. Each is
// drawn from its distance to the middle, r = 0 there and 1 at the edge,
// and fades to black before the edge so no square shows.
inline std::string flare_png(float (*intensity)(float r, float angle))
{
    const int side = 128;
    stock_pictures::picture p(side, side, 3);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const float dx = (x + 0.5f) / (side / 2.0f) - 1, dy = (y + 0.5f) / (side / 2.0f) - 1;
            const float r = std::hypot(dx, dy);
            const float v = r >= 1 ? 0.0f : std::clamp(intensity(r, std::atan2(dy, dx)), 0.0f, 1.0f);
            p.set(x, y, {v, v, v, 1});
        }
    return stock_pictures::png_bytes(p);
}

inline float edge_fade(float r)
{
    return 1 - (float)stock_track::smoothstep(0.8, 1.0, r);
}

// The sun's own flare: a bright core, a soft glow and six thin streaks.
inline std::string flare_glow_png()
{
    return flare_png([](float r, float angle) {
        const float core = std::exp(-r * r * 60);
        const float glow = 0.55f * std::exp(-r * 5.0f);
        float streaks = 0;
        for (int k = 0; k < 3; k++) {
            const float across = std::fabs(std::sin(angle - k * 1.0471976f + 0.3f)) * r;
            streaks += std::exp(-across * across * 3000) * (1 - r);
        }
        return (core + glow + 0.6f * streaks) * edge_fade(r);
    });
}

// A thin halo ring with a soft inside.
inline std::string flare_ring_png()
{
    return flare_png([](float r, float) {
        const float ring = std::exp(-std::pow((r - 0.78f) / 0.06f, 2.0f));
        return (ring + 0.08f * r) * edge_fade(r);
    });
}

// A soft disc with a slightly brighter rim, the ghosts along the flare line.
inline std::string flare_disc_png()
{
    return flare_png([](float r, float) {
        const float disc = 0.55f * (1 - (float)stock_track::smoothstep(0.6, 0.75, r));
        const float rim = 0.35f * std::exp(-std::pow((r - 0.66f) / 0.05f, 2.0f));
        return disc + rim;
    });
}

} // namespace stock_appearance
