// The stock track's script, "frills.js", and the horn it sounds: the four
// boards beside the start straight show red until the gate drops and green
// after it, a horn sounds at the drop, a spare starting gate turns slowly
// beside the start, and a yellow marker hovers over the leader of the
// running order. The horn is raw 16-bit little-endian samples at 22050 per
// second.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/stock_timing_gates.h"
#include "tools/stock_track.h"

namespace stock_track {

inline std::string frills_script_text(const centreline& line, const std::string& track_name)
{
    const int spin_sample = start_line_sample + 14;
    point spin = beside(line, spin_sample, -(half_width(line, spin_sample) + 12));
    point start = line.at[start_line_sample];
    char placed[512];
    std::snprintf(placed, sizeof placed,
                  "var spin_x = %.3f, spin_z = %.3f;\n"
                  "var start_x = %.3f, start_z = %.3f;\n"
                  "var horn_name = \"@%s/gate_horn.raw\";\n",
                  spin.x, spin.z, start.x, start.z, track_name.c_str());
    return std::string("// Start lights, the gate horn, a turning gate and the leader's marker.\n") + placed + R"js(
// The track's own boards beside the start straight are script billboards 0 to 3.
var lights = [0, 1, 2, 3];
var spinner = qz.add_statue(spin_x, 0, spin_z, 0, "@startgate.wq", "@startgate.ppm", "");
var marker = qz.add_billboard(start_x, 8, start_z, 1.5, 1, "@colors/white.png");
qz.color_billboard(marker, 1, 0.85, 0.1, 1);
var horn = qz.add_sound(horn_name);
var horn_sounded = false;

qz.tic_handler = function (seconds) {
    var dropped = qz.get_gate_drop_time() >= 0;
    for (var i = 0; i < lights.length; i++) {
        if (dropped)
            qz.color_billboard(lights[i], 0.1, 0.9, 0.2, 1);
        else
            qz.color_billboard(lights[i], 0.95, 0.1, 0.1, 1);
    }
    if (dropped && !horn_sounded) {
        horn_sounded = true;
        if (horn >= 0) {
            qz.set_sound_freq(horn, 22050);
            qz.set_sound_vol(horn, 1);
            qz.set_sound_pos(horn, start_x, qz.get_elevation(start_x, start_z) + 4, start_z);
            qz.start_sound(horn);
        }
    }
    var turn = (seconds * 0.5) % (2 * Math.PI) - Math.PI;
    qz.move_statue(spinner, spin_x, 0, spin_z, turn);
};

qz.frame_handler = function (seconds) {
    var order = qz.get_running_order();
    if (order.length == 0) return;
    var at = qz.get_position(order[0].slot);
    if (at) qz.move_billboard_absolute(marker, at[0], at[1] + 5, at[2]);
};
)js";
}

// Two tones a minor third apart, softened square waves, with a short attack
// and release: 0.8 s.
inline std::string gate_horn_raw()
{
    const int rate = 22050, count = rate * 8 / 10;
    std::string bytes;
    bytes.reserve((size_t)count * 2);
    for (int i = 0; i < count; i++) {
        double t = (double)i / rate;
        double envelope = std::fmin(1.0, std::fmin(t / 0.02, (0.8 - t) / 0.08));
        double a = std::tanh(4 * std::sin(2 * M_PI * 330 * t)), b = std::tanh(4 * std::sin(2 * M_PI * 392 * t));
        int16_t s = (int16_t)std::lround(envelope * 0.45 * (a + b) * 32767 / 2);
        bytes += (char)(s & 0xff);
        bytes += (char)((s >> 8) & 0xff);
    }
    return bytes;
}

} // namespace stock_track
