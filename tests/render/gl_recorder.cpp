/*
 * Acts as a GL driver for tests: each listed entry of the gl table becomes a function that logs
 * its name and arguments in the active gl_recorder, and some also keep the state needed to answer
 * the layer. Uploads are kept as bytes under the bound buffer's name, and a draw reads them back
 * into a recorded_draw, so a test can check the vertices GL would have been given.
 * install_recorder has to run before an entry is called, because the entries write through one
 * shared pointer. start_recorded_layer builds on it to bring up the whole layer, while log_of runs
 * code in a child process and returns the messages it logged.
 */
#include "tests/render/gl_recorder.h"

#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// Not owned: the recorder belongs to the test and must outlive the GL calls made while it is
// installed.
gl_recorder* active;

// Brings enums, sizes, floats and pointers to one type so that a call's arguments fit in one
// vector. A null pointer becomes 0, and integers up to 2^53 stay exact.
template <typename T> double as_number(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<double>(reinterpret_cast<uintptr_t>(value));
    else
        return static_cast<double>(value);
}

// The reference points into the calls vector and is good only until the next call is logged, so
// callers fill in text or values at once.
gl_call& log_call(const char* name, std::vector<double> args)
{
    active->calls.push_back(gl_call{ name, std::move(args), {}, {} });
    return active->calls.back();
}

// Expands the list of entry points into one distinct number per entry, for use as the Id below.
enum entry_id {
#define QZGL_ENTRY_ID(type, name) id_##name,
    QZGL_ENTRY_POINTS(QZGL_ENTRY_ID)
#undef QZGL_ENTRY_ID
};

// A logging entry for any signature; Id only tells the instantiations apart.
template <int Id, typename F> struct logging_entry;
// Takes the signature apart so that call has exactly the type of the table's pointer. Without Id,
// two entries of the same signature would share one function and one name, and the later name
// would overwrite the earlier. Entries that return something give a zero value.
template <int Id, typename R, typename... A> struct logging_entry<Id, R (*)(A...)> {
    static const char* name;
    static R call(A... args)
    {
        log_call(name, { as_number(args)... });
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};
template <int Id, typename R, typename... A> const char* logging_entry<Id, R (*)(A...)>::name;

// Targets other than GL_ELEMENT_ARRAY_BUFFER use the array buffer binding. A name seen for the
// first time gets an empty buffer, so a draw before any upload finds no bytes instead of failing
// here.
std::vector<unsigned char>& bound_buffer(GLenum target)
{
    GLuint name = target == GL_ELEMENT_ARRAY_BUFFER ? active->element_buffer : active->array_buffer;
    return active->buffers[name];
}

// One counter serves buffers, vertex arrays, textures, framebuffers, shaders and programs, so an
// object passed to the wrong kind of call shows up as a wrong number in the log.
void gen_names(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; i++)
        names[i] = active->next_name++;
}

// Reads from the array buffer bound at the time of the draw and takes its contents as batch_vertex
// records; the attribute pointers aren't consulted. With 48-byte vertices, index 2 covers bytes 96
// to 143, so at least 144 bytes must have been stored. Otherwise the position gets a value no real
// drawing would use.
batch_vertex vertex_at(GLuint index)
{
    batch_vertex v{};
    std::vector<unsigned char>& data = active->buffers[active->array_buffer];
    size_t offset = static_cast<size_t>(index) * sizeof(batch_vertex);
    if (offset + sizeof v <= data.size())
        memcpy(&v, data.data() + offset, sizeof v);
    else
        v.position[0] = -1e9f; // read outside what was uploaded
    return v;
}

} // namespace

