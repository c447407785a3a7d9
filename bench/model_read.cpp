// Reading ".wq" models: the text parse with tangents and triangle checks for
// a plain and a skinned model of a few thousand vertices, and text layout.
#include "core/vfs_stream.h"
#include "render/font.h"
#include "render/font_text.h"
#include "render/model.h"
#include "tools/wq_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Writes a model of 20 spheres of radius 0.5 in a row, one unit apart so that neighbours touch,
// and returns its path; the caller deletes the file. With bones, every vertex hangs wholly on bone
// 0.
std::string fixture(int bones)
{
    wq_part p;
    std::vector<float> weights(bones, 0.0f);
    // With no bones the weights are empty, and there is no first element to set.
    if (bones)
        weights[0] = 1;
    for (int i = 0; i < 20; i++)
        add_sphere(p, { float(i), 0, 0 }, 0.5f, 12, weights);
    std::string path = "/tmp/velmoor-bench-" + std::to_string(getpid()) + "-" + std::to_string(bones) + ".wq";
    std::string text = wq_text({ p }, bones);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

// Argument 0 reads the plain model, 9 the one with nine bones. Items are vertices, so the rate is
// vertices per second, with opening, closing and freeing inside the timing.
void read_model(benchmark::State& state)
{
    std::string path = fixture(static_cast<int>(state.range(0)));
    int64_t vertices = 0;
    for (auto _ : state) {
        vfs_file stream;
        open_physical(&stream, path.c_str(), "rb");
        model* m = read_model_stream(&stream, "bench.wq");
        close_physical(&stream);
        vertices += m->vertex_count;
        free_model(m);
    }
    state.SetItemsProcessed(vertices);
    unlink(path.c_str());
}
BENCHMARK(read_model)->Arg(0)->Arg(9);

void measure_text(benchmark::State& state)
{
    clear_font(&main_font);
    // The sample mixes colour escapes, tabs and a line break with plain characters, so the
    // measuring has more than glyphs to deal with.
    const char* text = "\x1b[1;31mLap 3/10\x1b[0m\tBest 1:02.345\n\x1b[33mRider 12\x1b[0m 250f\tGap +0.812";
    for (auto _ : state)
        benchmark::DoNotOptimize(text_width(text));
}
BENCHMARK(measure_text);

} // namespace

BENCHMARK_MAIN();
