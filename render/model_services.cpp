#include "render/model_services.h"

#include "core/file_index.h"

const char* const* lod_candidate_names()
{
    return file_index_is_built() ? file_index_build() : nullptr;
}

int model_verbose()
{
    // Will read the verbose level of the render options.
    return 0;
}

float model_lod_scale()
{
    // Will read the level-of-detail scale of the render options.
    return 1;
}

float model_lod_bias()
{
    // Will read the level-of-detail bias of the render options.
    return 0;
}

int model_reflections_on()
{
    // Will read the reflections flag of the render options.
    return 1;
}
