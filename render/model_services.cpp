#include "render/model_services.h"

const char* const* lod_candidate_names()
{
    // Will hand out the file index's sorted names once the index is built.
    return nullptr;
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
