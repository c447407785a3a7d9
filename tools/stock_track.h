// The stock track's terrain, made from a fixed description: a closed
// motocross course through a gently rolling meadow ringed by hills, with a
// wide start straight, bermed turns, a rhythm section, two tabletops and a
// step-up. It is written in the track folder formats: "terrain.hf" with its
// samples inline, "shadows.pgm", "tilemap", "tileinfo", "decals" and the
// textures those name (binary PPM). Everything is computed with integer
// hashing and plain arithmetic, so every run writes the same bytes.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace stock_track {

const int level = 9;                   // N = 1025 elements, 1024 ft a side
const int n = (1 << (level + 1)) + 1;
const float spacing = 1.0f;
const float extent = (n - 1) * spacing;
const int tiles = 1 << level;
// The track's folder in the stock game data.
const char* const folder_name = "tracks/stock";
const double pi = 3.14159265358979323846;

// Toward the sun; the track's lighting must use the same direction.
const float sun[3] = {-0.6f, 0.5f, -0.62449980f}; // 30 degrees up

struct point {
    double x, z;
};

enum segment_role { plain_segment, start_straight, rhythm_section, tabletops, step_up };

// The course's turning points, driven in this order and closed back to the
// first; each names what the stretch from it to the next one holds. Points
// in a line make straight stretches (the spline runs straight through four
// collinear points).
struct course_point {
    point at;
    segment_role role;
};

const course_point course[] = {
    {{200, 160}, start_straight}, {{350, 160}, start_straight}, {{500, 160}, start_straight},
    {{600, 168}, plain_segment},  {{760, 210}, plain_segment},  {{840, 330}, plain_segment},
    {{760, 440}, plain_segment},  {{620, 424}, plain_segment},  {{560, 420}, rhythm_section},
    {{300, 420}, plain_segment},  {{200, 520}, plain_segment},  {{260, 640}, plain_segment},
    {{360, 640}, tabletops},      {{680, 640}, plain_segment},  {{800, 630}, plain_segment},
    {{880, 760}, plain_segment},  {{800, 880}, plain_segment},  {{700, 880}, step_up},
    {{420, 880}, plain_segment},  {{250, 870}, plain_segment},  {{120, 780}, plain_segment},
    {{100, 500}, plain_segment},  {{100, 330}, plain_segment},  {{112, 210}, plain_segment},
    {{150, 160}, plain_segment},
};
const int course_points = sizeof course / sizeof course[0];

inline segment_role role_of(int segment)
{
    return course[segment].role;
}

// Pit pads inside the loop, clear of the course.
const point pit_pads[] = {{230, 300}, {232, 272}};

inline double smoothstep(double edge0, double edge1, double x)
{
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A ramp from 0 up to `rise` over [a, a + length], smooth at both ends.
inline double ramp(double u, double a, double length, double rise)
{
    return rise * smoothstep(a, a + length, u);
}

// Value noise on an integer lattice from a hash, for the meadow.
inline double lattice(int x, int z)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)z * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffff) / 65535.0;
}

inline double value_noise(double x, double z)
{
    int x0 = (int)std::floor(x), z0 = (int)std::floor(z);
    double fx = x - x0, fz = z - z0;
    fx = fx * fx * (3 - 2 * fx);
    fz = fz * fz * (3 - 2 * fz);
    double a = lattice(x0, z0), b = lattice(x0 + 1, z0), c = lattice(x0, z0 + 1), d = lattice(x0 + 1, z0 + 1);
    return (a + (b - a) * fx) * (1 - fz) + (c + (d - c) * fx) * fz;
}

// The ground away from the course: a rolling meadow rising into hills along
// the edges of the field.
inline double meadow(double x, double z)
{
    double h = 12.0 + 2.5 * std::sin(x * 0.011 + 0.7) * std::cos(z * 0.013) + 3.0 * value_noise(x / 90.0, z / 90.0) +
               0.6 * value_noise(x / 17.0, z / 17.0);
    double rim = 0.0;
    for (double edge : {x, z, extent - x, extent - z}) {
        double r = std::max(0.0, (90.0 - edge) / 90.0);
        rim += r * r;
    }
    return h + 20.0 * rim;
}

