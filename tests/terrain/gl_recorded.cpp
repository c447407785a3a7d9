// The terrain's GL calls go to the render tests' recording table, installed
// afresh before every test of this program (a test that opened and closed a
// real display leaves the table empty), so loads run without a window and
// the tests can see which textures were made.
#include "tests/render/gl_recorder.cpp"

namespace {

gl_recorder terrain_recorder;

class recorded_gl_layer : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { start_recorded_layer(terrain_recorder); }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new recorded_gl_layer);
    return true;
}();

} // namespace
