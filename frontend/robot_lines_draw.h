// The robots' racing lines drawn over the scene at debug level 2: every line
// of the line library as a white strip that fades with the square of its
// distance from the camera.
#pragma once

// `camera` is the camera's position.
void draw_robot_lines(const float* camera);

// The strip's alpha at a squared distance from the camera.
float robot_line_alpha(float distance_squared);
