// Snap to Gradient: puts the selected statue on the selected gradient, either
// on its axis (at the foot of the statue's place on the gradient's line,
// facing back toward the start) or on the ring around the start at the
// profile point's distance nearest the statue's own, facing along the ring;
// whichever of the two is the shorter move.
#pragma once

// Does nothing without a selected statue and a selected gradient, while the
// edit lock is set, or for a start gate's statue (its gate's record places it).
void snap_statue_to_gradient();
