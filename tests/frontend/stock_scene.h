// The stock track from the built game data, loaded in this process with a
// GL window for drawing whole scenes: its lighting, terrain, timing gates,
// flaggers, billboards, statues and dirt particles, and a few riders on the
// middle starting positions, with a camera behind them looking down the
// start straight. Shared by the scene's picture test and its benchmark.
#pragma once
#include <ode/ode.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bike/bike_assembly.h"
#include "bike/ground_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "frontend/widgets.h"
#include "platform/display.h"
#include "race/billboards.h"
#include "race/dirt_particles.h"
#include "race/race_state.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "race/track_objects.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/model.h"
#include "render/shader_programs.h"
#include "render/texture_registry.h"
#include "render/vertex_batch.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"
#include "terrain/terrain_record.h"

struct stock_scene {
    static constexpr const char* folder = "tracks/stock";
    display* window = nullptr;
    std::string home;
    int32_t width = 0, height = 0;
    int32_t riders = 0;

    // The build's game-data folder: "data" in the build folder, the parent
    // of the folder this program sits in.
    static std::string game_data_folder()
    {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data").string();
    }

    // A window of width x height with the GL layer and the programs; the
    // start-up state the scene relies on (back faces culled).
    bool open(int32_t w, int32_t h)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        request_gl_version(3, 2, gl_profile_core);
        window = open_gl_display("Velmoor scene", w, h, 32, 0, 16, 0, 0);
        if (!window)
            return false;
        immediate_batch.buffers_created = 0;
        if (!qzglInit(window) || !qzglCreatePrograms())
            return false;
        while (qzglGetError() != GL_NO_ERROR) {
        }
        if (!begin_frame(window))
            return false;
        width = client_width = w;
        height = client_height = h;
        qzglEnable(GL_CULL_FACE);
        return true;
    }

    // The track's files in the track load's order, then `count` riders.
    bool load(int32_t count)
    {
        home = (std::filesystem::temp_directory_path() / ("velmoor-scene-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", game_data_folder().c_str(), 1);
        free_search_roots();
        file_index_free();
        file_index_build();

        dInitODE2(0);
        race = race_shared{};
        race.tic_length = 1.0 / 128;
        race.world = dWorldCreate();
        dWorldSetGravity(race.world, 0, -32, 0);
        race.contact_group = dJointGroupCreate(0);
        init_rider_slots();
        race_status = race_state{};
        race_status.local_slot = NO_LOCAL_SLOT;
        race_status.grid_position = WARM_UP_POSITION;
        race_status.laps = 3;
        reset_race_clock();

        create_track_object_lists();
        load_track_lighting(folder);
        if (!load_terrain(&track_terrain, (std::string("@") + folder).c_str())) {
            fprintf(stderr, "The stock terrain did not load\n");
            return false;
        }
        snprintf(track_folder, sizeof track_folder, "%s", folder);
        race.ground = &track_terrain;
        read_timing_gates((std::string("@") + folder + "/timing_gates").c_str());
        make_particle_billboards();
        reset_particle_pool();
        load_track_flaggers(folder);
        billboard_marks.script_base = billboard_list.count;
        load_track_billboards(folder);
        load_track_statues(folder);
        build_statue_grid();
        terrain_finish_background(&track_terrain);

        static const char* const bikes[] = {"kx250f(2007)", "crf250(2007)", "yz250f(2007)", "rmz250(2007)"};
        const int32_t gates = race_status.start_gate_count;
        if (gates <= 0) {
            fprintf(stderr, "The stock track has no starting positions\n");
            return false;
        }
        const int32_t first = gates > count ? (gates - count) / 2 : 0;
        for (int32_t i = 0; i < count && first + i < gates; i++) {
            if (!place_rider(i, bikes[i % 4], start_gates[first + i])) {
                fprintf(stderr, "No rider on %s\n", bikes[i % 4]);
                return false;
            }
            riders++;
        }
        return true;
    }

    static rider_slot* place_rider(int32_t index, const char* bike, const start_gate& gate)
    {
        char number[12];
        snprintf(number, sizeof number, "%d", index + 1);
        rider_slot* slot = create_rider(bike, index, 1, number, nullptr, nullptr, nullptr, nullptr);
        if (!slot)
            return nullptr;
        reset_rider(slot);
        rotate_rider(slot, 0, 1, 0, gate.heading);
        const float x = gate.position[0] + std::sin(gate.heading) * 0.625f;
        const float z = gate.position[2] + std::cos(gate.heading) * 0.625f;
        translate_rider(slot, x, terrain_height(race.ground, x, z), z);
        float point[3], normal[3], depth;
        for (int lift = 0; lift < 200 && (wheel_ground_deepest(race.ground, &slot->front_contact, point, normal, &depth) ||
                                          wheel_ground_deepest(race.ground, &slot->rear_contact, point, normal, &depth));
             lift++)
            translate_rider(slot, 0, 0.25f, 0);
        rider_show(slot);
        race.riders[index] = slot;
        race.slot_kinds[index] = SLOT_ROBOT;
        return slot;
    }

    // A camera `back` ft behind the middle starting position and `up` ft
    // above it, looking `ahead` ft down the straight: its position and its
    // orientation (row by row, columns right, up and back).
    void start_camera(float position[3], float orientation[9], float back = 22, float up = 7, float ahead = 30) const
    {
        const start_gate& gate = start_gates[race_status.start_gate_count / 2];
        const float fx = -std::sin(gate.heading), fz = -std::cos(gate.heading);
        position[0] = gate.position[0] - fx * back;
        position[2] = gate.position[2] - fz * back;
        position[1] = terrain_height(race.ground, position[0], position[2]) + up;
        const float target[3] = {gate.position[0] + fx * ahead, gate.position[1], gate.position[2] + fz * ahead};
        float b[3] = {position[0] - target[0], position[1] - target[1], position[2] - target[2]};
        normalise(b);
        float r[3] = {b[2], 0, -b[0]}; // world up x back
        normalise(r);
        const float u[3] = {b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2], b[0] * r[1] - b[1] * r[0]};
        for (int k = 0; k < 3; k++) {
            orientation[k * 3 + 0] = r[k];
            orientation[k * 3 + 1] = u[k];
            orientation[k * 3 + 2] = b[k];
        }
    }

    static void normalise(float v[3])
    {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; k++) v[k] /= l;
    }

    // The frame's pixels, rows bottom first.
    std::string read_pixels() const
    {
        std::string rgb((size_t)width * height * 3, '\0');
        qzglReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    ~stock_scene()
    {
        for (int32_t s = 0; s < RIDER_SLOTS; s++)
            if (race.riders[s]) {
                free_rider(race.riders[s]);
                race.riders[s] = nullptr;
            }
        free_track_objects();
        clear_timing_gates();
        free_terrain(&track_terrain);
        track_folder[0] = 0;
        if (race.contact_group)
            dJointGroupDestroy(race.contact_group);
        if (race.world)
            dWorldDestroy(race.world);
        race = race_shared{};
        if (window) {
            qzglPlayQueue();
            purge_textures(1);
            release_models(1);
            delete_programs();
            end_frame(window);
            close_gl_display(window);
        }
        file_index_free();
        free_search_roots();
        if (!home.empty())
            std::filesystem::remove_all(home);
    }
};
