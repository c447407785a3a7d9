// A recording GL table for the layer's tests: every call through `gl` is
// logged with its arguments, and just enough GL is simulated (object names,
// bindings, buffer contents, shader status, uniform locations, strings) for
// the layer to run and for draws to be turned back into the primitives they
// would rasterise.
#pragma once
#include "render/gl_dispatch.h"
#include "render/vertex_batch.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct gl_call {
    std::string name;           // without the "gl" prefix: "DrawArrays"
    std::vector<double> args;   // numbers as given; pointers as addresses
    std::vector<float> values;  // what a Uniform*v / UniformMatrix*fv call sent
    std::string text;           // the name of a uniform or attribute, a shader's source
};

// One draw from the vertex batch's buffers: the GL mode and the vertices in
// the order GL reads them.
struct recorded_draw {
    GLenum mode;
    std::vector<batch_vertex> vertices;
};

struct gl_recorder {
    std::vector<gl_call> calls;
    std::vector<recorded_draw> draws;

    // Configuration.
    const char* version = "4.5 (Core Profile) Mesa 22.3.6";
    const char* vendor = "Test vendor";
    const char* renderer = "Test renderer";
    const char* extensions = nullptr;                       // GL gives none
    std::function<GLint(GLuint program, const std::string& name)> uniform_location; // default: all found
    std::string failing_source_text;                        // a shader whose source holds it fails
    std::string info_log;                                   // what every info log says

    // Simulated GL state.
    GLuint next_name = 1;
    GLuint vertex_array = 0, array_buffer = 0, element_buffer = 0, program = 0;
    std::map<GLuint, std::vector<unsigned char>> buffers;
    std::map<GLuint, std::string> shader_sources;
    std::map<std::pair<GLuint, std::string>, GLint> locations_given;

    // Calls with this name, in order.
    std::vector<gl_call> named(const std::string& name) const;
    size_t count(const std::string& name) const;
    void clear() { calls.clear(); draws.clear(); }
};

// Makes `recorder` the table behind `gl` (until another table is installed).
void install_recorder(gl_recorder& recorder);

// The recorder currently installed.
gl_recorder& recorder();

// Installs `recorder`, starts the layer on it (version string from the
// recorder) and builds the programs; the recorder's log is cleared after.
void start_recorded_layer(gl_recorder& recorder);

// Runs `body` in a child process with the log going to a fresh file and
// returns what was logged (with the time prefixes removed); the child's exit
// code goes to *exit_code when given.
std::string log_of(const std::function<void()>& body, int* exit_code = nullptr);