// The course centreline sampled every foot.
struct centreline {
    std::vector<point> at;        // sample k lies k feet along the course
    std::vector<point> tangent;   // unit direction of travel
    std::vector<int> segment;     // the segment each sample belongs to
    std::vector<double> segment_start; // feet along the course where each segment begins
    std::vector<double> grade;    // the graded height of the course before features
    std::vector<double> curvature;// signed, radians per foot, smoothed; > 0 turns left (toward +normal)
    // How far each side is bermed, 0 flat .. 1 a full berm: the outside of
    // every turn, run in and out gently along the course.
    std::vector<double> berm_left, berm_right;
};

// How strongly a turn of this curvature banks: 0 on straights, 1 in tight
// turns.
inline double turn_bank(double curvature)
{
    return std::clamp((std::fabs(curvature) - 0.004) * 120.0, 0.0, 1.0);
}

// A full berm rises over no less than this, feet along the course, and so
// does it fall. Where a turn straightens within a few feet its bank falls as
// fast, and a berm that ended with it dropped the outside lane by several
// feet in a bike length: a bike carried on it at speed was thrown off the
// ground.
const double berm_run = 60.0;
// The last turn's berm runs out over the lap's last feet, so that the start
// straight begins flat.
const double lap_end_run_out = 34.0;

// One side's berm along the course from the bank of the turns it is the
// outside of: never steeper than a full berm over berm_run, eased at the
// ends of each run, and out before the lap ends. The lap's ends are not
// joined, so no berm reaches round into the start.
inline std::vector<double> gentle_berm(const std::vector<double>& bank)
{
    const int count = (int)bank.size();
    const double step = 1.0 / berm_run;
    std::vector<double> held = bank;
    for (int k = 1; k < count; k++) held[k] = std::max(held[k], held[k - 1] - step);
    for (int k = count - 2; k >= 0; k--) held[k] = std::max(held[k], held[k + 1] - step);
    // Averaging over a few feet rounds the corners of the runs without
    // steepening them.
    const int ease = 7;
    std::vector<double> berm(count);
    for (int k = 0; k < count; k++) {
        double sum = 0;
        int samples = 0;
        for (int d = std::max(0, k - ease); d <= std::min(count - 1, k + ease); d++, samples++) sum += held[d];
        berm[k] = std::min(sum / samples, (count - 1 - k) / lap_end_run_out);
    }
    return berm;
}

inline point catmull_rom(const point& p0, const point& p1, const point& p2, const point& p3, double t)
{
    double t2 = t * t, t3 = t2 * t;
    auto blend = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    };
    return {blend(p0.x, p1.x, p2.x, p3.x), blend(p0.z, p1.z, p2.z, p3.z)};
}

