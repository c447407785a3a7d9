// The first-person camera from a posed body: the eye point in the body
// frame, the body's rotation as the view, the downward tilt and the gimbal's
// lag.
#include <gtest/gtest.h>

#include <cmath>

#include <ode/ode.h>

#include "frontend/cameras.h"
#include "frontend/first_person_view.h"

namespace {

class FirstPerson : public testing::Test {
protected:
    void SetUp() override
    {
        dInitODE2(0);
        world = dWorldCreate();
        body = dBodyCreate(world);
        dBodySetPosition(body, 10, 20, 30);
    }
    void TearDown() override
    {
        dWorldDestroy(world);
        dCloseODE();
    }
    // Turned by `yaw` about y, then pitched by `pitch` about the body's x.
    void pose(double yaw, double pitch)
    {
        dMatrix3 turn, tip, both;
        dRFromAxisAndAngle(turn, 0, 1, 0, yaw);
        dRFromAxisAndAngle(tip, 1, 0, 0, pitch);
        dMultiply0(both, turn, tip, 3, 3, 3);
        dBodySetRotation(body, both);
    }
    static float column_dot(const float* m, int a, const dReal* r, int b)
    {
        float s = 0;
        for (int k = 0; k < 3; k++) s += m[k * 3 + a] * (float)r[k * 4 + b];
        return s;
    }
    dWorldID world;
    dBodyID body;
};

TEST_F(FirstPerson, TheEyeSitsInTheBodyFrameAndTheViewTurnsWithIt)
{
    pose(1.2, 0.3);
    first_person_state state = {};
    camera_view view;
    const first_person_settings settings = {0.5f, 0, 0, 0};
    first_person_camera(body, 1.0, settings, &state, &view);
    dVector3 eye;
    dBodyGetRelPointPos(body, 0, 0.558383 * 0.5 + 0.5, -0.79336953 * 0.5 - 0.4, eye);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(view.position[k], eye[k], 1e-4f);
    const dReal* r = dBodyGetRotation(body);
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++) EXPECT_NEAR(view.orientation[row * 3 + c], r[row * 4 + c], 1e-6f);
    EXPECT_EQ(state.previous_time, 0); // no gimbal, no state
}

TEST_F(FirstPerson, TheAngleTiltsTheViewDown)
{
    pose(0, 0);
    first_person_state state = {};
    camera_view view;
    first_person_camera(body, 0, first_person_settings{0, 30, 0, 0}, &state, &view);
    // Forward is minus the third column: down by 30 degrees toward -z.
    EXPECT_NEAR(-view.orientation[5], -0.5f, 1e-6f);
    EXPECT_NEAR(-view.orientation[8], -std::sqrt(3.0f) / 2, 1e-6f);
    EXPECT_NEAR(view.orientation[4], std::sqrt(3.0f) / 2, 1e-6f);
    EXPECT_NEAR(view.orientation[0], 1, 1e-6f);
}

TEST_F(FirstPerson, TheGimbalLagsThePitchAndCatchesUpAtItsRate)
{
    struct gimbal_case {
        float gimbal, rate;
    };
    for (const gimbal_case c : {gimbal_case{100, 5}, gimbal_case{1, 102.0299f}}) {
        pose(0.4, 0);
        first_person_state state = {};
        camera_view view;
        const first_person_settings settings = {0, 0, c.gimbal, 0};
        first_person_camera(body, 1.0, settings, &state, &view); // settles on the body
        pose(0.4, 0.3);
        const float dt = 1.0f / 128;
        first_person_camera(body, 1.0 + dt, settings, &state, &view);
        const dReal* r = dBodyGetRotation(body);
        // How far the view's back axis still lags behind the body's, in
        // the body's up-back plane: (1 - k dt) of the 0.3 the body moved.
        const float lag = std::atan2(column_dot(view.orientation, 2, r, 1), column_dot(view.orientation, 2, r, 2));
        EXPECT_NEAR(lag, (1 - c.rate * dt) * 0.3f, 1e-4f) << c.gimbal;
        EXPECT_NEAR(column_dot(view.orientation, 0, r, 0), 1, 1e-5f); // right stays the body's
    }

    // At 0 the view is rigid.
    pose(0, 0);
    first_person_state state = {};
    camera_view view;
    first_person_camera(body, 1.0, first_person_settings{0, 0, 0, 0}, &state, &view);
    pose(0, 0.3);
    first_person_camera(body, 1.1, first_person_settings{0, 0, 0, 0}, &state, &view);
    const dReal* r = dBodyGetRotation(body);
    EXPECT_NEAR(column_dot(view.orientation, 2, r, 2), 1, 1e-6f);
}

} // namespace
