// What the statues are made of, drawn in the editor view: with Show
// Wireframe, every statue's model as black edges where it stands; with Show
// Collidable (in mode 13), every sphere of every statue's collision shape
// as a black circle of its radius around its placed centre.
#pragma once
#include <cstdint>

void draw_statue_wireframes();
void draw_collision_spheres();

// The centre of a statue's collision sphere i on the ground: the shape's own
// centre turned by the statue's orientation and moved to its position. 0
// when the statue has no sphere i.
int statue_sphere_at(int32_t index, int32_t sphere, float centre[3], float* radius);