inline centreline make_centreline()
{
    // A dense walk along the closed spline, then resampled by distance.
    std::vector<point> dense;
    std::vector<int> dense_segment;
    for (int k = 0; k < course_points; k++) {
        const point& p0 = course[(k + course_points - 1) % course_points].at;
        const point& p1 = course[k].at;
        const point& p2 = course[(k + 1) % course_points].at;
        const point& p3 = course[(k + 2) % course_points].at;
        for (int step = 0; step < 2000; step++) {
            dense.push_back(catmull_rom(p0, p1, p2, p3, step / 2000.0));
            dense_segment.push_back(k);
        }
    }
    dense.push_back(dense.front());
    dense_segment.push_back(0);

    centreline line;
    line.segment_start.assign(course_points, 0.0);
    double travelled = 0.0, next = 0.0;
    int last_segment = -1;
    for (size_t k = 0; k + 1 < dense.size(); k++) {
        double dx = dense[k + 1].x - dense[k].x, dz = dense[k + 1].z - dense[k].z;
        double length = std::sqrt(dx * dx + dz * dz);
        if (dense_segment[k] != last_segment) {
            last_segment = dense_segment[k];
            line.segment_start[last_segment] = travelled;
        }
        while (next <= travelled + length) {
            double f = (next - travelled) / length;
            line.at.push_back({dense[k].x + dx * f, dense[k].z + dz * f});
            line.tangent.push_back({dx / length, dz / length});
            line.segment.push_back(dense_segment[k]);
            next += 1.0;
        }
        travelled += length;
    }

    const int count = (int)line.at.size();
    // The course is graded: the meadow height under it, averaged over 80 ft.
    std::vector<double> raw(count);
    for (int k = 0; k < count; k++) raw[k] = meadow(line.at[k].x, line.at[k].z);
    line.grade.resize(count);
    for (int k = 0; k < count; k++) {
        double sum = 0;
        for (int d = -40; d <= 40; d++) sum += raw[(k + d + count) % count];
        line.grade[k] = sum / 81.0 - 1.0; // groomed a foot into the ground
    }
    // Heading change per foot, smoothed over 25 ft.
    std::vector<double> turn(count);
    for (int k = 0; k < count; k++) {
        const point& a = line.tangent[k];
        const point& b = line.tangent[(k + 1) % count];
        turn[k] = std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z);
    }
    line.curvature.resize(count);
    for (int k = 0; k < count; k++) {
        double sum = 0;
        for (int d = -12; d <= 12; d++) sum += turn[(k + d + count) % count];
        line.curvature[k] = sum / 25.0;
    }
    // Turning left, the outside of the turn is to the right.
    std::vector<double> left(count), right(count);
    for (int k = 0; k < count; k++) (line.curvature[k] > 0 ? right : left)[k] = turn_bank(line.curvature[k]);
    line.berm_left = gentle_berm(left);
    line.berm_right = gentle_berm(right);
    return line;
}

// How far the side of the course `lateral` feet across it is bermed at a
// sample (> 0 the left side).
inline double side_berm(const centreline& line, int sample, double lateral)
{
    return lateral > 0 ? line.berm_left[sample] : line.berm_right[sample];
}

// Half the width of the groomed course, feet.
inline double half_width(const centreline& line, int sample)
{
    if (role_of(line.segment[sample]) == start_straight) {
        // The start straight is wide for the gate and funnels into turn one;
        // the course starts at the gate.
        return 26.0 - 12.0 * smoothstep(250.0, 380.0, (double)sample);
    }
    // The last stretch before the gate opens out to the start's width.
    const double end = (double)line.at.size();
    return 14.0 + 12.0 * smoothstep(end - 60.0, end - 10.0, (double)sample);
}

// Height added along the course by the jumps and the rhythm section.
inline double feature_height(const centreline& line, int sample, double along)
{
    int segment = line.segment[sample];
    double u = sample - line.segment_start[segment] + along;
    switch (role_of(segment)) {
    case rhythm_section: {
        // Six rollers 2 ft high, 36 ft apart: a rhythm that is taken at
        // speed (steeper faces stop a bike and throw it down). At the
        // rhythm's planned 30 ft/s, crests 24 ft apart asked the wheels to
        // drop faster than gravity pulls them, so every crest threw the bike
        // up and robots weaved off their lines; 36 ft apart keeps them on
        // the ground.
        if (u < 20.0 || u > 20.0 + 6 * 36.0) return 0.0;
        double s = std::sin(pi * (u - 20.0) / 36.0);
        return 2.0 * s * s;
    }
    case tabletops: {
        // Two tables: faces steeper than the landings, flat decks between.
        // A deck runs on some 60 ft past its lip, so that a bike taking off
        // at the jumps' pace comes down on the flat with room to spare
        // rather than on the knuckle, where a front wheel landing on the
        // edge throws the bike over; the landings are long enough to be
        // rolled down at that pace. The first face rises 40 ft after the
        // turn before it straightens: a bike still standing up from the
        // turn when it took off rolled on in the air and landed leaning.
        double h = ramp(u, 50.0, 18.0, 7.0) - ramp(u, 134.0, 40.0, 7.0);
        h += ramp(u, 192.0, 16.0, 5.0) - ramp(u, 268.0, 40.0, 5.0);
        return h;
    }
    case step_up: {
        // A take-off lip, a short gap, and a landing face onto a higher deck
        // that rolls back down to the course over 60 ft.
        double h = ramp(u, 40.0, 14.0, 5.0) - ramp(u, 54.0, 8.0, 4.0);
        h += ramp(u, 62.0, 16.0, 8.0) - ramp(u, 128.0, 60.0, 9.0);
        return h;
    }
    default: return 0.0;
    }
}

