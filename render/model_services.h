// What models take from the layers around them: the file index's names for
// level-of-detail companions.
#pragma once

// The file index's sorted names, NULL-ended; NULL when there is no index.
const char* const* lod_candidate_names();
