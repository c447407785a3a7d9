// A stock rider and bike drawn on a real GL context: the posed rider shows
// where the outside view draws it and not in the bike-only view, and drawing
// leaves every physics body exactly as it was. The picture is saved as a PNG
// for review.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_assembly.h"
#include "bike/bike_info.h"
#include "bike/race_shared.h"
#include "bike/rider_draw.h"
#include "bike/rider_frame.h"
#include "bike/rider_pose.h"
#include "bike/rider_slot.h"
#include "core/array.h"
#include "core/search_roots.h"
#include "render/image_readers.h"
#include "render/model.h"
#include "render/model_draw.h"
#include "render/render_options.h"
#include "render/texture_registry.h"
#include "tests/bike/race_world.h"
#include "tests/render/real_context.h"
#include "tests/support/subprocess.h"

namespace {

// The picture's width and height, shared by the context, the readback and camera::project. A row
// of RGB is 256 * 3 = 768 bytes, a multiple of 4, so GL's default pack alignment adds no padding
// and lit can index the pixels without a stride.
const int size = 256;
// Half the picture's width at distance 1, which is the near plane in draw_frame. project divides
// by the same value, so a change here moves the drawn picture and the expected pixels together.
const float frustum_half = 0.3f;

// A camera at `eye` looking at `centre`, Y up: the rows of its rotation and
// the column-major view matrix.
struct camera {
    float eye[3], s[3], u[3], f[3];
    float matrix[16];

    // Needs eye and centre apart, and neither straight above the other: with f parallel to up, s
    // would be zero and normalize would divide by zero.
    camera(const float e[3], const float centre[3])
    {
        memcpy(eye, e, sizeof eye);
        for (int i = 0; i < 3; i++) f[i] = centre[i] - eye[i];
        normalize(f);
        const float up[3] = {0, 1, 0};
        cross(f, up, s);
        normalize(s);
        // s and f are unit length and at right angles, so u has length 1 without a normalize.
        cross(s, f, u);
        const float* rows[3] = {s, u, f};
        for (int r = 0; r < 3; r++) {
            // GL's eye space looks along -z, so the forward row goes in negated, and its
            // translation comes out as plus f dot eye.
            float sign = r == 2 ? -1.0f : 1.0f;
            for (int c = 0; c < 3; c++) matrix[c * 4 + r] = sign * rows[r][c];
            matrix[12 + r] = -sign * (rows[r][0] * eye[0] + rows[r][1] * eye[1] + rows[r][2] * eye[2]);
            matrix[r * 4 + 3] = 0;
        }
        matrix[15] = 1;
    }
    static void normalize(float v[3])
    {
        float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; i++) v[i] /= l;
    }
    static void cross(const float a[3], const float b[3], float o[3])
    {
        // o is written while a and b are still being read, so it must not be one of them.
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    }
    // Window pixel of a world point.
    void project(const float p[3], int* x, int* y) const
    {
        float d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
        // Distance along the view direction. Both offsets are divided by it, so the point has to
        // lie in front of the eye.
        float depth = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
        // Runs from -1 to 1 across the picture: 0 lands on pixel 128, while 0.3 to the side at
        // depth 1 gives 1, pixel 256, just outside. Rows count up from the bottom, the order
        // glReadPixels returns them in.
        float xn = (d[0] * s[0] + d[1] * s[1] + d[2] * s[2]) / depth / frustum_half;
        float yn = (d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) / depth / frustum_half;
        *x = (int)((xn + 1) / 2 * size);
        *y = (int)((yn + 1) / 2 * size);
    }
};

// Every body's pose and motion as raw bytes.
std::vector<uint8_t> body_state(const rider_slot* slot)
{
    // ODE hands out pointers to live body data, so a later comparison needs this copy: 3 + 4 + 12
    // + 3 + 3 = 25 numbers a body. Comparing bytes also catches a value written back with only its
    // last bit changed.
    std::vector<uint8_t> bytes;
    auto add = [&](const dReal* v, int n) {
        const uint8_t* b = (const uint8_t*)v;
        bytes.insert(bytes.end(), b, b + n * sizeof(dReal));
    };
    for (dBodyID body : slot->bodies) {
        add(dBodyGetPosition(body), 3);
        add(dBodyGetQuaternion(body), 4);
        add(dBodyGetRotation(body), 12);
        add(dBodyGetLinearVel(body), 3);
        add(dBodyGetAngularVel(body), 3);
    }
    return bytes;
}

