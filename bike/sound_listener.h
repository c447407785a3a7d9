// Where the engine and script sounds are heard from: the last drawn view
// camera, which the front end copies here every frame, and the two menu
// volumes. Also how a sound source sounds from there: its Doppler pitch
// factor, its distance attenuation and its pan.
#pragma once
#include <cstdint>

struct sound_listener {
    float position[3]; // feet
    // Row-major 3 x 3 whose columns are the camera's axes in the world:
    // elements 0, 3 and 6 are its x axis, pointing to the viewer's right.
    float orientation[9];
    float velocity[3]; // feet per second
};

// At the origin, unrotated and still until the front end sets it.
extern sound_listener listener_view;

// The menu's "Volume" and "Competitor Volume" sliders, 0..10 (defaults 10
// and 8); the front end copies them here when they change.
extern float menu_volume;
extern float menu_competitor_volume;

// The pitch factor of a source at `position` moving at `velocity`: 1 within
// 1/32 ft of the listener, 0.125 when the source approaches at or beyond the
// speed of sound.
float doppler_factor(const float position[3], const float velocity[3]);

// 1 within a foot of the listener, then growing by one every 48 ft: the gain
// at one foot divided by it gives the gain there.
float distance_factor(const float position[3]);

// -0x8000 (left) .. 0x7fff (right); 0 within 1/32 ft of the listener.
int32_t listener_pan(const float position[3]);

// A gain as a voice volume: 0 below 0, 0x7fff above 1.
int32_t gain_to_volume(float gain);
