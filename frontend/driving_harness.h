// The driving harness: until the race set-up, the robots and the scene
// drawing exist, a track loaded with `--track` gets a few riders on its
// starting gate, each held to a steady pace and steered toward its next
// timing gate by a small automatic driver, raced by the race tic, drawn on
// the terrain with their dirt from a chase camera behind the leader (a
// stand-in for the scene's cameras), and heard through their engine voices.
// Everything it owns is here, so the real race set-up and scene replace it
// in one piece.
#pragma once
#include <cstdint>

enum { HARNESS_RIDERS = 4 };

// After a track load has set the race up on the loaded track (its gates,
// objects and dirt particles): builds the riders on the middle starting
// positions with their engine sounds. The number of riders built.
int32_t start_driving_harness();
// 1 while the harness has riders.
int driving_harness_running();
// Each tic before the race tic: every harness rider's controls from its
// driver; a line in the log when the leader passes a gate.
void drive_harness_riders();
// The frame's view: the terrain, the riders and their dirt from the chase
// camera, which the listener then hears from.
void draw_driving_harness(int32_t width, int32_t height, float fov);
// Forgets the riders (they and their voices are freed with every other
// rider, by the next reset or at shutdown).
void stop_driving_harness();
