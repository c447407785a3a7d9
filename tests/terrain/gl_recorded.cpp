// The terrain's GL calls go to the render tests' recording table, started
// once for every test of this program, so loads run without a window and the
// tests can see which textures were made.
#include "tests/render/gl_recorder.cpp"

namespace {

gl_recorder terrain_recorder;

class recorded_gl_layer : public ::testing::Environment {
public:
    void SetUp() override { start_recorded_layer(terrain_recorder); }
};

const ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new recorded_gl_layer);

} // namespace
