// The level-of-detail error radii: the resumable pass and the loader's whole one.
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/alloc.h"
#include "terrain/heightfield.h"
#include "terrain/lod_level_deviations.h"
#include "terrain/lod_nodes.h"

extern int32_t use_patch_meshes;

void allocate_lod_errors(terrain* t)
{
    uint32_t bytes = (uint32_t)(lod_node_count(t->level) * (int64_t)sizeof(float));
    t->node_errors = (float*)xmalloc(bytes);
    t->node_errors_next = (float*)xmalloc(bytes);
    memset(t->node_errors, 0, bytes);
    memset(t->node_errors_next, 0, bytes);
}

// The largest |row[sx c] - (plane + dx c inverse)| for c = 0 .. last, and
// `maximum`, four at a time: each term is the same float arithmetic as one
// at a time, and the largest of them does not depend on the order it is
// taken in (a term that is not a number is passed over either way).
static float row_deviation(const float* row, int32_t sx, int32_t last, float plane, float dx, float inverse,
                           float maximum)
{
    int32_t c = 0;
#ifdef __SSE2__
    if (last >= 7) {
        const __m128 p = _mm_set1_ps(plane), slope = _mm_set1_ps(dx), scale = _mm_set1_ps(inverse);
        const __m128 sign = _mm_set1_ps(-0.0f);
        __m128 m = _mm_set1_ps(maximum);
        __m128i index = _mm_setr_epi32(0, 1, 2, 3);
        const __m128i four = _mm_set1_epi32(4);
        for (; c + 3 <= last; c += 4) {
            __m128 h;
            if (sx > 0) {
                h = _mm_loadu_ps(row + c);
            } else {
                h = _mm_loadu_ps(row - c - 3);
                h = _mm_shuffle_ps(h, h, _MM_SHUFFLE(0, 1, 2, 3));
            }
            const __m128 on_plane = _mm_add_ps(p, _mm_mul_ps(_mm_mul_ps(slope, _mm_cvtepi32_ps(index)), scale));
            const __m128 d = _mm_andnot_ps(sign, _mm_sub_ps(h, on_plane));
            m = _mm_max_ps(d, m); // m where d is not a number, as `d > maximum` is false
            index = _mm_add_epi32(index, four);
        }
        float lanes[4];
        _mm_storeu_ps(lanes, m);
        for (float lane : lanes)
            if (lane > maximum) maximum = lane;
    }
#endif
    for (; c <= last; c++) {
        float d = std::fabs(row[sx * c] - (plane + dx * (float)c * inverse));
        if (d > maximum) maximum = d;
    }
    return maximum;
}

int triangle_deviation(terrain* t, int32_t x, int32_t z, int32_t x2, int32_t z2)
{
    lod_work_state* w = &t->lod_work;
    const int32_t n = x2 > x ? x2 - x : x - x2;
    const int32_t sx = x2 > x ? 1 : -1;
    const int32_t sz = z2 > z ? 1 : -1;
    const int32_t stride = t->n;
    const float* h = t->heights;
    const float h0 = h[z * stride + x];
    const float dx = h[z * stride + x2] - h0;
    const float dz = h[z2 * stride + x] - h0;
    const float inverse = (float)(1.0 / (double)n);
    float maximum = w->running_maximum;

    w->budget -= 10;
    for (int32_t r = w->triangle_row; r <= n; r++) {
        const float row_plane = h0 + dz * (float)r * inverse;
        const float* row = h + (int64_t)(z + sz * r) * stride + x;
        maximum = row_deviation(row, sx, n - r, row_plane, dx, inverse, maximum);
        w->budget -= n - r - 1;
        if (r == n) break;
        if (w->budget < 0) {
            w->running_maximum = maximum;
            w->triangle_row = r + 1;
            return 0;
        }
    }
    w->running_maximum = maximum;
    w->triangle_row = 0;
    return 1;
}

