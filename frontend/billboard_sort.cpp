/*
 * Draws the billboards of one view as blended quads, far ones first, since they write no depth
 * that could sort them out later. draw_billboards takes the camera's back axis from the
 * orientation; sort_billboards turns the distance along it into integer keys and radix-sorts
 * billboard indexes by them. group_billboard_textures then reorders the indexes to save texture
 * changes, and draw_sorted emits the quads. The stages share one index array ended by -1, and the
 * radix passes read the depth_key stored in the billboards, so the keys must be written first.
 */
#include "frontend/billboard_sort.h"

#include <cmath>
#include <cstring>

#include "race/billboards.h"
#include "race/dirt_particles.h"
#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

int32_t billboards_drawn;

namespace {

const double key_offset = 16777216.0;

inline uint32_t key_byte(int32_t index, int32_t shift)
{
    return ((uint32_t)billboard_at(index)->depth_key >> shift) & 255u;
}

float cross(float ax, float az, float bx, float bz)
{
    return ax * bz - az * bx;
}

// Billboards k and j, seen from the camera, do not cover one another:
// one lies wholly to one side of the other.
bool apart_on_screen(const billboard* k, const billboard* j, const float right[2], const float camera[3])
{
    const float kx = k->x - camera[0], kz = k->z - camera[2];
    const float jx = j->x - camera[0], jz = j->z - camera[2];
    const float hk = 0.5f * k->size * k->aspect, hj = 0.5f * j->size * j->aspect;
    const float k_right_x = kx + right[0] * hk, k_right_z = kz + right[1] * hk;
    const float k_left_x = kx - right[0] * hk, k_left_z = kz - right[1] * hk;
    const float j_right_x = jx + right[0] * hj, j_right_z = jz + right[1] * hj;
    const float j_left_x = jx - right[0] * hj, j_left_z = jz - right[1] * hj;
    // The sign of the cross product tells which of two edges, seen from the camera, lies further
    // left. Looking along -z, k's right edge at (1, -10) and j's left edge at (2, -10) give 1 *
    // -10 - -10 * 2 = 10, so k is wholly to the left of j. Touching edges give 0 and count as
    // apart.
    return cross(k_right_x, k_right_z, j_left_x, j_left_z) >= 0 ||
           cross(j_right_x, j_right_z, k_left_x, k_left_z) >= 0;
}

void draw_sorted(const int32_t* order, const float right[2])
{
    // These states are not put back here, so later drawing has to set the culling, blending and
    // depth writes it wants.
    qzglDisable(GL_CULL_FACE);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    qzglDepthMask(GL_FALSE);
    float* colour = immediate_batch.current_color;
    float* st = immediate_batch.current_texcoord;
    st[2] = 0.0f;
    st[3] = 1.0f;
    texture_id bound = 0;
    bool open = false;
    int32_t walked = 0;
    for (; walked < billboard_list.count && order[walked] != -1; walked++) {
        const billboard* b = billboard_at(order[walked]);
        // OpenGL allows no texture change between begin and end, so a new texture closes the open
        // batch first. The open flag covers the first billboard, when nothing is bound yet.
        if (!open || b->texture != bound) {
            if (open)
                qzglEnd();
            qzglBindTexture(GL_TEXTURE_2D, b->texture);
            gl_info.texture_changes++;
            bound = b->texture;
            qzglBegin(GL_QUADS);
            open = true;
        }
        for (int k = 0; k < 4; k++) colour[k] = b->colour[k] / 255.0f;
        // The billboard's position is the middle of its bottom edge: the quad reaches h to either
        // side and size upwards.
        const float h = 0.5f * b->size * b->aspect;
        const float dx = right[0] * h, dz = right[1] * h;
        st[0] = 0, st[1] = 1;
        qzglVertex3f(b->x - dx, b->y, b->z - dz);
        st[0] = 1, st[1] = 1;
        qzglVertex3f(b->x + dx, b->y, b->z + dz);
        st[0] = 1, st[1] = 0;
        qzglVertex3f(b->x + dx, b->y + b->size, b->z + dz);
        st[0] = 0, st[1] = 0;
        qzglVertex3f(b->x - dx, b->y + b->size, b->z - dz);
    }
    if (open)
        qzglEnd();
    billboards_drawn = walked;
}

} // namespace

