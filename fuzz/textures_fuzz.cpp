// Loads arbitrary input as a texture file by name: the readers by first
// token, LINK files and "ANIM1" animations with their frames, with GL
// answering nothing. The file lies in the process's home folder, where the
// names inside it are looked up.
#include "core/search_roots.h"
#include "fuzz/memory_stream.h"
#include "fuzz/silent_gl.h"
#include "render/texture_registry.h"

#include <cstdlib>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    static const std::string home = [] {
        std::string p = scratch_folder() + "/Velmoor";
        mkdir(p.c_str(), 0700);
        setenv("XDG_DATA_HOME", scratch_folder().c_str(), 1);
        setenv("QZ_HOME", p.c_str(), 1);
        free_search_roots();
        return p;
    }();
    start_silent_gl();
    if (!write_scratch(home + "/texture.png", data, size))
        return 0;
    load_texture("@texture.png");
    purge_textures(1);
    qzglPlayQueue();
    return 0;
}
