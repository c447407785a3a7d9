// stock_models: writes the stock ".wq" models of the game data.
//   stock_models <output-folder>
// Every model file that a row of the built-in bike table names (frames,
// forks, swingarms and plates per model family; wheels, head, rider body and
// rider plate shared), and the starting gate that tracks use by default.
// Each model is built in its own body's frame: the table gives where each
// body starts (world coordinates of the bike at the origin facing -Z), and a
// part's vertices are those positions less the body's own. The rider body is
// skinned to nine bones at the table's rest pivots, standing with its arms
// out and its legs straight down.
// Every rider and bike part also gets two coarser copies of itself, its
// levels of detail, the far one ("_lod6", drawn from 64 feet on at the
// default model detail) about a tenth of the full model's triangles, with
// the same outline and colours. The middle level of the wheels ("_lod5")
// takes over at 32 feet, that of the other parts ("_lod5.2") at 36.8: a part
// lies within about 4 feet of its rider, so the bike and rider of someone
// within 30 feet are drawn whole, and only their far wheel may be coarser.
#include "bike/bike_info.h"
#include "tools/stock_swatches.h"
#include "tools/wq_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Parts of this shininess are drawn in the reflection pass.
const float reflective_shininess = -1;

vec3 v3(const float* p)
{
    return { p[0], p[1], p[2] };
}

// How finely a model is made: level 0 is the full model, level 1 the
// middle copy, level 2 the far one.
struct detail {
    int level = 0;

    bool far() const { return level >= 2; }

    // The sides of a round part of `full` sides at full detail.
    int sides(int full) const { return level == 0 ? full : level == 1 ? std::max(4, full / 2) : 3; }
};

// What each level's file is called: the model's name with "_lod<N>" before
// its extension, N the base-2 logarithm of the distance it is drawn from.
struct lod_file {
    int level;
    const char* suffix;
};
const lod_file part_levels[] = { { 1, "_lod5.2" }, { 2, "_lod6" } };
const lod_file wheel_levels[] = { { 1, "_lod5" }, { 2, "_lod6" } };

std::string lod_name(const char* name, const char* suffix)
{
    std::string n = name;
    const size_t dot = n.rfind('.');
    return n.substr(0, dot) + suffix + n.substr(dot);
}

// A round part: closed at full and middle detail; far away an open tube of
// three sides, whose ends are too small to see.
void add_round(wq_part& p, detail d, vec3 a, vec3 b, float radius, int sides,
               const std::vector<float>& weights_a = {}, const std::vector<float>& weights_b = {})
{
    if (d.far())
        add_tube(p, a, b, radius, d.sides(sides), weights_a, weights_b);
    else
        add_cylinder(p, a, b, radius, d.sides(sides), weights_a, weights_b);
}

bool write_model(const std::string& folder, const char* at_name, const std::vector<wq_part>& parts, int bones = 0)
{
    std::string name = at_name[0] == '@' ? at_name + 1 : at_name;
    std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "Can't write %s\n", path.c_str());
        return false;
    }
    // A part painted from a swatch points all its texture coordinates at it.
    std::vector<wq_part> painted = parts;
    for (wq_part& part : painted)
        if (part.swatch >= 0)
            for (wq_vertex& v : part.vertices)
                stock_swatches::swatch_uv(part.swatch, v.uv);
    std::string text = wq_text(painted, bones);
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

wq_part part_of(float r, float g, float b, float shininess = 32, float reflectivity = 1)
{
    wq_part p;
    p.colour[0] = r;
    p.colour[1] = g;
    p.colour[2] = b;
    p.shininess = shininess;
    p.reflectivity = reflectivity;
    return p;
}

// The family's paint, from its make.
vec3 family_colour(const std::string& family)
{
    if (family.rfind("cr", 0) == 0)
        return { 0.85f, 0.1f, 0.1f };
    if (family.rfind("kx", 0) == 0)
        return { 0.3f, 0.8f, 0.1f };
    if (family.rfind("rm", 0) == 0)
        return { 0.95f, 0.85f, 0.1f };
    if (family.rfind("yz", 0) == 0)
        return { 0.1f, 0.25f, 0.85f };
    if (family.rfind("fc", 0) == 0)
        return { 0.95f, 0.95f, 0.95f };
    return { 0.95f, 0.45f, 0.05f }; // the sx rows
}

// The steering axis, from the steering head down the fork.
vec3 fork_axis(const bike_info& b)
{
    return unit(v3(b.fork_lower_position) - v3(b.fork_upper_position));
}

