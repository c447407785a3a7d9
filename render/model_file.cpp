// Reading ".wq" files into mesh parts and preparing them for drawing.
#include "render/model.h"

#include "core/vecmath.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs_scanf.h"
#include "core/vfs.h"
#include "core/vfs_stream.h"
#include "render/gl_direct.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Both removal passes add to it over all parts of a file, and read_model_stream sets it back to 0
// for the next.
int32_t degenerate_triangle_count = 0;

namespace {

// Adding 7 and clearing the low three bits rounds up: 41 becomes 48, and 48 stays.
uint64_t align8(uint64_t n)
{
    return (n + 7) & ~uint64_t(7);
}

// Bytes of vertex data per vertex: positions, normals, tangents, texture
// coordinates, and with bones four weights and four indices.
uint64_t vertex_bytes(int32_t bone_count)
{
    // Three vectors of 12 bytes and a texture coordinate of 8 make 44; four weights and four
    // indices add 16 each. upload_part_buffers spells out the same totals, so a new array has to
    // change both.
    return bone_count > 0 ? 76 : 44;
}

} // namespace

vfs_file* open_model_stream(const char* name)
{
    return vfs_open(name, "rb");
}

void close_model_stream(vfs_file* stream)
{
    vfs_close(stream);
}

// Checks the counts, sizes one block for everything, then walks a pointer through it to place each
// array. A single checked_free therefore releases the part. Zero counts are accepted and give
// empty arrays.
mesh_part* allocate_mesh_part(int32_t vertex_count, int32_t triangle_count, int32_t bone_count, const char* name)
{
    if (vertex_count < 0 || vertex_count > model_vertex_limit || triangle_count < 0 ||
        triangle_count > model_triangle_limit || bone_count < 0 || bone_count > model_bone_limit)
        return nullptr;
    const uint64_t v = static_cast<uint64_t>(vertex_count);
    const uint64_t t = static_cast<uint64_t>(triangle_count);
    // The arrays start on a multiple of 8. Their elements are 4 bytes wide, so they can follow
    // each other without padding; the name, of any length, has to come last.
    const uint64_t header = align8(sizeof(mesh_part));
    const uint64_t vertex_data = v * vertex_bytes(bone_count);
    const uint64_t triangle_data = t * 12;
    const uint64_t name_bytes = strlen(name) + 1;
    // At the limits, with bones, the arrays take 262144 x 76 + 524288 x 12 = 26214400 bytes, far
    // from overflowing.
    const uint64_t total = header + vertex_data + triangle_data + name_bytes;
    auto* block = static_cast<unsigned char*>(checked_malloc(total));
    if (!block)
        return nullptr;
    // The reader fills every array but the bone slots, which start empty.
    memset(block, 0, header);
    auto* part = reinterpret_cast<mesh_part*>(block);
    unsigned char* p = block + header;
    part->positions = reinterpret_cast<float*>(p);
    p += v * 12;
    part->normals = reinterpret_cast<float*>(p);
    p += v * 12;
    part->tangents = reinterpret_cast<float*>(p);
    p += v * 12;
    part->texcoords = reinterpret_cast<float*>(p);
    p += v * 8;
    if (bone_count > 0) {
        part->bone_weights = reinterpret_cast<float*>(p);
        p += v * 16;
        part->bone_indices = reinterpret_cast<int32_t*>(p);
        p += v * 16;
        // Weights and indices are neighbours of 16 bytes per vertex, so one call clears both.
        // read_vertex takes a weight of 0 as a free slot and depends on this.
        memset(part->bone_weights, 0, v * 32);
    }
    part->triangles = reinterpret_cast<uint32_t*>(p);
    p += t * 12;
    // The part keeps its own copy because the caller's string may be short-lived, as the local
    // lod_name in add_lod_levels is.
    memcpy(p, name, name_bytes);
    part->name = reinterpret_cast<const char*>(p);
    part->vertex_count = vertex_count;
    part->triangle_count = triangle_count;
    part->bone_count = bone_count;
    // White with an exponent of 32 is what a file without the "WQ" header keeps, since it states
    // neither colour nor shininess.
    part->colour[0] = part->colour[1] = part->colour[2] = 1;
    part->reflectivity = 1;
    part->shininess = 32;
    return part;
}