std::vector<uint8_t> draw_frame(rider_slot* slot, const camera& view, int view_type)
{
    qzglClearColor(0, 0, 0, 1);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qzglEnable(GL_DEPTH_TEST);
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    qzglFrustum(-frustum_half, frustum_half, -frustum_half, frustum_half, 1, 100);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadMatrixf(view.matrix);
    rider_draw(slot, view_type);
    // The queue is played before the readback, so that the pixels include what rider_draw queued.
    qzglPlayQueue();
    std::vector<uint8_t> pixels((size_t)size * size * 3);
    qzglReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool lit(const std::vector<uint8_t>& p, int x, int y)
{
    // A point outside the picture counts as dark, so the squares searched by lit_near may hang
    // over an edge.
    if (x < 0 || y < 0 || x >= size || y >= size) return false;
    const uint8_t* c = &p[((size_t)y * size + x) * 3];
    // The background sums to 0 and white to 765. A sum of 30 is still dark and 31 is lit.
    return c[0] + c[1] + c[2] > 30;
}

// Lit pixels within r of (x, y).
int lit_near(const std::vector<uint8_t>& p, int x, int y, int r)
{
    // Looks at (2r + 1) squared pixels: 25 for r = 2, 49 for r = 3.
    int n = 0;
    for (int dy = -r; dy <= r; dy++)
        for (int dx = -r; dx <= r; dx++) n += lit(p, x + dx, y + dy);
    return n;
}

int lit_count(const std::vector<uint8_t>& p)
{
    int n = 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) n += lit(p, x, y);
    return n;
}