std::vector<wq_part> frame_model(const bike_info& b, vec3 paint, detail d)
{
    const vec3 origin = v3(b.frame_position);
    auto at = [&](float x, float y, float z) { return vec3{ x, y, z } - origin; };
    const vec3 head = v3(b.fork_upper_position) - origin;
    const vec3 axis = fork_axis(b);
    const vec3 pivot = v3(b.swingarm_pivot) - origin;

    wq_part tubes = part_of(0.55f, 0.55f, 0.6f, 40);

    tubes.swatch = stock_swatches::FRAME_TUBES;
    add_round(tubes, d, head - axis * 0.35f, head + axis * 0.3f, 0.12f, 12);
    add_round(tubes, d, at(0, 2.75f, 2.35f), at(0, 2.55f, 4.3f), 0.09f, 10);
    add_round(tubes, d, at(0, 2.55f, 2.4f), at(0, 1.25f, 2.95f), 0.09f, 10);
    add_round(tubes, d, at(0, 1.25f, 2.95f), pivot, 0.09f, 10);
    add_round(tubes, d, pivot, at(0, 2.55f, 4.3f), 0.08f, 10);
    // The foot pegs are under the rider's boots: not worth drawing far away.
    for (int side = 0; side < 2 && !d.far(); side++) {
        vec3 peg = v3(b.peg_points[side]);
        add_round(tubes, d, peg - vec3{ side ? -0.1f : 0.1f, 0, 0 }, peg + vec3{ side ? 0.12f : -0.12f, 0, 0 },
                  0.05f, 8);
    }

    wq_part engine = part_of(0.25f, 0.25f, 0.27f, 20);

    engine.swatch = stock_swatches::ENGINE;
    add_box(engine, at(0, 1.75f, 3.3f), { 0.6f, 0.8f, 1.0f });
    add_round(engine, d, at(0, 2.2f, 3.1f), at(0, 2.45f, 3.0f), 0.2f, 12);

    wq_part bodywork = part_of(paint.x, paint.y, paint.z, 60);

    bodywork.swatch = stock_swatches::PAINT;
    add_box(bodywork, at(0, 2.75f, 3.0f), { 0.75f, 0.45f, 0.95f });
    add_box(bodywork, at(0, 2.7f, 5.3f), { 0.5f, 0.08f, 1.3f });
    for (int side = -1; side <= 1; side += 2)
        add_box(bodywork, at(side * 0.36f, 2.45f, 2.75f), { 0.06f, 0.5f, 0.7f });

    wq_part seat = part_of(0.08f, 0.08f, 0.08f, 4);

    seat.swatch = stock_swatches::SEAT;
    add_box(seat, at(0, 2.88f, 4.25f), { 0.5f, 0.14f, 1.5f });

    // The exhaust is chrome: drawn in the reflection pass, so it comes last.
    wq_part exhaust = part_of(0.9f, 0.9f, 0.95f, reflective_shininess, 0.6f);
    exhaust.swatch = stock_swatches::EXHAUST;
    add_round(exhaust, d, at(0.32f, 2.2f, 2.9f), at(0.38f, 2.45f, 4.3f), 0.09f, 10);
    add_round(exhaust, d, at(0.38f, 2.45f, 4.3f), at(0.4f, 2.55f, 5.3f), 0.13f, 12);
    return { tubes, engine, bodywork, seat, exhaust };
}

std::vector<wq_part> fork_upper_model(const bike_info& b, detail d)
{
    const vec3 axis = fork_axis(b);
    const float half = b.fork_leg_spacing / 2;
    wq_part clamps = part_of(0.2f, 0.2f, 0.22f, 30);
    clamps.swatch = stock_swatches::CLAMPS;
    add_box(clamps, axis * -0.3f, { b.fork_leg_spacing + 0.3f, 0.1f, 0.35f });
    add_box(clamps, axis * 0.25f, { b.fork_leg_spacing + 0.3f, 0.1f, 0.35f });
    const vec3 left_grip = v3(b.grip_points[0]), right_grip = v3(b.grip_points[1]);
    wq_part bar = part_of(0.15f, 0.15f, 0.15f, 50);
    bar.swatch = stock_swatches::BAR;
    vec3 bar_centre = (left_grip + right_grip) * 0.5f;
    add_round(bar, d, left_grip, right_grip, 0.05f, 8);
    add_round(bar, d, axis * -0.3f + vec3{ -0.15f, 0, 0 }, bar_centre + vec3{ -0.15f, 0, 0 }, 0.04f, 6);
    add_round(bar, d, axis * -0.3f + vec3{ 0.15f, 0, 0 }, bar_centre + vec3{ 0.15f, 0, 0 }, 0.04f, 6);
    wq_part grips = part_of(0.05f, 0.05f, 0.05f, 4);
    grips.swatch = stock_swatches::GRIPS;
    add_round(grips, d, left_grip, left_grip + vec3{ 0.35f, 0, 0 }, 0.07f, 8);
    add_round(grips, d, right_grip, right_grip - vec3{ 0.35f, 0, 0 }, 0.07f, 8);
    wq_part stanchions = part_of(0.85f, 0.8f, 0.5f, reflective_shininess, 0.5f);
    stanchions.swatch = stock_swatches::STANCHIONS;
    for (int side = -1; side <= 1; side += 2) {
        vec3 x = { side * half, 0, 0 };
        add_round(stanchions, d, x + axis * -0.35f, x + axis * 0.9f, 0.08f, 10);
    }
    return { clamps, bar, grips, stanchions };
}

