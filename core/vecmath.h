// Small vector helpers.
#pragma once

// Scales a non-zero vector to unit length in place (sum of squares in single
// precision, root and reciprocal in double, the reciprocal rounded to single).
void normalize3(float* v);
