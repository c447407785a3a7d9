// What the current view can show: the six clip planes of the projection and
// modelview tops as the queued commands leave them, for skipping whole
// objects that no pixel of the frame could come from.
#pragma once

// 1 when the sphere (world centre, radius) lies wholly outside one of the
// clip planes: in front of the near plane, past the far plane or beside the
// view. A sphere that is not a number is never outside.
int sphere_outside_view(const float centre[3], float radius);