// The nearest centreline sample of every element, within reach of the course.
struct course_map {
    std::vector<int32_t> nearest;   // sample index, -1 when no sample is within reach
    std::vector<float> distance2;
};

const double reach = 48.0;

inline course_map map_course(const centreline& line)
{
    course_map map;
    map.nearest.assign((size_t)n * n, -1);
    map.distance2.assign((size_t)n * n, 1e30f);
    const int r = (int)reach;
    for (int k = 0; k < (int)line.at.size(); k++) {
        int cx = (int)std::lround(line.at[k].x / spacing), cz = (int)std::lround(line.at[k].z / spacing);
        for (int z = std::max(0, cz - r); z <= std::min(n - 1, cz + r); z++) {
            for (int x = std::max(0, cx - r); x <= std::min(n - 1, cx + r); x++) {
                double dx = x * spacing - line.at[k].x, dz = z * spacing - line.at[k].z;
                float d2 = (float)(dx * dx + dz * dz);
                size_t e = (size_t)z * n + x;
                if (d2 < map.distance2[e]) {
                    map.distance2[e] = d2;
                    map.nearest[e] = k;
                }
            }
        }
    }
    return map;
}

// What the course is at one element.
struct course_place {
    int sample;        // -1 off the course's reach
    double lateral;    // signed offset from the centreline, > 0 to the left
    double along;      // offset along the tangent from the sample
};

inline course_place place_at(const centreline& line, const course_map& map, double x, double z)
{
    int ex = std::clamp((int)std::lround(x / spacing), 0, n - 1);
    int ez = std::clamp((int)std::lround(z / spacing), 0, n - 1);
    course_place place{map.nearest[(size_t)ez * n + ex], 0.0, 0.0};
    if (place.sample < 0) return place;
    const point& c = line.at[place.sample];
    const point& t = line.tangent[place.sample];
    double dx = x - c.x, dz = z - c.z;
    place.along = dx * t.x + dz * t.z;
    place.lateral = -dx * t.z + dz * t.x; // left of travel is (-t.z, t.x)
    return place;
}

inline double element_height(const centreline& line, const course_map& map, int c, int r)
{
    const double x = c * spacing, z = r * spacing;
    double natural = meadow(x, z);
    course_place place = place_at(line, map, x, z);
    if (place.sample < 0) return natural;
    const int k = place.sample;
    const double hw = half_width(line, k);
    double surface = line.grade[k] + feature_height(line, k, place.along);
    // Berms: the outside of a turn rises up to 5 ft, carried on past the
    // edge of the course as a lip that the shoulder then blends away. The
    // sides are bermed apart, so that where one turn follows another the
    // berm of the first runs out while the second's rises.
    surface += line.berm_left[k] * 5.0 * smoothstep(-0.2 * hw, 1.2 * hw, place.lateral);
    surface += line.berm_right[k] * 5.0 * smoothstep(-0.2 * hw, 1.2 * hw, -place.lateral);
    double shoulder = 10.0 + 12.0 * side_berm(line, k, place.lateral);
    double blend = smoothstep(hw, hw + shoulder, std::fabs(place.lateral));
    return surface * (1.0 - blend) + natural * blend;
}

struct terrain_data {
    std::vector<float> heights; // n x n, rows by z
    float min_height, max_height;
    std::vector<uint8_t> tile_map; // tiles x tiles
    std::vector<uint8_t> shadow;   // n x n, 0 lit .. 255 shadowed
    centreline line;
};

enum tile_kind : uint8_t { dirt = 0, loam = 1, grass = 2 };

