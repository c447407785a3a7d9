/*
 * Works out the camera from a rider's body and draws the scene through it.
 * render_first_person_view gathers the slider settings and the race time, first_person_camera
 * turns them and the body's pose into a view, and render_scene draws it. The gimbal works first
 * and saves its result; the downward tilt comes after, so it never feeds into the next frame's
 * lag.
 */
#include "frontend/first_person_view.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "bike/race_shared.h"
#include "bike/sound_listener.h"
#include "frontend/cameras.h"
#include "frontend/frame_timing.h"
#include "frontend/scene_render.h"
#include "frontend/menu_items.h"
#include "frontend/program.h"

namespace {

// One state serves whichever body is viewed, so after a change of rider the lag starts from the
// previous rider's view.
first_person_state gimbal_state;

float dot3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void column(const float m[9], int c, float out[3])
{
    for (int r = 0; r < 3; r++) out[r] = m[r * 3 + c];
}

void set_column(float m[9], int c, const float v[3])
{
    for (int r = 0; r < 3; r++) m[r * 3 + c] = v[r];
}

float clampf(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

} // namespace

void first_person_camera(dBodyID body, double now, const first_person_settings& settings,
                         first_person_state* state, camera_view* out)
{
    const float h = settings.height;
    dVector3 eye;
    // The offset is in the body's own axes, with the view along -Z: height 0.5 puts the eye about
    // 0.78 up and 0.80 ahead.
    dBodyGetRelPointPos(body, 0, 0.558383f * h + 0.5f, -0.79336953f * h - 0.4f, eye);
    for (int k = 0; k < 3; k++) out->position[k] = (float)eye[k];
    const dReal* rotation = dBodyGetRotation(body); // rows of four
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) out->orientation[r * 3 + c] = (float)rotation[r * 4 + c];

    float right[3], up[3], back[3];
    column(out->orientation, 0, right);
    column(out->orientation, 1, up);
    column(out->orientation, 2, back);

    if (settings.gimbal > 0.5f) {
        // How far the body has pitched away from last frame's view, which
        // then closes at rate k: the view lags behind the bike's pitching.
        const float pi = 3.14159265358979323846f;
        // Measured from the body's back axis toward its up axis, and held within 45 degrees so
        // that the tangent below stays between -1 and 1.
        float angle = clampf(std::atan2(dot3(state->previous_back, up), dot3(state->previous_back, back)), -pi / 4,
                             pi / 4);
        if (now > state->previous_time) {
            const float g = 1 - settings.gimbal / 100;
            // Gimbal 100 gives k = 5, the slowest return; 50 gives 0.125 * 100 + 5 = 17.5.
            const float k = g * g * g * 100 + 5;
            const float step = (float)std::fmin(now - state->previous_time, 0.125);
            const float m = (1 - k * step) * angle;
            // Once k * step passes 1 the factor turns negative; stopping at zero keeps the view
            // from swinging past the body.
            angle = angle > 0 ? std::fmax(m, 0.0f) : std::fmin(m, 0.0f);
        }
        state->previous_time = now;
        const float t = std::tan(angle);
        for (int k = 0; k < 3; k++) back[k] += t * up[k];
        const float length = std::sqrt(dot3(back, back));
        for (float& v : back) v /= length;
        for (int k = 0; k < 3; k++) state->previous_back[k] = back[k];
        // Right is left alone, so only pitch lags; back x right keeps the three axes
        // perpendicular.
        up[0] = back[1] * right[2] - back[2] * right[1];
        up[1] = back[2] * right[0] - back[0] * right[2];
        up[2] = back[0] * right[1] - back[1] * right[0];
        set_column(out->orientation, 1, up);
        set_column(out->orientation, 2, back);
    }

    // These are the axes after the gimbal but before the tilt.
    if (settings.print_orientation)
        debug_trace("t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", now, out->position[0],
                    out->position[1], out->position[2], right[0], right[1], right[2], back[0], back[1], back[2]);

    // Looking down by the angle: up and back turn together about right.
    const float a = settings.angle * 3.14159265358979323846f / 180;
    const float ca = std::cos(a), sa = std::sin(a);
    float tilted_up[3], tilted_back[3];
    for (int k = 0; k < 3; k++) {
        tilted_up[k] = ca * up[k] - sa * back[k];
        tilted_back[k] = sa * up[k] + ca * back[k];
    }
    set_column(out->orientation, 1, tilted_up);
    set_column(out->orientation, 2, tilted_back);
    out->fov = (float)fov_slider.value;
}

void debug_trace(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    fflush(stdout);
}

void render_first_person_view(dBodyID body, int32_t slot)
{
    if (!body)
        return;
    const first_person_settings settings = {(float)first_person_height_slider.value,
                                            (float)first_person_angle_slider.value,
                                            (float)first_person_gimbal_slider.value, start_options.print_orientation};
    camera_view view;
    // Time moves in whole tics, so a second frame within one tic leaves the lag angle unreduced.
    first_person_camera(body, race.current_tic * tic_seconds, settings, &gimbal_state, &view);
    const dReal* velocity = dBodyGetLinearVel(body);
    for (int k = 0; k < 3; k++) listener_view.velocity[k] = (float)velocity[k];
    render_scene(view.position, view.orientation, view.fov, slot);
}