std::vector<wq_part> fork_lower_model(const bike_info& b, vec3 paint, detail d)
{
    const vec3 origin = v3(b.fork_lower_position);
    const vec3 axle = v3(b.front_wheel.position) - origin;
    const vec3 axis = fork_axis(b);
    const float half = b.fork_leg_spacing / 2;
    wq_part legs = part_of(0.12f, 0.12f, 0.12f, 40);
    legs.swatch = stock_swatches::FORK_LEGS;
    for (int side = -1; side <= 1; side += 2) {
        vec3 x = { side * half, 0, 0 };
        add_round(legs, d, x + axis * -0.4f, x + axle, 0.11f, 10);
    }
    // The axle hides in the wheel's hub far away.
    if (!d.far())
        add_round(legs, d, axle + vec3{ -half, 0, 0 }, axle + vec3{ half, 0, 0 }, 0.04f, 8);
    wq_part fender = part_of(paint.x, paint.y, paint.z, 60);
    fender.swatch = stock_swatches::PAINT;
    float over = b.front_wheel.tyre_major_radius + b.front_wheel.tyre_minor_radius + 0.08f;
    add_box(fender, axle + vec3{ 0, over, 0 }, { 0.45f, 0.06f, 1.3f });
    return { legs, fender };
}

std::vector<wq_part> swingarm_model(const bike_info& b, detail d)
{
    const vec3 origin = v3(b.swingarm_position);
    const vec3 pivot = v3(b.swingarm_pivot) - origin;
    const vec3 axle = v3(b.rear_wheel.position) - origin;
    wq_part arms = part_of(0.7f, 0.7f, 0.72f, 40);
    arms.swatch = stock_swatches::SWINGARM;
    for (int side = -1; side <= 1; side += 2) {
        vec3 x = { side * 0.36f, 0, 0 };
        add_round(arms, d, pivot + x, axle + x, 0.09f, 10);
    }
    add_round(arms, d, pivot + vec3{ -0.36f, 0, 0 }, pivot + vec3{ 0.36f, 0, 0 }, 0.1f, 10);
    if (!d.far())
        add_round(arms, d, axle + vec3{ -0.36f, 0, 0 }, axle + vec3{ 0.36f, 0, 0 }, 0.04f, 8);
    wq_part shock = part_of(0.9f, 0.6f, 0.1f, 30);
    shock.swatch = stock_swatches::SHOCK;
    vec3 mid = (pivot + axle) * 0.5f;
    add_round(shock, d, mid + vec3{ 0, 0.1f, 0 }, pivot + vec3{ 0, 1.1f, -0.2f }, 0.1f, 10);
    return { arms, shock };
}

