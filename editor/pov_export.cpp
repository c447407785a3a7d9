// Exporting the track's scene for an off-line ray tracer.
#include "editor/pov_export.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/console.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "editor/editor_state.h"
#include "race/billboards.h"
#include "race/statues.h"
#include "render/model.h"
#include "render/texture_registry.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"

namespace {

// Writes the scene as text in dependency order: model declarations, then the statues placed from
// them, then billboards and ground. One identifier table lives through the whole export, so a name
// gets the same identifier where it is declared and where it is used. The stream writer knows
// nothing of files; the export function wraps it in a save that is begun, filled and committed.
const char* const status_pov = "Pov!";

std::string pov_identifier(const char* name)
{
    if (*name == '@') name++;
    if (const char* slash = strrchr(name, '/')) name = slash + 1;
    // Searched after the folders are dropped, so a dot in a folder name cannot cut the result.
    // Only the last dot counts: "art/red.barn.png" gives "red_barn".
    const char* dot = strrchr(name, '.');
    const size_t length = dot ? (size_t)(dot - name) : strlen(name);
    std::string id;
    if (isdigit((unsigned char)name[0])) id += '_';
    for (size_t i = 0; i < length; i++) {
        // The cast matters because the character tests are undefined for negative values, which a
        // plain char can hold beyond ASCII.
        const unsigned char c = (unsigned char)name[i];
        id += isalnum(c) ? (char)c : '_';
    }
    return id;
}

// Words the scene language reserves, and the names the export declares
// itself: an identifier spelled like one gets a '_' after it.
const char* const reserved_words[] = {
    "abs", "acos", "adaptive", "all", "alpha", "ambient", "angle", "area_light", "array", "asin", "atan", "background",
    "bicubic_patch", "blob", "box", "brightness", "bump_map", "camera", "case", "ceil", "checker", "clipped_by",
    "color", "colour", "cone", "cos", "cubic", "cylinder", "debug", "declare", "default", "difference", "diffuse",
    "disc", "else", "end", "error", "exp", "fade_distance", "false", "finish", "floor", "fog", "for", "global_settings",
    "gradient", "granite", "height_field", "if", "ifdef", "ifndef", "image_map", "include", "int", "interior",
    "intersection", "isosurface", "julia_fractal", "lathe", "light_source", "local", "location", "look_at",
    "macro", "material", "matrix", "max", "media", "merge", "mesh", "mesh2", "min", "mod", "no", "normal", "object",
    "off", "on", "pigment", "pi", "plane", "png", "poly", "polygon", "pow", "ppm", "prism", "quadric", "quartic",
    "radiosity", "rand", "reflection", "rgb", "rgbf", "rgbt", "rotate", "scale", "sin", "sky", "sky_sphere", "smooth",
    "smooth_triangle", "sor", "specular", "sphere", "sphere_sweep", "spline", "spotlight", "sqrt", "string",
    "superellipsoid", "switch", "tan", "text", "texture", "torus", "translate", "triangle", "true", "uv_mapping",
    "undef", "union", "version", "warning", "while", "x", "y", "yes", "z", "t", "u", "v",
    "statues", "billboards", "ground",
};

// One identifier per distinct name across the file: two names that spell
// the same identifier get "_2", "_3", ... on the later ones.
struct identifier_table {
    std::unordered_map<std::string, std::string> by_name;
    std::unordered_set<std::string> used;

    const std::string& of(const char* name)
    {
        auto found = by_name.find(name);
        if (found != by_name.end()) return found->second;
        std::string base = pov_identifier(name);
        // A name such as "@" or ".png" leaves nothing, and an identifier needs at least one
        // character.
        if (base.empty()) base = "_";
        for (const char* word : reserved_words)
            if (base == word) {
                base += '_';
                break;
            }
        std::string id = base;
        // Tests every candidate against all identifiers given out, so a file really named "tree_2"
        // that comes after a generated "tree_2" becomes "tree_2_2".
        for (int n = 2; used.count(id); n++) id = base + "_" + std::to_string(n);
        used.insert(id);
        // The returned reference stays valid as the table grows, because an unordered_map does not
        // move its elements when it rehashes.
        return by_name.emplace(name, id).first->second;
    }
};

// The statue's own first name wins over the registry's name for the shown model; null when there
// is neither. Declaring and placing both go through here, which keeps their identifiers equal.
const char* model_name_of(const statue_art* art)
{
    if (art->names[0]) return art->names[0];
    return art->shown ? get_model_name(art->shown) : nullptr;
}

// Case matters, and a bare ".ppm" does not count because something must precede the extension.
int ends_with_ppm(const char* name)
{
    const size_t n = strlen(name);
    return n > 4 && strcmp(name + n - 4, ".ppm") == 0;
}

} // namespace