// Shadows cast toward the sun by the ground itself, softened a little.
inline std::vector<uint8_t> cast_shadows(const std::vector<float>& heights)
{
    const double horizontal = std::sqrt((double)sun[0] * sun[0] + (double)sun[2] * sun[2]);
    const double dx = sun[0] / horizontal, dz = sun[2] / horizontal, rise = sun[1] / horizontal;
    const double steps[] = {1, 2, 3, 4, 6, 8, 11, 16, 22, 32, 45, 64, 90, 128, 180, 256};
    auto height = [&](double x, double z) {
        int c = std::clamp((int)std::lround(x), 0, n - 1), r = std::clamp((int)std::lround(z), 0, n - 1);
        return (double)heights[(size_t)r * n + c];
    };
    std::vector<uint8_t> hard((size_t)n * n, 0);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            double h0 = heights[(size_t)r * n + c] + 0.1;
            for (double t : steps) {
                if (height(c + dx * t, r + dz * t) > h0 + rise * t) {
                    hard[(size_t)r * n + c] = 150;
                    break;
                }
            }
        }
    }
    std::vector<uint8_t> soft((size_t)n * n);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            int sum = 0, count = 0;
            for (int dr = -1; dr <= 1; dr++)
                for (int dc = -1; dc <= 1; dc++) {
                    int rr = std::clamp(r + dr, 0, n - 1), cc = std::clamp(c + dc, 0, n - 1);
                    sum += hard[(size_t)rr * n + cc];
                    count++;
                }
            soft[(size_t)r * n + c] = (uint8_t)(sum / count);
        }
    }
    return soft;
}

inline terrain_data make_terrain()
{
    terrain_data data;
    data.line = make_centreline();
    course_map map = map_course(data.line);
    data.heights.resize((size_t)n * n);
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) data.heights[(size_t)r * n + c] = (float)element_height(data.line, map, c, r);
    data.min_height = *std::min_element(data.heights.begin(), data.heights.end());
    data.max_height = *std::max_element(data.heights.begin(), data.heights.end());

    data.tile_map.resize((size_t)tiles * tiles);
    for (int tz = 0; tz < tiles; tz++) {
        for (int tx = 0; tx < tiles; tx++) {
            double x = (2 * tx + 1) * spacing, z = (2 * tz + 1) * spacing;
            course_place place = place_at(data.line, map, x, z);
            uint8_t kind = grass;
            if (place.sample >= 0) {
                double hw = half_width(data.line, place.sample);
                double d = std::fabs(place.lateral);
                bool berm = side_berm(data.line, place.sample, place.lateral) > 0.3 && d > 0.4 * hw;
                if (d <= hw) kind = berm ? loam : dirt;
                else if (d <= hw + 6.0) kind = loam;
            }
            data.tile_map[(size_t)tz * tiles + tx] = kind;
        }
    }
    data.shadow = cast_shadows(data.heights);
    return data;
}

// Sample s of a height: the inverse of the loader's min + (max - min) s / 65535.
inline uint16_t height_sample(float h, float min_height, float max_height)
{
    if (max_height == min_height) return 0;
    double v = ((double)h - min_height) / ((double)max_height - min_height) * 65535.0 + 0.5;
    return (uint16_t)std::clamp(v, 0.0, 65535.0);
}

// A 64 x 64 texture of a base colour with grain.
inline std::vector<uint8_t> grain_texture(int side, const uint8_t base[3], int grain, uint32_t seed)
{
    std::vector<uint8_t> rgb((size_t)side * side * 3);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            double fine = lattice(x * 7 + (int)seed, y * 13 - (int)seed) - 0.5;
            double coarse = value_noise(x / 8.0 + seed, y / 8.0) - 0.5;
            double v = (fine * 0.6 + coarse) * grain;
            for (int k = 0; k < 3; k++)
                rgb[((size_t)y * side + x) * 3 + k] = (uint8_t)std::clamp(base[k] + v, 0.0, 255.0);
        }
    }
    return rgb;
}

inline std::vector<uint8_t> checker_texture(int side, int squares)
{
    std::vector<uint8_t> rgb((size_t)side * side * 3);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            uint8_t v = ((x * squares / side) + (y * squares / side)) % 2 ? 20 : 235;
            for (int k = 0; k < 3; k++) rgb[((size_t)y * side + x) * 3 + k] = v;
        }
    return rgb;
}