// A tyre of the table's radii round a spoked hub, with a bright rim. The
// middle level has half the rings; the far one keeps only a tyre of eight
// rings and the hub: spokes and rim are thinner than a pixel there.
std::vector<wq_part> wheel_model(const wheel_spec& w, detail d)
{
    const int rings = d.level == 0 ? 48 : d.level == 1 ? 24 : 8;
    wq_part tyre = part_of(0.12f, 0.12f, 0.12f, 4);
    tyre.swatch = stock_swatches::TYRE;
    add_torus(tyre, { 0, 0, 0 }, w.tyre_major_radius, w.tyre_minor_radius, rings, d.far() ? 4 : rings / 3);
    wq_part hub = part_of(0.6f, 0.6f, 0.62f, 40);
    hub.swatch = stock_swatches::HUB;
    add_cylinder(hub, { -0.22f, 0, 0 }, { 0.22f, 0, 0 }, 0.14f, d.far() ? 4 : rings / 4);
    if (d.far())
        return { tyre, hub };
    const float rim = w.tyre_major_radius - w.tyre_minor_radius;
    const int spokes = rings >= 24 ? 16 : 8;
    for (int i = 0; i < spokes; i++) {
        float a = 6.2831853f * i / spokes;
        vec3 out = { 0, rim * std::cos(a), rim * std::sin(a) };
        float side = i % 2 ? 0.18f : -0.18f;
        add_cylinder(hub, { side, 0, 0 }, out, 0.015f, 4);
    }
    // Shiny, not mirrored: a mirrored part shows only the sky, and the rim's
    // own colour, which the wheel graphics variants set, must show.
    wq_part rim_part = part_of(0.9f, 0.9f, 0.9f, 80);
    rim_part.swatch = stock_swatches::RIM;
    add_torus(rim_part, { 0, 0, 0 }, rim, 0.07f, rings, 6);
    return { tyre, hub, rim_part };
}

std::vector<wq_part> head_model(detail d)
{
    wq_part helmet = part_of(0.95f, 0.95f, 0.95f, 80);
    helmet.swatch = stock_swatches::HELMET;
    add_sphere(helmet, { 0, 0, 0 }, 0.45f, d.level == 0 ? 10 : d.far() ? 4 : 6);
    add_box(helmet, { 0, 0.25f, -0.5f }, { 0.4f, 0.05f, 0.3f }); // the peak
    wq_part goggles = part_of(0.1f, 0.1f, 0.1f, -2);
    goggles.swatch = stock_swatches::GOGGLES;
    add_box(goggles, { 0, 0.05f, -0.42f }, { 0.5f, 0.15f, 0.1f });
    return { helmet, goggles };
}

// The rider standing with arms out: every limb is weighted wholly to the bone
// whose pivot it turns about.
std::vector<wq_part> rider_body_model(const bike_info& b, bool first_person, detail d = {})
{
    auto only = [](int bone) {
        std::vector<float> w(BIKE_REST_PIVOTS, 0.0f);
        w[bone] = 1;
        return w;
    };
    const float(*pivot)[3] = b.rest_pivots;
    wq_part jersey = part_of(0.2f, 0.3f, 0.75f, 16);
    jersey.swatch = stock_swatches::JERSEY;
    wq_part pants = part_of(0.9f, 0.9f, 0.9f, 16);
    pants.swatch = stock_swatches::PANTS;
    wq_part boots = part_of(0.1f, 0.1f, 0.1f, 30);
    boots.swatch = stock_swatches::BOOTS;
    for (int side = 0; side < 2; side++) {
        const float out = side ? 1.0f : -1.0f;
        vec3 shoulder = v3(pivot[2 + side]), elbow = v3(pivot[side]);
        vec3 hip = v3(pivot[6 + side]), knee = v3(pivot[4 + side]);
        vec3 hand = elbow + vec3{ out * b.forearm_length, 0, 0 };
        vec3 ankle = knee - vec3{ 0, b.shin_length, 0 };
        // Far away the limbs are open square tubes and the gloves, on the
        // black grips, go.
        const int sides = d.far() ? 4 : d.sides(10);
        auto add_limb = d.far() ? add_tube : add_cylinder;
        add_limb(jersey, shoulder, elbow, 0.2f, sides, only(2 + side), only(2 + side));
        add_limb(jersey, elbow, hand, 0.17f, sides, only(side), only(side));
        if (!d.far())
            add_box(boots, hand + vec3{ out * 0.08f, 0, 0 }, { 0.2f, 0.2f, 0.2f }, only(side));
        add_limb(pants, hip, knee, 0.26f, sides, only(6 + side), only(6 + side));
        add_limb(pants, knee, ankle, 0.2f, sides, only(4 + side), only(4 + side));
        add_box(boots, ankle + vec3{ 0, 0.2f, -0.1f }, { 0.3f, 0.5f, 0.55f }, only(4 + side));
    }
    if (!first_person) {
        vec3 pelvis = v3(pivot[8]);
        vec3 neck = { 0, v3(pivot[2]).y, pelvis.z };
        float width = v3(pivot[3]).x - v3(pivot[2]).x;
        add_box(jersey, (pelvis + neck) * 0.5f, { width, neck.y - pelvis.y, 0.6f }, only(8));
    }
    return { jersey, pants, boots };
}

