// The stock engine sounds: a ".braap" description per bike class, two
// waveform tables ("SOUNDTABLE") and the waveforms they name, synthesised
// here. Each waveform file holds four firing cycles of one engine at one rpm
// and load: an exhaust pulse that rises fast and rings down, with harmonics
// that thin out as the rpm rises and a combustion rasp that grows with load.
// The cycles differ a little from one another (a hash gives each its own
// strength and rasp), and the tables' remap lists play them in a shuffled
// order under load. Everything is plain arithmetic, so every run writes the
// same bytes.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

namespace stock_sounds {

enum engine_kind { four_stroke = 0, two_stroke = 1 };

const int cycles_per_file = 4;
const int samples_per_cycle = 1024;
const int table_rows = 3;
const int table_columns = 2;
const double row_rpm[2][table_rows] = {{2500, 6500, 11000}, {3000, 8000, 12500}};
const char* const engine_names[2] = {"four_stroke", "two_stroke"};

inline uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// 0..1
inline double noise(uint32_t a, uint32_t b)
{
    return (hash(a * 0x9e3779b9u + hash(b)) & 0xffffff) / 16777215.0;
}

// The name a table gives a waveform file, as the game opens it.
inline std::string waveform_name(int engine, int row, int column)
{
    return "sounds/" + std::string(engine_names[engine]) + "_" + std::to_string(row) + "_" +
           std::to_string(column) + ".raw";
}

inline std::string table_name(int engine)
{
    return "sounds/" + std::string(engine_names[engine]) + ".soundtable";
}

inline double waveform_value(int engine, int row, int column, int cycle, int i)
{
    const double pi = 3.14159265358979323846;
    const double t = (double)i / samples_per_cycle; // 0..1 of the firing period
    const double load = column / (double)(table_columns - 1);
    const uint32_t seed = (uint32_t)(engine * 100 + row * 10 + column);
    // Each firing a little stronger or weaker than the last.
    const double strength = 0.88 + 0.24 * noise(seed, (uint32_t)cycle);
    double decay, h1, h2, h3;
    if (engine == four_stroke) {
        decay = 6.0 + 2.5 * row;
        h1 = 3;
        h2 = 7 - row;
        h3 = 13 - 3 * row;
    } else {
        decay = 4.0 + 1.5 * row;
        h1 = 5;
        h2 = 11 - 2 * row;
        h3 = 17 - 4 * row;
    }
    const double attack = 1 - std::exp(-t * 80);
    const double envelope = attack * std::exp(-t * decay);
    const double body = std::sin(2 * pi * h1 * t) + 0.45 * std::sin(2 * pi * h2 * t + 0.7) +
                        0.2 * (1 - 0.3 * row) * std::sin(2 * pi * h3 * t + 1.9);
    const double rasp = (noise(seed + 7777u, (uint32_t)(cycle * samples_per_cycle + i)) - 0.5) *
                        (0.12 + 0.3 * load) * std::exp(-t * 14);
    double s = strength * (envelope * body * (0.4 + 0.6 * load) + rasp);
    s = std::tanh(1.5 * s) / std::tanh(1.5);
    // The cycle ends at rest, so cycles join without a click.
    const double tail = std::fmin(1.0, (1 - t) / 0.04);
    return s * tail * tail;
}

// Raw 16-bit little-endian signed samples.
inline std::string waveform_file(int engine, int row, int column)
{
    std::string bytes;
    bytes.reserve((size_t)cycles_per_file * samples_per_cycle * 2);
    for (int cycle = 0; cycle < cycles_per_file; cycle++) {
        for (int i = 0; i < samples_per_cycle; i++) {
            double v = std::lround(waveform_value(engine, row, column, cycle, i) * 0.62 * 32767);
            auto sample = (int16_t)std::fmax(-32768.0, std::fmin(32767.0, v));
            bytes += (char)(sample & 0xff);
            bytes += (char)((uint16_t)sample >> 8);
        }
    }
    return bytes;
}

template <int engine, int row, int column>
std::string waveform()
{
    return waveform_file(engine, row, column);
}

// Rows by rpm, columns by load; under full load the cycles come in a
// shuffled order, at light load one after another.
inline std::string table_file(int engine)
{
    std::string text = "SOUNDTABLE " + std::to_string(table_rows) + " " + std::to_string(table_columns) + "\n";
    for (int r = 0; r < table_rows; r++) text += (r ? " " : "") + std::to_string((int)row_rpm[engine][r]);
    text += "\n0 1\n";
    for (int r = 0; r < table_rows; r++) {
        for (int c = 0; c < table_columns; c++) {
            text += c == table_columns - 1 ? "0 2 1 3 2 0 3 1 -1 " : "-1 ";
            text += std::to_string(cycles_per_file) + " @" + waveform_name(engine, r, c) + "\n";
        }
    }
    return text;
}

template <int engine>
std::string table()
{
    return table_file(engine);
}

inline std::string description(const char* what, const char* pipe, const char* load_range, const char* lists,
                               int engine)
{
    return std::string("# Stock engine sound: ") + what + "\n" + pipe + load_range + lists + "soundtable @" +
           table_name(engine) + "\n";
}

inline std::string description_250f()
{
    return description("250 four-stroke", "pipe 4.6 0.85 -0.8\n", "minrpm 1200\nlowtorque -4\nhightorque 12\n",
                       "bias 0 -60 35 -20\nscale 1 0.985 1.01\n", four_stroke);
}

inline std::string description_450f()
{
    return description("450 four-stroke", "pipe 5 0.91820717 -0.85\n",
                       "minrpm 1000\nlowtorque -6\nhightorque 22\n", "bias 0 -90 50 -30\nscale 1 0.98 1.015\n",
                       four_stroke);
}

inline std::string description_125()
{
    return description("125 two-stroke", "pipe 1.6 0.3 -0.7 0 9\npipe 1.2 0.2 -0.15 10 15\n",
                       "minrpm 1600\nlowtorque -3\nhightorque 8\n", "bias 0 15\nscale 1\n", two_stroke);
}

inline std::string description_250()
{
    return description("250 two-stroke", "pipe 1.85 0.35 -0.75\n", "minrpm 1300\nlowtorque -4\nhightorque 14\n",
                       "bias 0 25 -10\nscale 1\n", two_stroke);
}

inline std::string description_50()
{
    return description("50 two-stroke", "pipe 1.1 0.2 -0.6\n", "minrpm 2000\nlowtorque -1\nhightorque 3\n",
                       "bias 0 10\nscale 1 1.005\n", two_stroke);
}

} // namespace stock_sounds
