// Statues and billboards stand on the ground by their height above it: when
// the editor changes heights, those standing on the changed ground are set
// on it again, so the editor, a race entered from it and the export see
// them where the ground now is.
#pragma once
#include <cstdint>

struct terrain;

// Sets on the ground again every statue and billboard of the track's files
// and of the editor (not the start gate's, nor the track script's, which
// place themselves) whose height or slope reads an element of the changed
// rectangle, columns c0..c1 and rows r0..r1.
void settle_objects_on_changed_ground(const terrain* t, int32_t c0, int32_t r0, int32_t c1, int32_t r1);