namespace {

// The largest deviation of the triangle as triangle_deviation takes it, with
// the same float arithmetic term by term, in one go: no work count and no
// resume state. N is the leg in cells when it is known here, else 0 and the
// leg is `legs`.
template <int32_t N>
inline float triangle_max(const float* h, int32_t stride, int32_t legs, int32_t x, int32_t z, int32_t x2, int32_t z2,
                          float maximum)
{
    const int32_t n = N > 0 ? N : legs;
    const int32_t sx = x2 > x ? 1 : -1;
    const int32_t sz = z2 > z ? 1 : -1;
    const float h0 = h[z * stride + x];
    const float dx = h[z * stride + x2] - h0;
    const float dz = h[z2 * stride + x] - h0;
    const float inverse = (float)(1.0 / (double)n);
    for (int32_t r = 0; r <= n; r++) {
        const float row_plane = h0 + dz * (float)r * inverse;
        const float* row = h + (int64_t)(z + sz * r) * stride + x;
        maximum = row_deviation(row, sx, n - r, row_plane, dx, inverse, maximum);
    }
    return maximum;
}

// The largest deviation over the quads x quads squares of side `side` cells
// from square (gx0, gz0), each split by the parity of its square coordinates
// as square_deviation splits it. The largest value does not depend on the
// order the triangles are taken in.
template <int32_t N>
float squares_max(const terrain* t, int32_t gx0, int32_t gz0, int32_t quads, int32_t side, float maximum,
                  int32_t rows = -1)
{
    const float* h = t->heights;
    const int32_t stride = t->n;
    if (rows < 0) rows = quads;
    for (int32_t r = 0; r < rows; r++) {
        const int32_t gz = gz0 + r, z0 = gz * side, z1 = z0 + side;
        for (int32_t c = 0; c < quads; c++) {
            const int32_t gx = gx0 + c, x0 = gx * side, x1 = x0 + side;
            if (!((gx + gz) & 1)) {
                maximum = triangle_max<N>(h, stride, side, x0, z1, x1, z0, maximum);
                maximum = triangle_max<N>(h, stride, side, x1, z0, x0, z1, maximum);
            } else {
                maximum = triangle_max<N>(h, stride, side, x0, z0, x1, z1, maximum);
                maximum = triangle_max<N>(h, stride, side, x1, z1, x0, z0, maximum);
            }
        }
    }
    return maximum;
}

// The largest deviation over `rows` rows of `quads` squares from square
// (gx0, gz0).
float square_rows_max(const terrain* t, int32_t gx0, int32_t gz0, int32_t quads, int32_t side, int32_t rows,
                      float maximum)
{
    switch (side) {
    case 1: return squares_max<1>(t, gx0, gz0, quads, side, maximum, rows);
    case 2: return squares_max<2>(t, gx0, gz0, quads, side, maximum, rows);
    case 4: return squares_max<4>(t, gx0, gz0, quads, side, maximum, rows);
    default: return squares_max<0>(t, gx0, gz0, quads, side, maximum, rows);
    }
}

// A whole patch's squares at once, when the work budget covers them all so
// that triangle by triangle no pause would come: the same largest value and
// the same work taken from the budget. 0 (nothing done) otherwise.
int patch_in_one_go(terrain* t, int32_t gx0, int32_t gz0, int32_t quads, int32_t side)
{
    lod_work_state* w = &t->lod_work;
    if (w->patch_row != 0 || w->patch_column != 0 || w->first_triangle_done || w->triangle_row != 0) return 0;
    // Each triangle takes 10 units and n - r - 1 after each row r, so
    // 9 + n (n - 1) / 2 in all, and at most one unit more than that before
    // its last row gives one back.
    const int64_t triangles = 2 * (int64_t)quads * quads;
    const int64_t cost = triangles * (9 + (int64_t)side * (side - 1) / 2);
    if (w->budget <= cost) return 0;
    w->running_maximum = square_rows_max(t, gx0, gz0, quads, side, quads, w->running_maximum);
    w->budget -= cost;
    return 1;
}

// The two triangles of a square of side `side` cells at (x0, z0), split by
// the parity of its square coordinates as every cell of the field is.
int square_deviation(terrain* t, int32_t x0, int32_t z0, int32_t side, int32_t parity)
{
    lod_work_state* w = &t->lod_work;
    const int32_t x1 = x0 + side, z1 = z0 + side;
    if (!(parity & 1)) {
        if (!w->first_triangle_done) {
            if (!triangle_deviation(t, x0, z1, x1, z0)) return 0;
            w->first_triangle_done = 1;
        }
        if (!triangle_deviation(t, x1, z0, x0, z1)) return 0;
    } else {
        if (!w->first_triangle_done) {
            if (!triangle_deviation(t, x0, z0, x1, z1)) return 0;
            w->first_triangle_done = 1;
        }
        if (!triangle_deviation(t, x1, z1, x0, z0)) return 0;
    }
    w->first_triangle_done = 0;
    return 1;
}

// The node's deviation from what is drawn for it: its own two triangles on
// the fan path, the quads of its patch on the mesh path (none when the patch
// would be finer than the cells).
int node_deviation(terrain* t, int32_t l, int32_t i, int32_t j)
{
    const int32_t L = t->level;
    if (!use_patch_meshes) {
        int32_t s = lod_node_cells(t, l);
        return square_deviation(t, j * s, i * s, s, i ^ j);
    }
    const int32_t v = terrain_patch_level;
    if (l + v > L) return 1;
    lod_work_state* w = &t->lod_work;
    const int32_t quads = 2 << v;
    const int32_t side = 1 << (L - l - v);
    if (patch_in_one_go(t, j * quads, i * quads, quads, side)) return 1;
    for (int32_t r = w->patch_row; r < quads; r++) {
        for (int32_t c = w->patch_column; c < quads; c++) {
            int32_t gx = j * quads + c, gz = i * quads + r;
            if (!square_deviation(t, gx * side, gz * side, side, gx + gz)) {
                w->patch_row = r;
                w->patch_column = c;
                return 0;
            }
        }
        w->patch_column = 0;
    }
    w->patch_row = 0;
    return 1;
}

float radius_at(const float* radii, int32_t l, int32_t i, int32_t j)
{
    if (i < 0 || j < 0 || i >= (1 << l) || j >= (1 << l)) return 0.0f;
    return radii[lod_node_index(l, i, j)];
}

// What a level's radii share: the node's half diagonal and the reach of its
// children's neighbours, each as the radius takes it.
struct level_terms {
    int32_t l;
    float half_diagonal; // of the node, in single precision
    double reach;
};

level_terms level_terms_of(const terrain* t, int32_t l)
{
    const float half_diagonal = (float)((double)t->extent * 0.7071067811865476);
    return {l, half_diagonal * std::ldexp(1.0f, -l), (double)t->extent * 1.5826829301659018 * std::ldexp(1.0, -(l + 1))};
}

// The squared radius of a node: its own deviation seen through the detail
// tolerance plus its half diagonal, and at least what its children and their
// edge neighbours need, so a node is always refined before they are.
// `child_at` (row, column) gives a level l + 1 radius of this pass, 0
// outside the level.
template <class ChildAt>
inline float radius_of(const terrain* t, const level_terms& level, int32_t i, int32_t j, float deviation,
                       ChildAt child_at)
{
    float f = deviation / t->detail_tolerance + level.half_diagonal;
    float radius = f * f;
    if (level.l == t->level) return radius;

    const int32_t ci = 2 * i, cj = 2 * j;
    auto larger = [](float a, float b) { return b > a ? b : a; }; // a number over what is not one
    float child = larger(0.0f, child_at(ci, cj));
    child = larger(child, child_at(ci, cj + 1));
    child = larger(child, child_at(ci + 1, cj));
    child = larger(child, child_at(ci + 1, cj + 1));
    // The eight edge neighbours of the 2 x 2 block, not its corners.
    float neighbour = larger(0.0f, child_at(ci - 1, cj));
    neighbour = larger(neighbour, child_at(ci - 1, cj + 1));
    neighbour = larger(neighbour, child_at(ci, cj + 2));
    neighbour = larger(neighbour, child_at(ci + 1, cj + 2));
    neighbour = larger(neighbour, child_at(ci + 2, cj + 1));
    neighbour = larger(neighbour, child_at(ci + 2, cj));
    neighbour = larger(neighbour, child_at(ci + 1, cj - 1));
    neighbour = larger(neighbour, child_at(ci, cj - 1));
    float g = (float)(std::sqrt((double)neighbour) + level.reach);
    float nested = g * g;
    if (child > nested) nested = child;
    return radius > nested ? radius : nested;
}

float node_radius(const terrain* t, const level_terms& level, int32_t i, int32_t j, float deviation)
{
    const float* next = t->node_errors_next;
    const int32_t c = level.l + 1;
    return radius_of(t, level, i, j, deviation, [&](int32_t ci, int32_t cj) { return radius_at(next, c, ci, cj); });
}

// Every radius of level l at once from its nodes' deviations, row by row.
void level_radii(terrain* t, const level_terms& level, const float* deviation)
{
    const int32_t l = level.l, count = 1 << l, width = 2 << l;
    float* out = t->node_errors_next + lod_node_index(l, 0, 0);
    const float* next = l < t->level ? t->node_errors_next + lod_node_index(l + 1, 0, 0) : nullptr;
    auto child_at = [&](int32_t ci, int32_t cj) {
        return (uint32_t)ci < (uint32_t)width && (uint32_t)cj < (uint32_t)width ? next[(size_t)ci * width + cj] : 0.0f;
    };
    for (int32_t i = 0; i < count; i++)
        for (int32_t j = 0; j < count; j++)
            out[(size_t)i * count + j] = radius_of(t, level, i, j, deviation[(size_t)i * count + j], child_at);
}

} // namespace