inline bool write_file(const std::filesystem::path& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

inline bool write_text(const std::filesystem::path& path, const std::string& text)
{
    return write_file(path, text.data(), text.size());
}

inline std::string format(const char* pattern, double a, double b, double c, double d, double e)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d, e);
    return text;
}

// The tile kinds: hard-packed dirt on the racing line, soft loam on berms and
// shoulders (more grip, wears faster), grass off the course.
inline std::string tileinfo_text(const std::string& prefix)
{
    return "name Hard pack\n"
           "texture " + prefix + "dirt.ppm\n"
           "friction 1.15 1\nfriction 1.05 30\nfriction 0.95 80\n"
           "roll_resist 4 12 1\nroll_resist 5 14 60\n"
           "roost texture=" + prefix + "roost_dirt.ppm count=10 r=150 g=118 b=84\n"
           "treadmark texture=" + prefix + "tread.ppm size=1.5 aspect=0.35 spacing=1.25\n"
           "erode_depth 0.8\nerode_radius 3\nerode_inner_radius 1.5\n"
           "erode_limit 0 1 1\nerode_limit 0.5 0.6 0.8\nerode_limit 1.5 0.1 0.3\n"
           "addtile\n"
           "name Loam\n"
           "texture " + prefix + "loam.ppm\n"
           "friction 1.3 1\nfriction 1.2 30\nfriction 1.05 80\n"
           "roll_resist 6 16 1\nroll_resist 8 20 60\n"
           "slip_function 1\n"
           "roost texture=" + prefix + "roost_loam.ppm count=16 dig=1.5 r=110 g=80 b=52\n"
           "treadmark texture=" + prefix + "tread.ppm size=1.75 aspect=0.4 spacing=1.25\n"
           "erode_depth 1.4\nerode_radius 3.5\nerode_inner_radius 1.75\nerode_downhill_scale 0.5\n"
           "erode_limit 0 1 1\nerode_limit 1 0.7 0.8\nerode_limit 2.5 0.2 0.3\n"
           "addtile\n"
           "name Grass\n"
           "texture " + prefix + "grass.ppm\n"
           "friction 0.85 1\nfriction 0.7 40\n"
           "roll_resist 7 18 1\n"
           "roost texture=" + prefix + "roost_grass.ppm count=6 dig=0.5 r=90 g=140 b=60\n"
           "erode_depth 0.3\nerode_radius 3\nerode_limit 0 1 1\nerode_limit 0.25 0.2 0.2\n"
           "addtile\n";
}

// A few painted marks: the concrete pad behind the starting gate, the start
// line, the finish line across the start straight and two pit pads.
inline std::string decals_text(const centreline& line, const std::string& prefix)
{
    std::string text;
    auto across = [&](int k, double offset, double size, double width, const std::string& name) {
        const point& c = line.at[k];
        const point& t = line.tangent[k];
        // The decal's V side runs along the course, its U side across it.
        double angle = std::atan2(t.x, t.z);
        double x = c.x + t.x * offset, z = c.z + t.z * offset;
        text += format("[%f %f] %f %f %f ", x, z, angle, size, width / size) + prefix + name + "\n";
    };
    // The course starts at the gate.
    across(20, -6.0, 10.0, 48.0, "concrete.ppm");
    across(20, 0.0, 1.0, 48.0, "line_white.ppm");
    across(220, 0.0, 3.0, 44.0, "checker.ppm");
    text += format("[%f %f] %f %f %f ", pit_pads[0].x, pit_pads[0].z, 0.0, 16.0, 1.5) + prefix + "concrete.ppm\n";
    text += format("[%f %f] %f %f %f ", pit_pads[1].x, pit_pads[1].z, 0.3, 12.0, 1.0) + prefix + "concrete.ppm\n";
    return text;
}

