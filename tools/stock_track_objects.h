// The stock track's light and objects: "lighting" (the sun the terrain's
// shading was made with, the stock sky pictures, a light haze and a sun
// flare: a glow with streaks on the sun, a halo, and ghosts along the line
// through the middle of the view), "statues" (gate frames as barriers around the pit pads),
// "billboards" (tinted boards beside the start straight) and "flaggers"
// (the start and finish flaggers at their lines and one on the course).
// All are plain text in the track folder formats.
#pragma once
#include <cstdio>
#include <string>

#include "tools/stock_timing_gates.h"
#include "tools/stock_track.h"

namespace stock_track {

inline std::string lighting_text()
{
    char text[2048];
    std::snprintf(text, sizeof text,
                  "sun_vector [ %f %f %f ]\n"
                  "sun_color [ 0.75 0.75 0.72 ]\n"
                  "ambient [ 0.45 0.45 0.48 ]\n"
                  "global_ambient [ 0.1 0.1 0.1 ]\n"
                  "sky_n @sky-n.ppm\n"
                  "sky_e @sky-e.ppm\n"
                  "sky_s @sky-s.ppm\n"
                  "sky_w @sky-w.ppm\n"
                  "sky_u @sky-u.ppm\n"
                  "sky_env @sky-env.ppm\n"
                  "fog [ 0.78 0.84 0.9 ] 0.0004\n"
                  "near_plane 0.25\n"
                  "far_plane 6000\n"
                  "flare_element [ 0 1 ] [ 1 0.95 0.82 ] 0.34 @flares/glow.png\n"
                  "flare_element [ 0 1 ] [ 0.22 0.2 0.16 ] 0.6 @flares/ring.png\n"
                  "flare_element [ 0 0.55 ] [ 0.16 0.14 0.08 ] 0.05 @flares/disc.png\n"
                  "flare_element [ 0 0.25 ] [ 0.1 0.14 0.12 ] 0.09 @flares/ring.png\n"
                  "flare_element [ 0 -0.2 ] [ 0.12 0.1 0.16 ] 0.07 @flares/disc.png\n"
                  "flare_element [ 0 -0.5 ] [ 0.08 0.12 0.18 ] 0.16 @flares/ring.png\n"
                  "flare_element [ 0 -0.85 ] [ 0.1 0.08 0.06 ] 0.12 @flares/disc.png\n"
                  "flare_vector [ %f %f %f ]\n",
                  sun[0], sun[1], sun[2], sun[0], sun[1], sun[2]);
    return text;
}

// A point `lateral` feet to the left of the course at sample k.
inline point beside(const centreline& line, int k, double lateral)
{
    const point& at = line.at[k];
    const point& t = line.tangent[k];
    return {at.x - lateral * t.z, at.z + lateral * t.x};
}

inline std::string statues_text()
{
    std::string text;
    char row[256];
    // Spare gates lying beside the pit pads, and one beyond them that turns
    // to face the camera from afar (heading 7: 128 ft).
    const struct {
        double x, z, heading;
    } placed[] = {
        {pit_pads[0].x - 12, pit_pads[0].z, 1.5707963}, {pit_pads[0].x + 12, pit_pads[0].z, 1.5707963},
        {pit_pads[1].x, pit_pads[1].z - 10, 0},        {pit_pads[1].x + 24, pit_pads[1].z + 14, 7},
    };
    for (const auto& p : placed) {
        std::snprintf(row, sizeof row, "[%f %f %f] %f @startgate.wq @startgate.ppm @startgate.shp\n", p.x, 0.0, p.z,
                      p.heading);
        text += row;
    }
    return text;
}

inline std::string billboards_text(const centreline& line)
{
    std::string text;
    char row[256];
    const char* const colours[] = {"#d03020#", "#2050c0#", "#f0c020#", ""};
    for (int i = 0; i < 4; i++) {
        int k = start_line_sample + 40 + 50 * i;
        point p = beside(line, k, -(half_width(line, k) + 10));
        std::snprintf(row, sizeof row, "[%f %f %f] %f %f %s@colors/white.png\n", p.x, 0.5, p.z, 3.0, 2.5, colours[i]);
        text += row;
    }
    return text;
}

inline std::string flaggers_text(const centreline& line)
{
    std::string text;
    char row[512];
    const int start = start_line_sample, finish = finish_line_sample;
    point from = beside(line, start, half_width(line, start) + 4), to = beside(line, start, half_width(line, start) + 12);
    std::snprintf(row, sizeof row,
                  "[%f %f %f] [%f %f %f] %f %f %f\n"
                  "#40c040#@colors/white.png @colors/white.png @roost.png @colors/white.png @roost.png\n",
                  from.x, 0.0, from.z, to.x, 0.0, to.z, 6.0, 0.5, 2.0);
    text += row;
    point at = beside(line, finish, half_width(line, finish) + 5);
    std::snprintf(row, sizeof row,
                  "[%f %f %f] %f %f\n"
                  "#f0f0f0#@colors/white.png @colors/white.png @roost.png @colors/white.png\n",
                  at.x, 0.0, at.z, 6.0, 0.5);
    text += row;
    // A flagger on the course's far side, watching its first two gates.
    const int watched = finish + 250;
    at = beside(line, watched % (int)line.at.size(), half_width(line, watched % (int)line.at.size()) + 6);
    std::snprintf(row, sizeof row, "[%f %f %f] %f %f 1 2 -1 -1\n#f0d020#@colors/white.png @roost.png\n", at.x, 0.0,
                  at.z, 6.0, 0.5);
    text += row;
    return text;
}

} // namespace stock_track