int32_t billboard_depth_key(double depth)
{
    const double key = std::floor(1024.0 * depth + key_offset);
    // Written as a negated test so that a NaN also becomes 0 instead of reaching the integer cast.
    // A depth of -10 gives -10240 + 16777216 = 16766976.
    if (!(key >= 0.0))
        return 0;
    if (key >= 2147483647.0)
        return INT32_MAX;
    return (int32_t)key;
}

void radix_pass_billboards(int32_t* destination, const int32_t* source, int32_t count, int32_t shift)
{
    int32_t start[256] = {};
    for (int32_t i = 0; i < count; i++) start[key_byte(source[i], shift)]++;
    int32_t total = 0;
    // Turns the counts into first positions: counts of 2, 0, 3 become 0, 2, 2.
    for (int32_t& s : start) {
        const int32_t n = s;
        s = total;
        total += n;
    }
    // Going forwards keeps indexes with equal bytes in their order; without that a later pass
    // would undo the earlier ones.
    for (int32_t i = 0; i < count; i++) destination[start[key_byte(source[i], shift)]++] = source[i];
}

int32_t sort_billboards(const float position[3], const float back[3], int32_t* order)
{
    const double camera_depth = (double)position[0] * back[0] + (double)position[1] * back[1] + (double)position[2] * back[2];
    const int32_t camera_key = billboard_depth_key(camera_depth);
    int32_t kept = 0;
    for (int32_t i = 0; i < billboard_list.count; i++) {
        billboard* b = billboard_at(i);
        if (!b->texture || !b->colour[3])
            continue;
        // A dirt particle counts as nearer by its width, so a cloud of them
        // sorts over the boards it flies past.
        const double lift = i < DIRT_PARTICLES ? (double)b->size * b->aspect : 0.0;
        const double depth = (double)b->x * back[0] + (double)b->y * back[1] + (double)b->z * back[2] + lift;
        b->depth_key = billboard_depth_key(depth);
        // The back axis points behind the camera, so a smaller key lies farther ahead and
        // ascending keys run far to near.
        if (b->depth_key < camera_key)
            order[kept++] = i;
    }
    // The scratch half starts right behind the kept indexes. Four passes, an even number, leave
    // the result in order, so the end mark may overwrite scratch.
    int32_t* other = order + kept;
    radix_pass_billboards(other, order, kept, 0);
    radix_pass_billboards(order, other, kept, 8);
    radix_pass_billboards(other, order, kept, 16);
    radix_pass_billboards(order, other, kept, 24);
    order[kept] = -1;
    return kept;
}

void group_billboard_textures(int32_t* order, int32_t lookahead, const float right[2], const float camera[3])
{
    if (lookahead <= 1)
        return;
    for (int32_t u = 0; order[u] != -1; u++) {
        const texture_id texture = billboard_at(order[u])->texture;
        for (int32_t w = 1; w < lookahead && order[u + w] != -1; w++) {
            const billboard* j = billboard_at(order[u + w]);
            if (j->texture != texture)
                continue;
            bool may_move = true;
            // The board at u needs no test, since j is still drawn after it. With textures A B A
            // and lookahead 3, the second A moves next to the first if it is apart from B.
            for (int32_t k = u + 1; k < u + w && may_move; k++)
                may_move = apart_on_screen(billboard_at(order[k]), j, right, camera);
            if (may_move && w > 1) {
                const int32_t moved = order[u + w];
                memmove(order + u + 2, order + u + 1, (size_t)(w - 1) * sizeof(int32_t));
                order[u + 1] = moved;
            }
            break;
        }
    }
}

void draw_billboards(const float position[3], const float orientation[9], int32_t lookahead)
{
    billboards_drawn = 0;
    if (billboard_list.count <= 0 || depth_sort_scratch.count < 2 * billboard_list.count)
        return;
    const float back[3] = {orientation[2], orientation[5], orientation[8]};
    int32_t* order = (int32_t*)depth_sort_scratch.items;
    sort_billboards(position, back, order);
    const float flat = back[0] * back[0] + back[2] * back[2];
    // Looking straight up or down leaves no horizontal direction to build the right vector from,
    // and the division below would be by 0.
    if (flat == 0.0f)
        return;
    const float length = std::sqrt(flat);
    const float right[2] = {back[2] / length, -back[0] / length};
    group_billboard_textures(order, lookahead, right, position);
    draw_sorted(order, right);
}
