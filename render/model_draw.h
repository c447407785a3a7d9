// Drawing loaded models with the caller's matrices, program and textures:
// the level of detail from the distance to the camera, the lighting uniforms
// of every part, the bones of a skinned model, one indexed draw per part. The
// normal pass draws the ordinary parts; the reflection pass, on the
// environment-mapped program, the parts of shininess -1.
#pragma once
#include "render/model.h"

#include <cstdint>

// The camera position of the view being drawn (the scene renderer stores it).
extern float model_camera_position[3];

// The track lighting's colours that models are lit with (the track loader
// copies them from its lighting record).
struct model_light_colours {
    float sun[3];
    float ambient[3];
    float global_ambient[3];
};
extern model_light_colours model_lighting;

// 1 when whoever bound the model's textures bound a specular map on unit 2,
// 0 when the white texture stands in for it.
extern int32_t specular_map_bound;

// The alpha of lit parts after the alpha test, 1 by default; the scene
// drawing lowers it around each ghost rider so that the ghost fades.
extern float model_opacity;

// Parts drawn since the scene renderer last zeroed them.
extern int32_t model_triangle_count;
extern int32_t model_vertex_count;

// The level to draw for an object at `position`: the walk along the chain
// stops before the first level whose distance D has D - bias > 0 and
// (D - bias)^2 > (scale x distance to the camera)^2.
const model* choose_model_level(const model* m, const float* position, float scale, float bias);

void draw_model_skinned(const model* m, const float* position, int32_t bone_count, const float* bone_centres,
                        const float* bone_translations, const float* bone_rotations);
void draw_model_reflective_skinned(const model* m, const float* position, int32_t bone_count,
                                   const float* bone_centres, const float* bone_translations,
                                   const float* bone_rotations);
void draw_model(const model* m, const float* position);
void draw_model_reflective(const model* m, const float* position);

// 1 when reflections are on and the model has a part of shininess -1.
int model_has_reflective_parts(const model* m);

// The edges of the first part of the coarsest level as lines through the
// vertex batch, in the current colour and texture coordinate.
void draw_model_wireframe(const model* m);
