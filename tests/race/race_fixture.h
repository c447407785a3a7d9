// A race state for the timing, standings and tic tests: the shared and the
// race's own records cleared, a physics world, slots with their crossing
// lists and a front-wheel body each, and a course read from text.
#pragma once
#include <ode/ode.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <cstdlib>

#include "bike/rider_slot.h"
#include "core/search_roots.h"
#include "core/array.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "tests/support/subprocess.h"

struct race_fixture {
    dWorldID world;
    std::string folder = make_temp_folder();
    std::vector<rider_slot*> slots;

    race_fixture()
    {
        // "@results.txt" lands in this test's own home folder.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        free_search_roots();
        static bool initialised = dInitODE2(0) != 0;
        (void)initialised;
        world = dWorldCreate();
        reset_race_shared();
        race.world = world;
        race.contact_group = dJointGroupCreate(0);
        reset_race_status();
        init_rider_slots();
        free_statues();
        clear_timing_gates();
        standings_count = 0;
    }
    ~race_fixture()
    {
        for (rider_slot* slot : slots) array_free(&slot->gate_tics);
        dJointGroupDestroy(race.contact_group);
        dWorldDestroy(world);
        clear_timing_gates();
        free_statues();
        standings_count = 0;
        reset_race_shared();
        reset_race_status();
        free_search_roots();
    }
    race_fixture(const race_fixture&) = delete;
    race_fixture& operator=(const race_fixture&) = delete;

    // A lap race (or a timed one with `length` tics) over `laps` laps.
    void start_race(int32_t laps_to_ride, int32_t drop = 0, int32_t length = 0)
    {
        race_status.laps = laps_to_ride;
        race_status.race_length = length;
        reset_race_clock();
        race.gate_drop_tic = drop;
    }

    std::string write(const char* name, const std::string& text)
    {
        std::string path = folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
        return path;
    }

    // A file of the track folder "t" in the home folder, where "@t/" names
    // reach it.
    void track_file(const char* name, const std::string& text)
    {
        std::filesystem::create_directories(folder + "/Velmoor/t");
        FILE* file = fopen((folder + "/Velmoor/t/" + name).c_str(), "wb");
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    void course(const std::string& text) { read_timing_gates(write("timing_gates", text).c_str()); }

    // n gates in a row along +X, 100 ft apart, radius 10, facing +X; both
    // lap lists run them in order.
    void straight_course(int n)
    {
        std::string text = "checkpoints:\n", lap;
        for (int g = 0; g < n; g++) {
            text += std::to_string(10) + " [" + std::to_string(100 * g) + " 0 0] [1 0 0]\n";
            lap += std::to_string(g) + " ";
        }
        course(text + "firstlap: " + lap + "\nnormallap: " + lap + "\n");
    }

    rider_slot* add_slot(int index, int kind = SLOT_ROBOT)
    {
        rider_slot* slot = &rider_slots[index];
        slot->slot = index;
        snprintf(slot->number, sizeof slot->number, "%d", (index + 1) % 1000);
        array_init(&slot->gate_tics, sizeof(int32_t), 16);
        slot->bodies[BODY_FRONT_WHEEL] = dBodyCreate(world);
        slot->bodies[BODY_FRAME] = dBodyCreate(world);
        race.riders[index] = slot;
        race.slot_kinds[index] = kind;
        slots.push_back(slot);
        return slot;
    }

    // Crossings 0, 1, ... at the tics given (-1: not made).
    static void crossings(rider_slot* slot, std::initializer_list<int32_t> tics)
    {
        int32_t c = 0;
        for (int32_t tic : tics) rider_record_gate_time(slot, c++, tic);
        slot->gates_passed = c;
    }

    static void place_wheel(rider_slot* slot, float x, float z)
    {
        dBodySetPosition(slot->bodies[BODY_FRONT_WHEEL], x, 0, z);
    }
};
