// The recording GL table, for whole track loads without a window.
#include "tests/render/gl_recorder.cpp"