// A plate carries the number texture on its front.
std::vector<wq_part> plates_model(const std::vector<std::pair<vec3, std::pair<vec3, vec3>>>& plates)
{
    wq_part p = part_of(1, 1, 1, 20);
    for (const auto& [centre, span] : plates)
        add_plate(p, centre, span.first, span.second);
    return { p };
}

std::vector<wq_part> side_plates_model(const bike_info& b)
{
    const vec3 origin = v3(b.frame_position);
    vec3 left = vec3{ -0.33f, 2.4f, 4.75f } - origin, right = vec3{ 0.33f, 2.4f, 4.75f } - origin;
    return plates_model({ { left, { { 0, 0, 0.32f }, { 0, 0.24f, 0 } } },
                          { right, { { 0, 0, -0.32f }, { 0, 0.24f, 0 } } } });
}

std::vector<wq_part> front_plate_model(const bike_info& b)
{
    const vec3 axis = fork_axis(b);
    vec3 centre = axis * -0.5f + vec3{ 0, 0.1f, -0.3f };
    return plates_model({ { centre, { { -0.32f, 0, 0 }, { 0, 0.28f, -0.08f } } } });
}

std::vector<wq_part> rider_plate_model(const bike_info& b)
{
    const vec3 pelvis = v3(b.rest_pivots[8]);
    vec3 centre = { 0, pelvis.y + 1.1f, pelvis.z + 0.32f };
    return plates_model({ { centre, { { 0.32f, 0, 0 }, { 0, 0.28f, 0 } } } });
}

// The default starting gate of a track in its own pose, fallen flat: the
// hinge bar on the ground and the gate lying behind it, toward the riders
// (+Z; a statue's -Z axis points down the course). The race raises the
// whole statue about the hinge while the gate is up, which lifts the gate's
// free edge in front of the riders' wheels.
std::vector<wq_part> starting_gate_model()
{
    wq_part frame = part_of(0.45f, 0.45f, 0.5f, 30);
    frame.swatch = stock_swatches::GATE_FRAME;
    add_box(frame, { 0, 0.08f, -0.1f }, { 3.2f, 0.16f, 0.4f });
    wq_part gate = part_of(0.95f, 0.8f, 0.1f, 20);
    gate.swatch = stock_swatches::GATE;
    add_box(gate, { 0, 0.05f, 1.45f }, { 2.9f, 0.1f, 2.7f });
    return { frame, gate };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: stock_models <output-folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    std::set<std::string> written;
    auto once = [&](const char* name, auto make, int bones = 0) {
        if (!written.insert(name).second)
            return;
        ok = write_model(folder, name, make(), bones) && ok;
    };
    // A model with its coarser levels: `make` takes the detail.
    auto with_levels = [&](const char* name, auto make, int bones = 0, const lod_file (&levels)[2] = part_levels) {
        once(name, [&] { return make(detail{}); }, bones);
        for (const lod_file& f : levels)
            once(lod_name(name, f.suffix).c_str(), [&] { return make(detail{ f.level }); }, bones);
    };
    for (const bike_info& b : bike_table) {
        std::string family = std::string(b.frame_model + 1);
        family = family.substr(0, family.size() - strlen("_frame.wq"));
        const vec3 paint = family_colour(family);
        with_levels(b.frame_model, [&](detail d) { return frame_model(b, paint, d); });
        with_levels(b.fork_upper_model, [&](detail d) { return fork_upper_model(b, d); });
        with_levels(b.fork_lower_model, [&](detail d) { return fork_lower_model(b, paint, d); });
        with_levels(b.swingarm_model, [&](detail d) { return swingarm_model(b, d); });
        once(b.side_plates_model, [&] { return side_plates_model(b); });
        once(b.front_plate_model, [&] { return front_plate_model(b); });
        once(b.rider_plate_model, [&] { return rider_plate_model(b); });
        with_levels(b.front_wheel_model, [&](detail d) { return wheel_model(b.front_wheel, d); }, 0, wheel_levels);
        with_levels(b.rear_wheel_model, [&](detail d) { return wheel_model(b.rear_wheel, d); }, 0, wheel_levels);
        with_levels(b.head_model, [&](detail d) { return head_model(d); });
        with_levels(b.rider_body_model, [&](detail d) { return rider_body_model(b, false, d); }, BIKE_REST_PIVOTS);
        // Only the player's own rider is seen from inside: always close.
        once(b.rider_body_fp_model, [&] { return rider_body_model(b, true); }, BIKE_REST_PIVOTS);
    }
    ok = write_model(folder, "@startgate.wq", starting_gate_model()) && ok;
    return ok ? 0 : 1;
}
