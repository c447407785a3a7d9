// What models take from the layers around them: the file index's names for
// level-of-detail companions, and the render options' verbose level,
// level-of-detail scale and bias and reflections flag.
#pragma once

// The file index's sorted names, NULL-ended; NULL when there is no index.
const char* const* lod_candidate_names();
int model_verbose();
float model_lod_scale();
float model_lod_bias();
int model_reflections_on();