// Writes the plain spelling, without the table's handling of reserved words and duplicates.
void write_pov_identifier(vfs_file* stream, const char* name)
{
    const std::string id = pov_identifier(name);
    vfs_write(stream, id.data(), (int32_t)id.size());
}

void write_track_pov_stream(vfs_file* stream)
{
    identifier_table ids;
    const int32_t statues = statue_count();
    std::unordered_set<std::string> declared;
    for (int32_t i = 0; i < statues; i++) {
        const statue_art* art = statue_art_at(i);
        const char* name = model_name_of(art);
        // Statues sharing a model name are declared once. The placing loop below skips on the same
        // two tests, so it never refers to an undeclared model.
        if (!art->shown || !name || declared.count(name)) continue;
        declared.insert(name);
        vfs_printf(stream, "#declare %s = ", ids.of(name).c_str());
        write_model_pov(art->shown, stream);
    }
    // Without statues, no "statues" object is declared at all, unlike the billboards' union.
    if (statues > 0) {
        vfs_printf(stream, "#declare statues = union {\n");
        for (int32_t i = 0; i < statues; i++) {
            const statue_art* art = statue_art_at(i);
            const char* name = model_name_of(art);
            if (!art->shown || !name) continue;
            const statue* s = statue_at(i);
            vfs_printf(stream, "\tobject {\n\t\t%s\n", ids.of(name).c_str());
            const char* texture = art->diffuse ? get_texture_name(art->diffuse) : nullptr;
            if (texture && *texture) {
                // The negative y scale flips the image vertically. The leading '@' is dropped from
                // the path, and a name not ending in ".ppm" is written as png.
                vfs_printf(stream, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n",
                           ends_with_ppm(texture) ? "ppm" : "png", texture[0] == '@' ? texture + 1 : texture);
            }
            const float* o = s->orientation;
            // The scene language multiplies row vectors, while the orientation's rows suit column
            // vectors, so it is written transposed. The statue's own x axis lands on (o[0], o[3],
            // o[6]), the first triple here.
            vfs_printf(stream, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", o[0], o[3], o[6], o[1], o[4], o[7],
                       o[2], o[5], o[8]);
            vfs_printf(stream, "\t\ttranslate <%f,%f,%f>\n\t}\n", s->position[0], s->position[1], s->position[2]);
        }
        vfs_printf(stream, "}\n");
    }
    vfs_printf(stream, "#declare billboards = union {\n");
    for (int32_t i = 0; i < billboard_list.count; i++) {
        const billboard* b = billboard_at(i);
        // A billboard not drawn (an idle dirt particle) is not in the scene.
        if (!b->texture || b->colour[3] == 0) continue;
        const char* texture = get_texture_name(b->texture);
        if (!texture || !*texture) continue;
        // Written as a call with empty brackets, so the name must be a macro in the finished
        // scene.
        vfs_printf(stream, "object {\n\t%s()\n\ttranslate <%f,%f,%f>\n}\n", ids.of(texture).c_str(), b->x, b->y, b->z);
    }
    vfs_printf(stream, "}\n");
    const terrain* t = editor.ground ? editor.ground : &track_terrain;
    vfs_printf(stream, "#declare ground = height_field {\n\tpng \"terrain.png\"\n");
    // A height field fills the unit cube. Mirroring z and adding 1 turns z into 1 - z, still
    // within 0 to 1, before it is stretched to the terrain's extent.
    vfs_printf(stream, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n", t->extent,
               t->max_height - t->min_height, t->extent);
    // The shift comes after the scaling so that it is in world units: heights from -5 to 20 scale
    // by 25, then move down 5.
    vfs_printf(stream, "\ttranslate <0,%f,0>\n}\n", t->min_height);
}

int export_track_pov()
{
    // Set before anything is tried, so it shows even when the export fails.
    editor.status = status_pov;
    // The 16 spare bytes cover the '@', "/track.pov" and the terminating zero, 12 in all.
    char path[track_folder_bytes + 16];
    snprintf(path, sizeof path, "@%s/track.pov", track_folder);
    vfs_save save;
    if (!vfs_save_begin(&save, path)) {
        console_print("Can't open 'track.pov'\n");
        return 0;
    }
    write_track_pov_stream(save.stream);
    // The stream writer returns nothing, so a failure while writing can only be reported here.
    if (!vfs_save_commit(&save)) {
        console_print("Can't write 'track.pov'\n");
        return 0;
    }
    return 1;
}