namespace {

// One vertex line: position, normal, texture coordinate, then one weight per
// bone folded into the four strongest slots.
int read_vertex(vfs_file* stream, mesh_part* part, int32_t i, const char* name, int* warned)
{
    float f[8];
    if (vfs_scanf(stream, "%f %f %f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]) != 8)
        return 0;
    memcpy(part->positions + 3 * i, f, 12);
    memcpy(part->normals + 3 * i, f + 3, 12);
    part->texcoords[2 * i] = f[6];
    part->texcoords[2 * i + 1] = 1 - f[7];
    if (part->bone_count == 0)
        return 1;
    float* weights = part->bone_weights + 4 * i;
    int32_t* bones = part->bone_indices + 4 * i;
    for (int32_t bone = 0; bone < part->bone_count; bone++) {
        float w;
        if (vfs_scanf(stream, "%f", &w) != 1)
            return 0;
        // The weight has been read from the stream by now, so skipping it keeps the reader in
        // step. Written this way the test also drops a NaN, which would spoil the sum.
        if (!(w > 0))
            continue;
        // The slot with the smallest weight takes the new one. Free slots hold 0 and ties go to
        // the lowest slot, so the first four influences fill slots 0 to 3 in order.
        int smallest = 0;
        for (int k = 1; k < 4; k++)
            if (weights[k] < weights[smallest])
                smallest = k;
        // If even the smallest weight is not 0, all four slots are taken. The flag lives in
        // read_part_body, which limits the warning to one per part.
        if (weights[smallest] != 0 && !*warned) {
            char line[1024];
            snprintf(line, sizeof line, "Warning: vertex with more than 4 bone influences in '%.900s'", name);
            console_print(line);
            *warned = 1;
        }
        weights[smallest] = w;
        bones[smallest] = bone;
    }
    // Scales the weights to add up to 1: 0.3 and 0.1 become 0.75 and 0.25. A vertex without
    // influences gets four quarters, all on bone 0 because the indices were zeroed, and so follows
    // that bone fully.
    float sum = weights[0] + weights[1] + weights[2] + weights[3];
    for (int k = 0; k < 4; k++)
        weights[k] = sum == 0 ? 0.25f : weights[k] / sum;
    return 1;
}

// Reads all vertices, then all triangles, as the file orders them. On failure the part is left
// half filled and the caller frees it.
int read_part_body(vfs_file* stream, mesh_part* part, const char* name)
{
    int warned = 0;
    for (int32_t i = 0; i < part->vertex_count; i++)
        if (!read_vertex(stream, part, i, name, &warned))
            return 0;
    for (int32_t i = 0; i < part->triangle_count; i++) {
        int32_t a, b, c;
        if (vfs_scanf(stream, "%d %d %d", &a, &b, &c) != 3)
            return 0;
        // Negative indices become huge and are dropped as out of range.
        part->triangles[3 * i] = static_cast<uint32_t>(a);
        part->triangles[3 * i + 1] = static_cast<uint32_t>(b);
        part->triangles[3 * i + 2] = static_cast<uint32_t>(c);
    }
    return 1;
}

// Bad triangles go before the tangents are summed, so no index outside the
// vertex arrays is ever followed; zero-area ones go after, as their tangent
// contribution is part of the mesh's look.
void prepare_part(mesh_part* part)
{
    remove_out_of_range_triangles(part);
    compute_tangents(part);
    remove_degenerate_triangles(part);
}

} // namespace

// Returns NULL both at the end of the file and for a part that cannot be read; the caller cannot
// tell the two apart. The returned part may have fewer triangles than the file stated.
mesh_part* read_model_part(vfs_file* stream, const char* name, int32_t bone_count)
{
    float shininess, reflectivity, r, g, b;
    int32_t vertex_count, triangle_count;
    if (vfs_scanf(stream, "%f %f %f %f %f %d %d", &shininess, &reflectivity, &r, &g, &b, &vertex_count,
                  &triangle_count) != 7)
        return nullptr;
    mesh_part* part = allocate_mesh_part(vertex_count, triangle_count, bone_count, name);
    if (!part)
        return nullptr;
    part->shininess = shininess;
    part->reflectivity = shininess < 0 ? reflectivity : 1;
    part->colour[0] = r;
    part->colour[1] = g;
    part->colour[2] = b;
    // An exact comparison works here because -1 has an exact float value.
    part->reflective = shininess == shininess_reflective;
    if (!read_part_body(stream, part, name)) {
        // A plain free is enough: the part has no GL objects yet and is not linked to another.
        checked_free(part);
        return nullptr;
    }
    prepare_part(part);
    return part;
}

// Tells two layouts apart by the first character. "WQ" opens the one with a version, bones from
// version 2 on, and a chain of parts; anything else must be a single part that starts directly
// with its two counts.
model* read_model_stream(vfs_file* stream, const char* name)
{
    degenerate_triangle_count = 0;
    int first = vfs_getc(stream);
    model* m = nullptr;
    if (first == 'W') {
        if (vfs_getc(stream) != 'Q')
            return nullptr;
        int32_t version;
        if (vfs_scanf(stream, "%d", &version) != 1)
            return nullptr;
        int32_t bone_count = 0;
        if (version == 2) {
            char skeleton[1024];
            // The word after the bone count is read just to move past it. The width of 1023 leaves
            // room for the terminator.
            if (vfs_scanf(stream, "%d %1023s", &bone_count, skeleton) != 2)
                return nullptr;
            if (bone_count < 0 || bone_count > model_bone_limit)
                return nullptr;
        } else if (version != 1) {
            return nullptr;
        }
        m = read_model_part(stream, name, bone_count);
        if (!m)
            return nullptr;
        mesh_part* last = m;
        // The file states no number of parts, so the loop runs until one cannot be read, normally
        // at the end of the file. The first part is mandatory, the others are not.
        while (mesh_part* next = read_model_part(stream, name, bone_count)) {
            last->next_part = next;
            last = next;
            m->reflective |= next->reflective;
        }
    } else {
        if (first < 0)
            return nullptr;
        // The character belongs to the vertex count: without it "12 5" would be read as 2 and 5.
        vfs_push_back(stream, first);
        int32_t vertex_count, triangle_count;
        if (vfs_scanf(stream, "%d %d", &vertex_count, &triangle_count) != 2)
            return nullptr;
        m = allocate_mesh_part(vertex_count, triangle_count, 0, name);
        if (!m)
            return nullptr;
        if (!read_part_body(stream, m, name)) {
            checked_free(m);
            return nullptr;
        }
        prepare_part(m);
    }
    return m;
}

// Reads and cleans the parts in memory before any GL call, so a damaged file leaves no buffers
// behind and the index buffers hold the final triangles.
model* load_model_file(const char* name)
{
    vfs_file* stream = open_model_stream(name);
    if (!stream)
        return nullptr;
    model* m = read_model_stream(stream, name);
    if (!m) {
        // Whoever asked for it goes on without it.
        char shown[1100];
        // Needs the stream, so the close has to wait until after the report.
        shown_file_name(shown, sizeof shown, name, stream);
        report_file_problem_once(name, "%s: damaged model, not used", shown);
    }
    close_model_stream(stream);
    if (!m)
        return nullptr;
    upload_model_buffers(m);
    if (degenerate_triangle_count > 0) {
        char line[256];
        snprintf(line, sizeof line, "%d degenerate triangles deleted in %.100s", degenerate_triangle_count, name);
        console_print(line);
    }
    return m;
}

// Packs the kept triangles to the front in their old order. kept never passes i, so no unread
// triangle is overwritten: if the second of three is dropped, the third moves into its place.
void remove_out_of_range_triangles(mesh_part* part)
{
    const uint32_t v = static_cast<uint32_t>(part->vertex_count);
    int32_t kept = 0;
    for (int32_t i = 0; i < part->triangle_count; i++) {
        const uint32_t* t = part->triangles + 3 * i;
        // Indices run from 0 to v - 1: with 4 vertices, 3 is kept and 4 dropped.
        if (t[0] >= v || t[1] >= v || t[2] >= v) {
            degenerate_triangle_count++;
            continue;
        }
        memmove(part->triangles + 3 * kept, t, 12);
        kept++;
    }
    // The block does not shrink; the freed slots stay unused before the name.
    part->triangle_count = kept;
}

namespace {

// Serves both as the limit below which a texture mapping counts as flat and as the length of the
// substitute tangent, which then weighs little beside those of properly mapped neighbours.
const float tiny_determinant = 1.0f / (1 << 20); // 2^-20

} // namespace

// Adds each triangle's tangent to its three corners, then scales every vertex's sum to length 1,
// so vertices shared by triangles get a blend. Positions, texture coordinates and triangles must
// be filled in before.
void compute_tangents(mesh_part* part)
{
    const int32_t v = part->vertex_count;
    // The allocation leaves this array unset, and the loop below adds to it.
    memset(part->tangents, 0, static_cast<size_t>(v) * 12);
    for (int32_t i = 0; i < part->triangle_count; i++) {
        const uint32_t* t = part->triangles + 3 * i;
        if (t[0] >= static_cast<uint32_t>(v) || t[1] >= static_cast<uint32_t>(v) || t[2] >= static_cast<uint32_t>(v))
            continue;
        const float* p0 = part->positions + 3 * t[0];
        const float* p1 = part->positions + 3 * t[1];
        const float* p2 = part->positions + 3 * t[2];
        const float* uv0 = part->texcoords + 2 * t[0];
        const float* uv1 = part->texcoords + 2 * t[1];
        const float* uv2 = part->texcoords + 2 * t[2];
        float e1[3], e2[3];
        vec_sub(p1, p0, e1);
        vec_sub(p2, p0, e2);
        float du1 = uv1[0] - uv0[0], dv1 = uv1[1] - uv0[1];
        float du2 = uv2[0] - uv0[0], dv2 = uv2[1] - uv0[1];
        // Twice the signed area of the triangle in texture space. It is 0 when the corners'
        // coordinates lie on a line, and dividing by it would then fail.
        float det = du1 * dv2 - dv1 * du2;
        float tangent[3];
        if (std::fabs(det) < tiny_determinant) {
            // No usable texture mapping: any direction along the face will do.
            float l1 = vec_dot(e1, e1), l2 = vec_dot(e2, e2);
            // The longer edge gives the steadier direction. If both have length 0 there is none,
            // and the x axis stands in.
            const float* longer = l1 > l2 ? e1 : e2;
            float length = std::sqrt(l1 > l2 ? l1 : l2);
            if (length == 0) {
                tangent[0] = tiny_determinant;
                tangent[1] = tangent[2] = 0;
            } else {
                for (int k = 0; k < 3; k++)
                    tangent[k] = tiny_determinant * (longer[k] / length);
            }
        } else {
            float bitangent[3];
            for (int k = 0; k < 3; k++) {
                // Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for the directions in which u
                // and v grow. Edges (2,0,0) and (0,3,0) with steps (1,0) and (0,1) give det 1, T =
                // (2,0,0) and B = (0,3,0).
                tangent[k] = (e1[k] * dv2 - e2[k] * dv1) / det;
                bitangent[k] = (e2[k] * du1 - e1[k] * du2) / det;
            }
            // The bitangent serves only this test. If the first edge of that example steps (-1,0)
            // instead, T is (-2,0,0), T x B points against the face normal, and T is turned back
            // to (2,0,0).
            float face_normal[3], tb[3];
            vec_cross(e1, e2, face_normal);
            vec_cross(tangent, bitangent, tb);
            // Mirrored texture mapping flips the tangent.
            if (vec_dot(face_normal, tb) <= 0)
                for (int k = 0; k < 3; k++)
                    tangent[k] = -tangent[k];
        }
        for (int corner = 0; corner < 3; corner++)
            for (int k = 0; k < 3; k++)
                part->tangents[3 * t[corner] + k] += tangent[k];
    }
    for (int32_t i = 0; i < v; i++) {
        float* t = part->tangents + 3 * i;
        // In double the square of a tiny float does not vanish, so a length of 0 means that all
        // three components are 0.
        double length = std::sqrt(static_cast<double>(t[0]) * t[0] + static_cast<double>(t[1]) * t[1] +
                                  static_cast<double>(t[2]) * t[2]);
        // Happens when no triangle uses the vertex or the contributions cancel; the x axis keeps
        // the tangent at length 1.
        if (length == 0) {
            t[0] = 1;
            t[1] = t[2] = 0;
        } else {
            for (int k = 0; k < 3; k++)
                t[k] = static_cast<float>(t[k] / length);
        }
    }
}

// The length of the cross product is twice the area, so the limit of 2^-80 on its square drops
// areas below 2^-41. A triangle that repeats an index has a zero edge or parallel edges, gives 0
// and goes too.
void remove_degenerate_triangles(mesh_part* part)
{
    const uint32_t v = static_cast<uint32_t>(part->vertex_count);
    const float smallest_area_squared = std::ldexp(1.0f, -80);
    int32_t kept = 0;
    for (int32_t i = 0; i < part->triangle_count; i++) {
        const uint32_t* t = part->triangles + 3 * i;
        // Settled before any position is read, so the function can also be called on a part that
        // has not been through the range check.
        bool keep = t[0] < v && t[1] < v && t[2] < v;
        if (keep) {
            float e1[3], e2[3], n[3];
            vec_sub(part->positions + 3 * t[1], part->positions + 3 * t[0], e1);
            vec_sub(part->positions + 3 * t[2], part->positions + 3 * t[0], e2);
            vec_cross(e1, e2, n);
            // A NaN from a bad position fails this comparison, and the triangle is dropped.
            keep = vec_dot(n, n) >= smallest_area_squared;
        }
        if (!keep) {
            degenerate_triangle_count++;
            continue;
        }
        memmove(part->triangles + 3 * kept, t, 12);
        kept++;
    }
    part->triangle_count = kept;
}

// The arrays lie one after another, not interleaved, so each attribute has its own stride and
// starting offset. For 100 vertices the normals start at 1200, the tangents at 2400, the texture
// coordinates at 3600, the weights at 4400 and the bone indices at 6000, ending at 7600.
void upload_part_buffers(mesh_part* part)
{
    const GLsizeiptr v = part->vertex_count;
    const bool bones = part->bone_count > 0;
    qzglGenVertexArrays(1, &part->vertex_array);
    qzglGenBuffers(1, &part->vertex_buffer);
    qzglGenBuffers(1, &part->index_buffer);
    // Bound before the attributes and the index buffer are set, because the vertex array records
    // both and draw_part binds nothing else.
    qzglBindVertexArray(part->vertex_array);
    qzglBindBuffer(GL_ARRAY_BUFFER, part->vertex_buffer);
    qzglBufferData(GL_ARRAY_BUFFER, v * (bones ? 76 : 44), part->positions, GL_STATIC_DRAW);
    auto offset_of = [&](const void* array) {
        return reinterpret_cast<const void*>(static_cast<const unsigned char*>(array) -
                                             reinterpret_cast<const unsigned char*>(part->positions));
    };
    qzglEnableVertexAttribArray(0);
    qzglVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, offset_of(part->positions));
    qzglEnableVertexAttribArray(2);
    qzglVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 12, offset_of(part->normals));
    qzglEnableVertexAttribArray(9);
    qzglVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, 12, offset_of(part->tangents));
    qzglEnableVertexAttribArray(8);
    qzglVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 8, offset_of(part->texcoords));
    if (bones) {
        qzglEnableVertexAttribArray(10);
        qzglVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, 16, offset_of(part->bone_weights));
        // Integers as plain attribute data: the shader sees them as floats.
        qzglEnableVertexAttribArray(11);
        qzglVertexAttribPointer(11, 4, GL_INT, GL_FALSE, 16, offset_of(part->bone_indices));
    }
    qzglBindBuffer(GL_ELEMENT_ARRAY_BUFFER, part->index_buffer);
    qzglBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(part->triangle_count) * 12, part->triangles,
                   GL_STATIC_DRAW);
    // Goes first: the index buffer's binding is part of the vertex array and must still be in
    // place when it is unbound. The array buffer's binding is not, so it is cleared separately.
    qzglBindVertexArray(0);
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Covers the parts of one level; each coarser level was uploaded by its own load_model_file.
void upload_model_buffers(model* m)
{
    for (mesh_part* part = m; part; part = part->next_part)
        upload_part_buffers(part);
}

// Walks the levels and, within each, the parts. Both next pointers are fetched before the block
// that holds them is freed. NULL does nothing.
void free_model(model* m)
{
    while (m) {
        model* next_level = m->next_lod;
        mesh_part* part = m;
        while (part) {
            mesh_part* next = part->next_part;
            // Zero from the cleared header when the part was never uploaded, so a model that was
            // only read is freed without a GL call.
            if (part->vertex_array) {
                qzglDeleteVertexArrays(1, &part->vertex_array);
                GLuint buffers[2] = { part->vertex_buffer, part->index_buffer };
                qzglDeleteBuffers(2, buffers);
            }
            checked_free(part);
            part = next;
        }
        m = next_level;
    }
}
