// The overlay of mode 15: a marker on every decal near the cursor that the
// "Hide different" filter shows, the current decal white on black, the
// selected ones grey on black and the others black on grey.
#pragma once

void draw_decal_markers();
