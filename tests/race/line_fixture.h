// A course and a line library built by hand for the line tests: lap lists of
// a given length (optionally with untimed entries), lines made from point
// lists, and streams over text in memory.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/vfs_stream.h"
#include "race/line_library.h"
#include "race/timing_gates.h"

struct line_course {
    // first and normal: the lap lists; an entry of -1 is replaced by an
    // untimed gate.
    line_course(std::vector<int32_t> first, std::vector<int32_t> normal)
    {
        track_course.laps = lap_table{};
        track_course.laps.gate_count = 8;
        int32_t at = 0, f = 0, n = 0;
        for (int32_t e : first) {
            track_course.laps.entries[at++] = e < 0 ? UNTIMED_GATE_MARK + 1 : e;
            f += e >= 0;
        }
        for (int32_t e : normal) {
            track_course.laps.entries[at++] = e < 0 ? UNTIMED_GATE_MARK + 1 : e;
            n += e >= 0;
        }
        track_course.laps.first_length = (int32_t)first.size();
        track_course.laps.normal_length = (int32_t)normal.size();
        track_course.laps.first_segments = f;
        track_course.laps.normal_segments = n;
        prepare_line_library(f, n);
    }
    // Three timed gates a lap, F = N = 3.
    line_course() : line_course({0, 1, 2}, {0, 1, 2}) {}
    ~line_course()
    {
        free_line_library();
        track_course.laps = lap_table{};
    }
    line_course(const line_course&) = delete;
    line_course& operator=(const line_course&) = delete;
};

// A line's statistics in file order after the count.
struct line_stats {
    int32_t recorded = 1000, recorded_two = 2000, successes = 0, best = 1000000, best_two = 1000000, sum = 0,
            two_sum = 0, failures = 0;
};

inline robot_line* put_line(int32_t segment, int32_t slot, const std::vector<line_point>& points,
                            const line_stats& s = {})
{
    robot_line* l = library_line(segment, slot);
    reset_robot_line(l);
    l->points = (line_point*)xmalloc((uint32_t)(points.size() * sizeof(line_point)));
    memcpy(l->points, points.data(), points.size() * sizeof(line_point));
    l->count = (int32_t)points.size();
    l->recorded_segment_time = s.recorded;
    l->recorded_two_segment_time = s.recorded_two;
    l->successes = s.successes;
    l->best_segment_time = s.best;
    l->best_two_segment_time = s.best_two;
    l->segment_time_sum = s.sum;
    l->two_segment_time_sum = s.two_sum;
    l->failures = s.failures;
    l->id = ++line_library.id_counter;
    return l;
}

// Points along +x from x0 in steps of `step`, at lane z, all at one speed.
inline std::vector<line_point> straight(float x0, float z, int count = 3, float step = 5, float speed = 30)
{
    std::vector<line_point> points;
    for (int i = 0; i < count; i++) points.push_back({x0 + step * i, 0, z, speed, 0});
    return points;
}

// A read stream over text in memory.
struct text_stream {
    std::string text;
    vfs_file* stream = nullptr;
    explicit text_stream(std::string t) : text(std::move(t))
    {
        FILE* file = fmemopen(text.data(), text.size(), "rb");
        stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
        if (!file || !start_stream_on_file(stream, file, 0, (uint32_t)text.size(), vfs_plain)) {
            checked_free(stream);
            stream = nullptr;
        }
    }
    ~text_stream()
    {
        if (stream) close_physical(stream);
        checked_free(stream);
    }
    text_stream(const text_stream&) = delete;
    text_stream& operator=(const text_stream&) = delete;
};

// A write stream into memory; text() is what was written so far.
struct memory_out {
    char* buffer = nullptr;
    size_t size = 0;
    vfs_file stream{};
    memory_out() { stream.file = open_memstream(&buffer, &size); }
    ~memory_out()
    {
        if (stream.file) fclose(stream.file);
        free(buffer);
    }
    std::string text()
    {
        fflush(stream.file);
        return std::string(buffer, size);
    }
    memory_out(const memory_out&) = delete;
    memory_out& operator=(const memory_out&) = delete;
};