namespace {

// The error pass of the loader and of the finishing step, whole: a level's
// node deviations at once (on helper threads too when the machine has
// cores for them), then its radii node by node, which are then the ones the
// pass node by node gives. The budget is charged the same work. 0 (nothing
// done) when the pass is not at its start or the mesh path is off.
int whole_pass(terrain* t, int64_t budget)
{
    lod_work_state* w = &t->lod_work;
    const int32_t L = t->level, v = terrain_patch_level;
    if (!use_patch_meshes || budget != lod_unlimited_budget || v > L) return 0;
    if (w->level != L || w->row != 0 || w->column != 0 || w->patch_row != 0 || w->patch_column != 0 ||
        w->first_triangle_done || w->triangle_row != 0 || w->running_maximum != 0.0f)
        return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned helpers = cores >= 4 ? 3 : cores >= 2 ? cores - 1 : 0;

    const int32_t quads = 2 << v;
    std::vector<float> deviation;
    w->budget = budget;
    for (int32_t l = L; l >= 0; l--) {
        const int32_t count = 1 << l;
        const int64_t nodes = (int64_t)count * count;
        deviation.assign((size_t)nodes, 0.0f);
        if (l + v <= L) {
            const int32_t side = 1 << (L - l - v);
            lod_level_deviations(t, l, v, deviation.data(), helpers);
            w->budget -= nodes * 2 * quads * quads * (9 + (int64_t)side * (side - 1) / 2);
        }
        level_radii(t, level_terms_of(t, l), deviation.data());
    }
    return 1;
}

} // namespace