// Returns copies in the order the calls were made, so the result stays valid when more calls are
// logged.
std::vector<gl_call> gl_recorder::named(const std::string& name) const
{
    std::vector<gl_call> out;
    for (const gl_call& c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

size_t gl_recorder::count(const std::string& name) const
{
    size_t n = 0;
    for (const gl_call& c : calls)
        n += c.name == name;
    return n;
}

// Needs an installed recorder, since it follows the pointer without a check.
gl_recorder& recorder()
{
    return *active;
}

// Keeps only the address of r and doesn't reset its contents. The generic entries go in first and
// the special ones replace some of them afterwards; in the other order the generic ones would win
// and return zeros.
void install_recorder(gl_recorder& r)
{
    active = &r;
// Sets the logged name and the table's pointer together. The name has no "gl" prefix, so tests
// look for "DrawArrays".
#define QZGL_RECORDING_ENTRY(type, entry_name)                  \
    logging_entry<id_##entry_name, type>::name = #entry_name;   \
    gl.entry_name = &logging_entry<id_##entry_name, type>::call;
    QZGL_ENTRY_POINTS(QZGL_RECORDING_ENTRY)
#undef QZGL_RECORDING_ENTRY

    // The entries whose answers or side effects the layer depends on.
    gl.GenBuffers = [](GLsizei n, GLuint* names) {
        log_call("GenBuffers", { as_number(n) });
        gen_names(n, names);
    };
    gl.GenVertexArrays = [](GLsizei n, GLuint* names) {
        log_call("GenVertexArrays", { as_number(n) });
        gen_names(n, names);
    };
    gl.GenTextures = [](GLsizei n, GLuint* names) {
        log_call("GenTextures", { as_number(n) });
        gen_names(n, names);
    };
    gl.GenFramebuffers = [](GLsizei n, GLuint* names) {
        log_call("GenFramebuffers", { as_number(n) });
        gen_names(n, names);
    };
    gl.CreateShader = [](GLenum type) -> GLuint {
        log_call("CreateShader", { as_number(type) });
        return active->next_name++;
    };
    gl.CreateProgram = []() -> GLuint {
        log_call("CreateProgram", {});
        return active->next_name++;
    };
    // GL takes a null length array, or a negative length, to mean a string that ends in a zero
    // byte. The pieces are joined and kept by shader name, because GetShaderiv searches the joined
    // text to decide whether the shader compiles.
    gl.ShaderSource = [](GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
        std::string text;
        for (GLsizei i = 0; i < count; i++)
            text += lengths && lengths[i] >= 0 ? std::string(strings[i], lengths[i]) : std::string(strings[i]);
        log_call("ShaderSource", { as_number(shader), as_number(count) }).text = text;
        active->shader_sources[shader] = text;
    };
    // A shader fails to compile when its source contains failing_source_text; with that text
    // empty, every shader compiles. The log length counts the closing zero byte, as GL does, so a
    // log of 10 characters reports 11 and an empty one 0.
    gl.GetShaderiv = [](GLuint shader, GLenum name, GLint* out) {
        log_call("GetShaderiv", { as_number(shader), as_number(name) });
        const std::string& failing = active->failing_source_text;
        if (name == GL_COMPILE_STATUS)
            *out = failing.empty() || active->shader_sources[shader].find(failing) == std::string::npos;
        else if (name == GL_INFO_LOG_LENGTH)
            *out = active->info_log.empty() ? 0 : static_cast<GLint>(active->info_log.size() + 1);
    };
    gl.GetProgramiv = [](GLuint program, GLenum name, GLint* out) {
        log_call("GetProgramiv", { as_number(program), as_number(name) });
        if (name == GL_LINK_STATUS)
            *out = 1;
        else if (name == GL_INFO_LOG_LENGTH)
            *out = active->info_log.empty() ? 0 : static_cast<GLint>(active->info_log.size() + 1);
    };
    // Cuts the log to fit with its closing zero byte: for "abcdef" and a size of 4 it writes "abc"
    // and reports a length of 3.
    auto info_log = [](GLsizei size, GLsizei* length, GLchar* text) {
        std::string log = active->info_log.substr(0, size > 0 ? size - 1 : 0);
        memcpy(text, log.c_str(), log.size() + 1);
        if (length)
            *length = static_cast<GLsizei>(log.size());
    };
    // The two entries below must be lambdas without captures to become function pointers; a static
    // can be named inside them without being captured.
    static decltype(info_log) write_info_log = info_log;
    gl.GetShaderInfoLog = [](GLuint shader, GLsizei size, GLsizei* length, GLchar* text) {
        log_call("GetShaderInfoLog", { as_number(shader) });
        write_info_log(size, length, text);
    };
    gl.GetProgramInfoLog = [](GLuint program, GLsizei size, GLsizei* length, GLchar* text) {
        log_call("GetProgramInfoLog", { as_number(program) });
        write_info_log(size, length, text);
    };
    // A test can choose locations through uniform_location. Otherwise a new pair of program and
    // name gets the number of pairs known so far: the first gets 0, the next 1, and asking again
    // for the first gives 0 again. The same name in two programs therefore gets two locations.
    gl.GetUniformLocation = [](GLuint program, const GLchar* name) -> GLint {
        log_call("GetUniformLocation", { as_number(program) }).text = name;
        auto key = std::make_pair(program, std::string(name));
        GLint location;
        if (active->uniform_location)
            location = active->uniform_location(program, name);
        else {
            auto found = active->locations_given.find(key);
            location = found != active->locations_given.end() ? found->second
                                                              : static_cast<GLint>(active->locations_given.size());
        }
        active->locations_given[key] = location;
        return location;
    };
    gl.BindAttribLocation = [](GLuint program, GLuint index, const GLchar* name) {
        log_call("BindAttribLocation", { as_number(program), as_number(index) }).text = name;
    };
    gl.UseProgram = [](GLuint program) {
        log_call("UseProgram", { as_number(program) });
        active->program = program;
    };
    // Reads the recorder's fields at call time, so a test can change the version between two
    // starts. Names other than the three tested here get the extensions text.
    gl.GetString = [](GLenum name) -> const GLubyte* {
        log_call("GetString", { as_number(name) });
        const char* text = name == GL_VENDOR     ? active->vendor
                           : name == GL_RENDERER ? active->renderer
                           : name == GL_VERSION  ? active->version
                                                 : active->extensions;
        return reinterpret_cast<const GLubyte*>(text);
    };
    // Code that saves a binding and restores it later needs the true current value, so the three
    // tracked bindings are answered from the recorder.
    gl.GetIntegerv = [](GLenum name, GLint* out) {
        log_call("GetIntegerv", { as_number(name) });
        if (name == GL_VERTEX_ARRAY_BINDING)
            *out = static_cast<GLint>(active->vertex_array);
        else if (name == GL_ARRAY_BUFFER_BINDING)
            *out = static_cast<GLint>(active->array_buffer);
        else if (name == GL_ELEMENT_ARRAY_BUFFER_BINDING)
            *out = static_cast<GLint>(active->element_buffer);
        else
            *out = 0;
    };
    gl.BindVertexArray = [](GLuint array) {
        log_call("BindVertexArray", { as_number(array) });
        active->vertex_array = array;
    };
    gl.BindBuffer = [](GLenum target, GLuint buffer) {
        log_call("BindBuffer", { as_number(target), as_number(buffer) });
        if (target == GL_ELEMENT_ARRAY_BUFFER)
            active->element_buffer = buffer;
        else if (target == GL_ARRAY_BUFFER)
            active->array_buffer = buffer;
    };
    // Replaces the old storage even when data is null, so a draw from a buffer that was renewed
    // but not refilled gets the filler bytes, about -4.3e8 as floats, and not the previous
    // vertices. The address is logged too, so a null upload shows as 0 in the arguments.
    gl.BufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        log_call("BufferData", { as_number(target), as_number(size), as_number(data), as_number(usage) });
        std::vector<unsigned char>& buffer = bound_buffer(target);
        buffer.assign(static_cast<size_t>(size), 0xcd); // fresh storage holds nothing meaningful
        if (data)
            memcpy(buffer.data(), data, static_cast<size_t>(size));
    };
    // As in GL, this can't enlarge the storage: a write that ends exactly at the buffer's size is
    // fine, while one byte more fails the test and copies nothing.
    gl.BufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
        log_call("BufferSubData", { as_number(target), as_number(offset), as_number(size) });
        std::vector<unsigned char>& buffer = bound_buffer(target);
        if (static_cast<size_t>(offset + size) <= buffer.size())
            memcpy(buffer.data() + offset, data, static_cast<size_t>(size));
        else
            ADD_FAILURE_AT(__FILE__, __LINE__) << "BufferSubData past the buffer's storage";
    };
    // Copies the vertices out at once, since the layer may overwrite the buffer before the test
    // looks. A first of 4 and a count of 3 record vertices 4, 5 and 6.
    gl.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        log_call("DrawArrays", { as_number(mode), as_number(first), as_number(count) });
        recorded_draw draw{ mode, {} };
        for (GLsizei i = 0; i < count; i++)
            draw.vertices.push_back(vertex_at(static_cast<GLuint>(first + i)));
        active->draws.push_back(draw);
    };
    gl.DrawRangeElements = [](GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* offset) {
        log_call("DrawRangeElements",
                 { as_number(mode), as_number(start), as_number(end), as_number(count), as_number(type),
                   as_number(offset) });
        recorded_draw draw{ mode, {} };
        std::vector<unsigned char>& indices = active->buffers[active->element_buffer];
        // With an element buffer bound, GL's pointer argument is a byte offset into that buffer.
        // At offset 12, the second index is read from bytes 14 and 15.
        size_t at = reinterpret_cast<uintptr_t>(offset);
        for (GLsizei i = 0; i < count; i++) {
            // Stays at 0xffff when the index lies beyond the uploaded bytes, which then normally
            // falls outside the range and fails the test.
            uint16_t index = 0xffff;
            if (at + 2 * (i + 1) <= indices.size())
                memcpy(&index, indices.data() + at + 2 * i, 2);
            // GL leaves it to the caller that each index lies in start..end, both included, so a
            // wrong range might go unnoticed on a real driver; here it fails the test.
            if (index < start || index > end)
                ADD_FAILURE_AT(__FILE__, __LINE__) << "index " << index << " outside " << start << ".." << end;
            draw.vertices.push_back(vertex_at(index));
        }
        active->draws.push_back(draw);
    };
    // The uniform entries copy the floats because the caller's array may be gone or changed when
    // the test reads them. Two 4 x 4 matrices give 32 values.
    gl.UniformMatrix4fv = [](GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {
        log_call("UniformMatrix4fv", { as_number(location), as_number(count), as_number(transpose) })
            .values.assign(v, v + 16 * count);
    };
    gl.UniformMatrix3fv = [](GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {
        log_call("UniformMatrix3fv", { as_number(location), as_number(count), as_number(transpose) })
            .values.assign(v, v + 9 * count);
    };
    gl.Uniform2fv = [](GLint location, GLsizei count, const GLfloat* v) {
        log_call("Uniform2fv", { as_number(location), as_number(count) }).values.assign(v, v + 2 * count);
    };
    gl.Uniform3fv = [](GLint location, GLsizei count, const GLfloat* v) {
        log_call("Uniform3fv", { as_number(location), as_number(count) }).values.assign(v, v + 3 * count);
    };
    gl.Uniform4fv = [](GLint location, GLsizei count, const GLfloat* v) {
        log_call("Uniform4fv", { as_number(location), as_number(count) }).values.assign(v, v + 4 * count);
    };
    // The generic entry would answer 0, which is not the complete status.
    gl.CheckFramebufferStatus = [](GLenum target) -> GLenum {
        log_call("CheckFramebufferStatus", { as_number(target) });
        return GL_FRAMEBUFFER_COMPLETE;
    };
}

// Brings up the layer with known state: the recorder goes in before the first GL call, the batch
// is marked as not yet created so its objects are made through this recorder, and colour and
// texture coordinate get fixed values. The recorder is cleared last, after the set-up has made its
// calls. A failed program build returns before that, and the caller goes on unless it checks for a
// fatal failure.
void start_recorded_layer(gl_recorder& r)
{
    install_recorder(r);
    immediate_batch.buffers_created = 0;
    immediate_batch.loop_pending = 0;
    const float white[4] = { 1, 1, 1, 1 }, origin[4] = { 0, 0, 0, 1 };
    memcpy(immediate_batch.current_color, white, sizeof white);
    memcpy(immediate_batch.current_texcoord, origin, sizeof origin);
    start_gl_layer();
    qzglPlayQueue();
    ASSERT_EQ(qzglCreatePrograms(), 1);
    r.clear();
}

namespace {

// The log is decided once per process by its first message, so the whole test
// program logs to one file of its own; a child process appends to it through
// the same open file, and log_of reads what was added.
const std::string test_log_path = [] {
    // The initialiser runs at program start, so the path is in the environment before a test can
    // log. Flags inherited from outside are removed so that they can't change how the file is
    // opened.
    std::string path = make_temp_folder() + "/render_tests.log";
    setenv("KAVO_LOGFILE", path.c_str(), 1);
    unsetenv("KAVO_LOGFILE_FLAGS");
    return path;
}();

} // namespace

// Runs body in a child process, so body may call exit or end in a fatal error without stopping the
// test program, and what it changes in memory stays in the child. A body that returns normally
// gives exit code 0. exit_code may be null when the caller doesn't need it.
std::string log_of(const std::function<void()>& body, int* exit_code)
{
    // Measured before the child starts, so that messages from earlier tests can be cut off.
    size_t start = read_whole_file(test_log_path).size();
    subprocess_result result = run_in_subprocess([&] {
        // The child's log appends to the program's, after what is there.
        setenv("KAVO_LOGFILE_FLAGS", "a", 1);
        body();
        return 0;
    });
    if (exit_code)
        *exit_code = result.exit_code;
    std::string text = read_whole_file(test_log_path), out;
    text = text.size() > start ? text.substr(start) : text;
    // Keep the messages only: drop "[h:mm:ss.cc] " and the log's own header lines.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The line keeps its newline, so the result can be compared with text that has one after
        // each message. A last line without a newline is taken to the end of the text, and the
        // next step then ends the loop.
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? text.size() : end + 1;
        size_t close = line.find("] ");
        // For example, "[0:00:01.25] Error: x" becomes "Error: x". The first character is checked
        // so that a message with "] " further in isn't cut.
        if (line[0] == '[' && close != std::string::npos)
            line = line.substr(close + 2);
        // Tested after the time stamp is gone, so header lines are dropped with or without one.
        if (line.rfind("Logfile ", 0) == 0 || line.rfind("KAVO ", 0) == 0)
            continue;
        out += line;
    }
    return out;
}