// The GL work runs in a child process, so its environment variables, global race and render state
// and context end with it. The child counts and prints failed checks instead of using gtest's
// macros, and hands back an exit code: 0 when all pass, 1 for a failed check, 3 when the context
// or the programs can't be made.
TEST(RiderDraw, APosedRiderOnItsBike)
{
    std::string data = stock_game_data_folder(), home = make_temp_folder(), pictures = test_output_path("");
    subprocess_result result = run_in_subprocess([&] {
        setenv("QZ_HOME", data.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        free_search_roots();
        display* d = nullptr;
        open_real_context(&d, "Velmoor rider drawing test", size, gl_profile_core);
        if (!d || qzglCreatePrograms() != 1) return 3;
        int failures = 0;
        auto check = [&](bool ok, const char* what) {
            if (!ok) {
                printf("failed: %s\n", what);
                failures++;
            }
        };
        {
            // The enclosing block ends the world's lifetime before the models, textures and
            // context are released below.
            race_world world;
            rider_slot* slot = create_rider("kx250f(2007)", 0, 1, "7", nullptr, nullptr, nullptr, nullptr);
            check(slot && slot->rider_body_model && slot->frame_model, "the stock rider loads its models");
            race.riders[0] = slot;
            // Bars turned a little, the fork and shock partly compressed, on
            // the throttle.
            uint8_t frame[RIDER_FRAME_BYTES];
            // Encoding the standing bike first fills in every field, so only the bytes changed
            // below differ from its start pose.
            encode_rider_frame(slot, frame);
            // Steering spans a quarter turn over 0 to 255, so 160 gives 160 / 255 * 90 - 45, about
            // 11.5 degrees off straight.
            frame[FRAME_STEERING] = 160;
            frame[FRAME_FORK] = 180;
            frame[FRAME_SWINGARM] = 200;
            // Gear 2 in the low three bits and throttle 12 / 15 = 0.8 in the high four.
            frame[FRAME_STATE] = 2 | 12 << 4;
            decode_rider_frame(slot, frame, 5);
            // With the rider moving, a draw that zeroed its velocity would show up in the body
            // comparison.
            dBodySetLinearVel(slot->bodies[BODY_RIDER], 0, 0, -20);

            model_lighting = {{0.9f, 0.9f, 0.85f}, {0.25f, 0.25f, 0.3f}, {0.1f, 0.1f, 0.1f}};
            const float light[3] = {0.4f, 0.7f, 0.6f}, no_fog[3] = {0, 0, 0};
            // Uniform values belong to the program in use, so the fog is set once for each of the
            // two programs.
            qzglUseProgram(slot_norm_spec_lit);
            qzglSetLightPosition(light);
            qzglSetFogColor(no_fog);
            qzglSetFogDensity(0);
            qzglUseProgram(slot_norm_env);
            qzglSetFogColor(no_fog);
            qzglSetFogDensity(0);

            const dReal* c = dBodyGetPosition(slot->bodies[BODY_FRAME]);
            // About 11.5 ft from the centre point, where the picture covers 2 * 0.3 * 11.5, or
            // roughly 7 ft, from side to side.
            const float eye[3] = {(float)c[0] + 11, (float)c[1] + 2.5f, (float)c[2] - 3};
            const float centre[3] = {(float)c[0], (float)c[1] + 0.8f, (float)c[2]};
            camera view(eye, centre);
            memcpy(model_camera_position, eye, sizeof eye);

            // The one reference for both later comparisons, so a change made by any draw in
            // between fails the second of them.
            std::vector<uint8_t> before = body_state(slot);
            std::vector<uint8_t> outside = draw_frame(slot, view, RIDER_VIEW_OUTSIDE);
            check(body_state(slot) == before, "drawing leaves all seven bodies bit for bit as they were");
            std::string png = pictures + "/rider_outside.png";
            write_png_rgb(png.c_str(), outside.data(), size, size);
            printf("drew %s\n", png.c_str());

            // Looking away from the rider, or with it past the far plane,
            // nothing of it is sent to GL; in view it is.
            model_triangle_count = 0;
            draw_frame(slot, view, RIDER_VIEW_OUTSIDE);
            // The count adds up over draws, so it is zeroed before each one and read before the
            // next.
            const int32_t in_view = model_triangle_count;
            // The centre mirrored through the eye, which turns the camera exactly half way round
            // without moving it.
            const float away_centre[3] = {2 * eye[0] - centre[0], 2 * eye[1] - centre[1], 2 * eye[2] - centre[2]};
            camera away(eye, away_centre);
            model_triangle_count = 0;
            draw_frame(slot, away, RIDER_VIEW_OUTSIDE);
            const int32_t looking_away = model_triangle_count;
            // Steps back to 111 times the sideways offsets, over 1200 ft away, with the far plane
            // at 100. The camera still points at the rider, so distance alone has to rule it out.
            const float far_eye[3] = {eye[0] + 110 * (eye[0] - centre[0]), eye[1], eye[2] + 110 * (eye[2] - centre[2])};
            camera far(far_eye, centre);
            model_triangle_count = 0;
            draw_frame(slot, far, RIDER_VIEW_OUTSIDE);
            check(in_view > 0 && looking_away == 0 && model_triangle_count == 0,
                  "only a rider in the view is drawn");

            std::vector<uint8_t> bike_only = draw_frame(slot, view, RIDER_VIEW_BIKE_ONLY);
            png = pictures + "/rider_bike_only.png";
            write_png_rgb(png.c_str(), bike_only.data(), size, size);
            printf("drew %s\n", png.c_str());
            check(body_state(slot) == before, "the bike-only view leaves the bodies alone too");

            // Where the head and the torso are, the outside view has the
            // rider and the bike-only view has nothing; the front wheel is
            // in both.
            const bike_info* row = rider_get_bike_info(slot);
            drawn_pose rider;
            // The head and shoulder points are given relative to the rider's body; pose_point
            // carries them into the world, where project can use them.
            read_drawn_pose(slot->bodies[BODY_RIDER], &rider);
            float head[3], shoulder[3];
            pose_point(&rider, row->head_point, head);
            // An x of 0 moves one shoulder's point to the body's middle, onto the torso.
            const float shoulder_mid[3] = {0, row->shoulder_points[0][1], row->shoulder_points[0][2]};
            pose_point(&rider, shoulder_mid, shoulder);
            int hx, hy, sx, sy, wx, wy;
            view.project(head, &hx, &hy);
            view.project(shoulder, &sx, &sy);
            const dReal* w = dBodyGetPosition(slot->bodies[BODY_FRONT_WHEEL]);
            // This point lies on the tyre's very edge, with background right above it, so its
            // check asks for a single lit pixel in a wider square rather than a mostly lit one.
            const float wheel[3] = {(float)w[0], (float)w[1] + row->front_wheel.tyre_major_radius, (float)w[2]};
            view.project(wheel, &wx, &wy);
            printf("head at %d,%d, shoulders at %d,%d, front tyre top at %d,%d\n", hx, hy, sx, sy, wx, wy);
            // At least 16 of 25 pixels must be lit, which leaves room for dark texels. The
            // bike-only checks allow none.
            check(lit_near(outside, hx, hy, 2) > 15, "the head is drawn");
            check(lit_near(outside, sx, sy, 2) > 15, "the torso is drawn");
            check(lit_near(bike_only, hx, hy, 2) == 0, "no head in the bike-only view");
            check(lit_near(bike_only, wx, wy, 3) > 0 && lit_near(outside, wx, wy, 3) > 0, "the front wheel in both");
            check(lit_count(outside) > lit_count(bike_only) + 500, "the rider covers a good part of the picture");
            // The camera's own bike leaves out its rear wheel, unless the
            // rider has crashed.
            const dReal* r = dBodyGetPosition(slot->bodies[BODY_REAR_WHEEL]);
            // A fifth of the radius in from the bottom edge, so the search square lies on the
            // tyre.
            const float rear[3] = {(float)r[0], (float)r[1] - row->rear_wheel.tyre_major_radius * 0.8f, (float)r[2]};
            int rx, ry;
            view.project(rear, &rx, &ry);
            check(lit_near(outside, rx, ry, 2) > 15, "the rear tyre from outside");
            check(lit_near(bike_only, rx, ry, 2) == 0, "no rear tyre in the bike-only view");
            // Only the draw sees this crash; the count goes back to 0 so that the marker picture
            // below shows a riding bike.
            slot->crash_tics = 100;
            std::vector<uint8_t> crashed = draw_frame(slot, view, RIDER_VIEW_BIKE_ONLY);
            slot->crash_tics = 0;
            check(lit_near(crashed, rx, ry, 2) > 15, "the rear tyre again after a crash");
            check(qzglGetError() == GL_NO_ERROR, "no GL error");

            // At verbose level 2 the racing line shows as markers: the
            // current point white, a marked point blue, the others grey.
            const float line[3][5] = {{20, 0, 0, 1, 0}, {24, 0, 0, -1, 0}, {28, 0, 0, 1, 0}};
            for (const auto& point : line) array_append(&slot->line_points, point);
            slot->line_index = 0;
            render_options_record saved = render_options;
            render_options.verbose = 2;
            // The eye is 1 ft off the vertical because the camera can't look straight down. From
            // 30 ft up the picture spans about 18 ft, so the markers 4 ft apart land near columns
            // 71, 128 and 184.
            const float above[3] = {24, 30, 1}, below[3] = {24, 0, 0};
            camera top(above, below);
            std::vector<uint8_t> markers = draw_frame(slot, top, RIDER_VIEW_BIKE_ONLY);
            render_options = saved;
            png = pictures + "/line_markers.png";
            write_png_rgb(png.c_str(), markers.data(), size, size);
            printf("drew %s\n", png.c_str());
            const uint8_t expected[3][3] = {{255, 255, 255}, {128, 128, 255}, {128, 128, 128}};
            for (int i = 0; i < 3; i++) {
                int mx, my;
                top.project(line[i], &mx, &my);
                const uint8_t* c = &markers[((size_t)my * size + mx) * 3];
                bool near = true;
                // Two steps of leeway in each channel absorb rounding in the shader and
                // framebuffer.
                for (int k = 0; k < 3; k++) near = near && std::abs(c[k] - expected[i][k]) <= 2;
                check(near, "a line marker in its colour");
                // Just outside the coloured square, inside the black one.
                float edge[3] = {line[i][0] + 1.25f, 0, line[i][2]};
                // 1.25 ft is about 18 pixels from the marker's middle. A coloured square reaching
                // that far would fail the zero sum.
                top.project(edge, &mx, &my);
                c = &markers[((size_t)my * size + mx) * 3];
                check(c[0] + c[1] + c[2] == 0, "the black square around a marker");
            }

            // Taken out of the race before it is freed, so the global list doesn't hold a dangling
            // pointer while the world is torn down.
            race.riders[0] = nullptr;
            free_rider(slot);
        }
        release_models(1);
        purge_textures(1);
        // Played while the programs and context still exist, so GL calls queued by the two
        // releases have something to run on.
        qzglPlayQueue();
        delete_programs();
        end_frame(d);
        close_gl_display(d);
        return failures ? 1 : 0;
    });
    // Printed on success too, so the picture paths can be read from a passing run.
    printf("%s", result.output.c_str());
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

} // namespace