// The course's gates and starting positions (tools/stock_timing_gates.h).
std::string timing_gates_text(const centreline& line);
// The light and the objects (tools/stock_track_objects.h).
std::string lighting_text();
std::string statues_text();
std::string billboards_text(const centreline& line);
std::string flaggers_text(const centreline& line);
// The track's script and its horn (tools/stock_track_script.h).
std::string frills_script_text(const centreline& line, const std::string& track_name);
std::string gate_horn_raw();

// The terrain files of the track, name and bytes; the textures are named
// "@" + track_name + "/" + file, the track folder as the game sees it.
inline std::vector<std::pair<std::string, std::string>> track_files(const std::string& track_name)
{
    const std::string prefix = "@" + track_name + "/";
    terrain_data data = make_terrain();
    std::vector<std::pair<std::string, std::string>> files;

    char header[128];
    std::snprintf(header, sizeof header, "%d %f %f %f\n:", level, spacing, data.min_height, data.max_height);
    std::string hf = header;
    hf.reserve(hf.size() + 2 * data.heights.size());
    for (float h : data.heights) {
        uint16_t s = height_sample(h, data.min_height, data.max_height);
        hf += (char)(s & 0xff);
        hf += (char)(s >> 8);
    }
    files.emplace_back("terrain.hf", hf);

    std::string pgm = "P5\n" + std::to_string(n) + " " + std::to_string(n) + "\n255\n";
    for (uint8_t s : data.shadow) pgm += (char)(255 - s);
    files.emplace_back("shadows.pgm", pgm);
    files.emplace_back("tilemap", std::string(data.tile_map.begin(), data.tile_map.end()));
    files.emplace_back("tileinfo", tileinfo_text(prefix));
    files.emplace_back("decals", decals_text(data.line, prefix));
    files.emplace_back("timing_gates", timing_gates_text(data.line));
    files.emplace_back("lighting", lighting_text());
    files.emplace_back("statues", statues_text());
    files.emplace_back("billboards", billboards_text(data.line));
    files.emplace_back("flaggers", flaggers_text(data.line));
    files.emplace_back("frills.js", frills_script_text(data.line, track_name));
    files.emplace_back("gate_horn.raw", gate_horn_raw());

    auto ppm = [&](const char* name, const std::vector<uint8_t>& rgb, int side) {
        std::string header_text = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
        files.emplace_back(name, header_text + std::string(rgb.begin(), rgb.end()));
    };
    const uint8_t dirt_colour[3] = {128, 100, 72}, loam_colour[3] = {92, 66, 44}, grass_colour[3] = {74, 112, 48};
    const uint8_t roost_dirt[3] = {150, 118, 84}, roost_loam[3] = {110, 80, 52}, roost_grass[3] = {90, 140, 60};
    const uint8_t concrete[3] = {168, 166, 160}, white[3] = {240, 240, 236}, tread[3] = {60, 44, 30};
    ppm("dirt.ppm", grain_texture(128, dirt_colour, 40, 1), 128);
    ppm("loam.ppm", grain_texture(128, loam_colour, 36, 2), 128);
    ppm("grass.ppm", grain_texture(128, grass_colour, 50, 3), 128);
    ppm("roost_dirt.ppm", grain_texture(16, roost_dirt, 30, 4), 16);
    ppm("roost_loam.ppm", grain_texture(16, roost_loam, 30, 5), 16);
    ppm("roost_grass.ppm", grain_texture(16, roost_grass, 30, 6), 16);
    ppm("tread.ppm", grain_texture(32, tread, 24, 7), 32);
    ppm("concrete.ppm", grain_texture(64, concrete, 20, 8), 64);
    ppm("line_white.ppm", grain_texture(16, white, 8, 9), 16);
    ppm("checker.ppm", checker_texture(64, 8), 64);
    return files;
}

// Writes the terrain files of the track into `folder`.
inline bool write_track(const std::filesystem::path& folder, const std::string& track_name)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = true;
    for (const auto& [name, bytes] : track_files(track_name)) ok = write_text(folder / name, bytes) && ok;
    return ok;
}

} // namespace stock_track

#include "tools/stock_timing_gates.h"
#include "tools/stock_track_objects.h"
#include "tools/stock_track_script.h"
