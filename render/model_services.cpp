/*
 * Asks for the index's names only once the index is built, so looking for companions never starts
 * a build.
 */
#include "render/model_services.h"

#include "core/file_index.h"

const char* const* lod_candidate_names()
{
    return file_index_is_built() ? file_index_build() : nullptr;
}