void compute_lod_errors(terrain* t, int64_t budget)
{
    lod_work_state* w = &t->lod_work;
    if (!t->node_errors || !t->node_errors_next) return;
    if (!w->in_progress) {
        if (w->completed == t->height_change_count) return;
        w->in_progress = 1;
        w->pass_count = t->height_change_count;
    }
    int32_t l = w->level, i = w->row, j = w->column;
    if (whole_pass(t, budget)) {
        l = -1; // every level done
    } else {
        w->budget = budget;
    }
    for (; l >= 0; l--) {
        const int32_t count = 1 << l;
        const level_terms terms = level_terms_of(t, l);
        for (; i < count; i++) {
            for (; j < count; j++) {
                if (!node_deviation(t, l, i, j)) {
                    w->level = l;
                    w->row = i;
                    w->column = j;
                    return;
                }
                t->node_errors_next[lod_node_index(l, i, j)] = node_radius(t, terms, i, j, w->running_maximum);
                w->running_maximum = 0.0f;
            }
            j = 0;
        }
        i = 0;
    }
    float* swap = t->node_errors;
    t->node_errors = t->node_errors_next;
    t->node_errors_next = swap;
    w->completed = w->pass_count;
    w->in_progress = 0;
    w->level = t->level;
    w->row = 0;
    w->column = 0;
}
