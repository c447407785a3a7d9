// The render tests' small PNG writer, built into this test program too so the
// terrain tests can save what they draw.
#include "tests/render/test_png.cpp"
