// A model as POV-Ray text, for the editor's scene export.
#include "render/model.h"

#include "core/vfs_stream.h"

namespace {

// Writes the count first and then one vector per line, with a comma after each but the last: for a
// count of 2 the first line ends in "," and the second in nothing. A count of 0 leaves a block
// holding just the number.
void write_vectors(vfs_file* stream, const char* block, const float* values, int32_t count)
{
    vfs_printf(stream, "\t%s {\n", block);
    vfs_printf(stream, "\t\t%d\n", count);
    for (int32_t i = 0; i < count; i++)
        vfs_printf(stream, "\t\t<%f,%f,%f>%s\n", values[3 * i], values[3 * i + 1], values[3 * i + 2],
                   i + 1 < count ? "," : "");
    vfs_printf(stream, "\t}\n");
}

} // namespace

void write_part_pov(const mesh_part* part, vfs_file* stream)
{
    const int32_t v = part->vertex_count, t = part->triangle_count;
    vfs_printf(stream, "mesh2 {\n");
    write_vectors(stream, "vertex_vectors", part->positions, v);
    write_vectors(stream, "normal_vectors", part->normals, v);
    // Texture coordinates come in pairs, so the three-component writer above doesn't fit. With as
    // many entries here as vertices and normals, one face index picks all three.
    vfs_printf(stream, "\tuv_vectors {\n");
    vfs_printf(stream, "\t\t%d\n", v);
    for (int32_t i = 0; i < v; i++)
        vfs_printf(stream, "\t\t<%f,%f>%s\n", part->texcoords[2 * i], part->texcoords[2 * i + 1], i + 1 < v ? "," : "");
    vfs_printf(stream, "\t}\n");
    vfs_printf(stream, "\tface_indices {\n");
    vfs_printf(stream, "\t\t%d\n", t);
    for (int32_t i = 0; i < t; i++)
        vfs_printf(stream, "\t\t<%d,%d,%d>%s\n", static_cast<int>(part->triangles[3 * i]),
                   static_cast<int>(part->triangles[3 * i + 1]), static_cast<int>(part->triangles[3 * i + 2]),
                   i + 1 < t ? "," : "");
    vfs_printf(stream, "\t}\n");
    vfs_printf(stream, "}\n");
}

void write_model_pov(const model* m, vfs_file* stream)
{
    const bool several = m->next_part != nullptr;
    if (several)
        vfs_printf(stream, "union {\n");
    // The model is itself the first part of its chain, so a lone part is written bare and only a
    // longer chain needs the union that makes it one object.
    for (const mesh_part* part = m; part; part = part->next_part)
        write_part_pov(part, stream);
    if (several)
        vfs_printf(stream, "}\n");
}
