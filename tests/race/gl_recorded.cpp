// The recording GL table of the render tests, for the track loads here.
#include "tests/render/gl_recorder.cpp"
