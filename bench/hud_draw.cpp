// The HUD and the rider instruments of a 20-rider race on the stock track at
// 1024 x 768, drawn on their own and as part of the whole frame (scene,
// instruments, HUD and the running-order board), the GL work finished inside
// the timing, with the suspension graphs off (as a race starts) and on. The
// counter hud_share_percent is the HUD's part of the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "frontend/race_hud.h"
#include "frontend/rider_instruments.h"
#include "frontend/running_order.h"
#include "frontend/scene_render.h"
#include "frontend/title_screen.h"
#include "race/race_grid.h"
#include "race/standings.h"
#include "race/suspension_telemetry.h"
#include "race/track_load.h"
#include "render/font.h"
#include "render/hud_textures.h"
#include "tests/frontend/stock_scene.h"

namespace {

const int32_t race_riders = 20;

stock_scene* scene()
{
    static stock_scene* s = [] {
        stock_scene* made = new stock_scene;
        if (!made->open(1024, 768) || !made->load(race_riders)) {
            delete made;
            return (stock_scene*)nullptr;
        }
        // The grid has fewer places than riders: the rest line up behind.
        for (int32_t i = made->riders; i < race_riders; i++) {
            start_gate behind = start_gates[i % race_status.start_gate_count];
            behind.position[0] += 12.0f * std::sin(behind.heading);
            behind.position[2] += 12.0f * std::cos(behind.heading);
            if (!stock_scene::place_rider(i, "yz250f(2007)", behind)) {
                delete made;
                return (stock_scene*)nullptr;
            }
        }
        load_fonts();
        load_hud_textures();
        track_load_state.map_texture = load_texture("@tracks/stock/map.png");
        for (int32_t i = 0; i < race_riders; i++) snprintf(rider_names[i], RIDER_NAME_BYTES, "Roborider %d", i + 1);
        race.viewed_slot = 0;
        update_standings();
        return made;
    }();
    return s;
}

void draw_hud()
{
    set_perspective(1024, 768, 75.0f);
    draw_rider_instruments(0);
    draw_race_hud(0);
    draw_running_order();
}

void hud_alone(benchmark::State& state)
{
    suspension_telemetry.enabled = (int32_t)state.range(0);
    if (!scene()) {
        state.SkipWithError("the stock track did not load");
        return;
    }
    for (auto _ : state) {
        draw_hud();
        qzglFinish();
    }
}
BENCHMARK(hud_alone)->ArgName("graphs")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Frames with and without the HUD alternate, each ended by one finish as a
// drawn frame is, so that load on the machine weighs on both alike; the
// share is the time the HUD adds over the frame with it.
void frame_with_hud(benchmark::State& state)
{
    suspension_telemetry.enabled = (int32_t)state.range(0);
    stock_scene* s = scene();
    if (!s) {
        state.SkipWithError("the stock track did not load");
        return;
    }
    float position[3], orientation[9];
    s->start_camera(position, orientation);
    double bare_seconds = 0.0, full_seconds = 0.0;
    int64_t frames = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = clock::now();
        render_scene(position, orientation, 75.0f, -1);
        qzglFinish();
        const auto t1 = clock::now();
        render_scene(position, orientation, 75.0f, -1);
        draw_hud();
        qzglFinish();
        const auto t2 = clock::now();
        bare_seconds += std::chrono::duration<double>(t1 - t0).count();
        full_seconds += std::chrono::duration<double>(t2 - t1).count();
        frames++;
    }
    state.counters["hud_share_percent"] = full_seconds > 0.0 ? 100.0 * (full_seconds - bare_seconds) / full_seconds : 0.0;
    state.counters["frame_ms"] = frames ? 1000.0 * full_seconds / frames : 0.0;
}
BENCHMARK(frame_with_hud)->ArgName("graphs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
