// Node deviations of a whole level at once, neighbouring quads side by side in vector lanes.
#include "terrain/lod_level_deviations.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A row of quads of side n: lane K is the pair of quads whose first column
// is K * period (period = 2n). Line (rr, e), e in 0 .. period, holds the
// heights of row z0 + rr at the columns K * period + e of every pair, so a
// height of the same corner of every pair is one load away; line `period`
// is line 0 one pair on.
struct quad_rows {
    int32_t n, period, lanes, lane_stride;
    std::vector<float> data;

    quad_rows(int32_t side, int32_t pairs)
        : n(side), period(2 * side), lanes(pairs), lane_stride((pairs + 3) / 4 * 4 + 4),
          data((size_t)(side + 1) * (2 * side + 1) * lane_stride, 0.0f)
    {
    }
    const float* line(int32_t rr, int32_t e) const
    {
        return data.data() + ((size_t)rr * (period + 1) + e) * lane_stride;
    }
    float* line_out(int32_t rr, int32_t e) { return data.data() + ((size_t)rr * (period + 1) + e) * lane_stride; }
    void gather(const terrain* t, int32_t z0)
    {
        for (int32_t rr = 0; rr <= n; rr++) {
            const float* row = t->heights + (int64_t)(z0 + rr) * t->n;
            int32_t k = 0;
#ifdef __SSE2__
            // Four pairs at a time: the pairs' heights are rows of a small
            // matrix whose columns are the lines.
            if (period == 2) {
                for (; k + 4 <= lanes; k += 4) {
                    const __m128 a = _mm_loadu_ps(row + 2 * k), b = _mm_loadu_ps(row + 2 * k + 4);
                    _mm_storeu_ps(line_out(rr, 0) + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                    _mm_storeu_ps(line_out(rr, 1) + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
                }
            } else {
                for (; k + 4 <= lanes; k += 4)
                    for (int32_t e = 0; e < period; e += 4) {
                        const float* at = row + (size_t)k * period + e;
                        __m128 a0 = _mm_loadu_ps(at), a1 = _mm_loadu_ps(at + period);
                        __m128 a2 = _mm_loadu_ps(at + 2 * period), a3 = _mm_loadu_ps(at + 3 * period);
                        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
                        _mm_storeu_ps(line_out(rr, e) + k, a0);
                        _mm_storeu_ps(line_out(rr, e + 1) + k, a1);
                        _mm_storeu_ps(line_out(rr, e + 2) + k, a2);
                        _mm_storeu_ps(line_out(rr, e + 3) + k, a3);
                    }
            }
#endif
            for (; k < lanes; k++)
                for (int32_t e = 0; e < period; e++) line_out(rr, e)[k] = row[(size_t)k * period + e];
            // Line `period` is line 0 one pair on, the last pair's from the
            // field's last column.
            float* last = line_out(rr, period);
            const float* first = line_out(rr, 0);
            memcpy(last, first + 1, sizeof(float) * (size_t)(lanes - 1));
            last[lanes - 1] = row[(size_t)lanes * period];
        }
    }
};

// One triangle of every pair: its right angle at line row rr and column e
// of the pair, its legs stepping sx along the row and sz down the rows.
struct corner {
    int32_t rr, e, sx, sz;
};

// The two triangles of each quad, chosen by the parity of its quad
// coordinates as triangle_deviation's caller chooses them: even parity has
// its diagonal from (x0, z0) to (x1, z1), odd from (x1, z0) to (x0, z1).
void quad_triangles(int32_t n, int32_t e0, int32_t parity, corner* out)
{
    if (!(parity & 1)) {
        out[0] = {n, e0, 1, -1};     // right angle at (x0, z1), legs to (x1, z1) and (x0, z0)
        out[1] = {0, e0 + n, -1, 1}; // at (x1, z0), legs to (x0, z0) and (x1, z1)
    } else {
        out[0] = {0, e0, 1, 1};       // at (x0, z0), legs to (x1, z0) and (x0, z1)
        out[1] = {n, e0 + n, -1, -1}; // at (x1, z1), legs to (x0, z1) and (x1, z0)
    }
}

// The largest |height - plane| of triangle `a` in lanes k .. k + 3 and
// `maximum`: the plane at row r and column c is
// (h0 + dz r inverse) + dx c inverse, each product taken left to right, as
// triangle_deviation takes it. A term that is not a number is passed over.
#ifdef __SSE2__
// V groups of four lanes from lane k at once, so that the running maxima
// do not wait on each other; N is the quad side when it is known here, else
// 0. The right angle's own term is left out: its plane value is h0 plus
// zeros, so the term is 0 or not a number and never raises the maximum.
template <int V, int N>
void triangle_lanes(const quad_rows& q, const corner& a, int32_t k, float inverse_value, float* column_terms,
                    __m128* maximum)
{
    const int32_t n = N > 0 ? N : q.n;
    const __m128 sign = _mm_set1_ps(-0.0f), inverse = _mm_set1_ps(inverse_value);
    const float* corner0 = q.line(a.rr, a.e) + k;
    const float* corner_x = q.line(a.rr, a.e + a.sx * n) + k;
    const float* corner_z = q.line(a.rr + a.sz * n, a.e) + k;
    __m128 h0[V], dz[V], acc[V];
#pragma GCC unroll 4
    for (int g = 0; g < V; g++) {
        acc[g] = maximum[g];
        h0[g] = _mm_loadu_ps(corner0 + 4 * g);
        dz[g] = _mm_sub_ps(_mm_loadu_ps(corner_z + 4 * g), h0[g]);
        // dx c inverse does not depend on the row.
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(corner_x + 4 * g), h0[g]);
        for (int32_t c = 0; c <= n; c++)
            _mm_storeu_ps(column_terms + 4 * (c * V + g), _mm_mul_ps(_mm_mul_ps(dx, _mm_set1_ps((float)c)), inverse));
    }
    const ptrdiff_t step = (ptrdiff_t)a.sx * q.lane_stride;
    for (int32_t r = 0; r <= n; r++) {
        __m128 plane[V];
#pragma GCC unroll 4
        for (int g = 0; g < V; g++)
            plane[g] = _mm_add_ps(h0[g], _mm_mul_ps(_mm_mul_ps(dz[g], _mm_set1_ps((float)r)), inverse));
        const int32_t first = r == 0 ? 1 : 0;
        const float* p = q.line(a.rr + a.sz * r, a.e) + k + first * step;
        const float* terms = column_terms + 4 * V * first;
        for (int32_t c = first; c <= n - r; c++, p += step, terms += 4 * V)
#pragma GCC unroll 4
            for (int g = 0; g < V; g++) {
                const __m128 on = _mm_add_ps(plane[g], _mm_loadu_ps(terms + 4 * g));
                const __m128 d = _mm_andnot_ps(sign, _mm_sub_ps(_mm_loadu_ps(p + 4 * g), on));
                acc[g] = _mm_max_ps(d, acc[g]); // the old maximum where d is not a number
            }
    }
#pragma GCC unroll 4
    for (int g = 0; g < V; g++) maximum[g] = acc[g];
}

template <int V, int N>
int32_t pair_groups(const quad_rows& q, const corner* triangles, int32_t k, float inverse, float* column_terms,
                    float* lane_maximum)
{
    for (; k + 4 * V <= q.lanes; k += 4 * V) {
        __m128 m[V];
        for (int g = 0; g < V; g++) m[g] = _mm_setzero_ps();
        for (int t = 0; t < 4; t++) triangle_lanes<V, N>(q, triangles[t], k, inverse, column_terms, m);
        for (int g = 0; g < V; g++) _mm_storeu_ps(lane_maximum + k + 4 * g, m[g]);
    }
    return k;
}
#endif

float triangle_lane(const quad_rows& q, const corner& a, int32_t k, float inverse, float maximum)
{
    const int32_t n = q.n;
    const float h0 = q.line(a.rr, a.e)[k];
    const float dx = q.line(a.rr, a.e + a.sx * n)[k] - h0;
    const float dz = q.line(a.rr + a.sz * n, a.e)[k] - h0;
    const ptrdiff_t step = (ptrdiff_t)a.sx * q.lane_stride;
    for (int32_t r = 0; r <= n; r++) {
        const float plane = h0 + dz * (float)r * inverse;
        const float* p = q.line(a.rr + a.sz * r, a.e) + k;
        for (int32_t c = 0; c <= n - r; c++, p += step) {
            const float d = std::fabs(*p - (plane + dx * (float)c * inverse));
            if (d > maximum) maximum = d;
        }
    }
    return maximum;
}

// The largest deviation of each pair of quad row gz (the row's heights
// already gathered), into lane_maximum[0 .. lanes - 1].
void pair_maxima(const quad_rows& q, int32_t gz, float* lane_maximum, float* column_terms)
{
    corner triangles[4];
    quad_triangles(q.n, 0, gz, triangles);         // the pair's first quad, quad column 2K
    quad_triangles(q.n, q.n, gz + 1, triangles + 2); // its second, 2K + 1
    const float inverse = (float)(1.0 / (double)q.n);
    (void)column_terms;
    int32_t k = 0;
#ifdef __SSE2__
    switch (q.n) {
    case 1: k = pair_groups<4, 1>(q, triangles, k, inverse, column_terms, lane_maximum); break;
    case 2: k = pair_groups<4, 2>(q, triangles, k, inverse, column_terms, lane_maximum); break;
    case 4: k = pair_groups<4, 4>(q, triangles, k, inverse, column_terms, lane_maximum); break;
    default: k = pair_groups<4, 0>(q, triangles, k, inverse, column_terms, lane_maximum); break;
    }
    k = pair_groups<1, 0>(q, triangles, k, inverse, column_terms, lane_maximum);
#endif
    for (; k < q.lanes; k++) {
        float m = 0.0f;
        for (const corner& a : triangles) m = triangle_lane(q, a, k, inverse, m);
        lane_maximum[k] = m;
    }
}

} // namespace

void lod_level_deviations(const terrain* t, int32_t l, int32_t v, float* deviation, unsigned helpers)
{
    const int32_t L = t->level, count = 1 << l;
    const int32_t n = 1 << (L - l - v);      // quad side in cells
    const int32_t quads = 2 << v;           // quads along a node's side
    const int32_t pairs = count << v;       // quad pairs along a row of the field
    const int32_t quad_rows_count = count * quads;
    const int32_t pairs_per_node = 1 << v;

    // The largest deviation of every node column in every quad row.
    std::vector<float> row_maximum((size_t)quad_rows_count * count);
    std::atomic<int32_t> next{0};
    auto work = [&]() {
        quad_rows q(n, pairs);
        std::vector<float> lane_maximum((size_t)pairs), column_terms(16 * ((size_t)n + 1));
        for (int32_t gz; (gz = next.fetch_add(1, std::memory_order_relaxed)) < quad_rows_count;) {
            q.gather(t, gz * n);
            pair_maxima(q, gz, lane_maximum.data(), column_terms.data());
            float* out = row_maximum.data() + (size_t)gz * count;
            for (int32_t j = 0; j < count; j++) {
                float m = 0.0f;
                for (int32_t k = j * pairs_per_node; k < (j + 1) * pairs_per_node; k++)
                    if (lane_maximum[(size_t)k] > m) m = lane_maximum[(size_t)k];
                out[j] = m;
            }
        }
    };
    std::vector<std::thread> pool;
    if (quad_rows_count > 1) {
        try {
            for (unsigned h = 0; h < helpers; h++) pool.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads: the rows left are taken by the ones there are.
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();

    for (int32_t i = 0; i < count; i++)
        for (int32_t j = 0; j < count; j++) {
            float m = 0.0f;
            for (int32_t r = i * quads; r < (i + 1) * quads; r++) {
                const float d = row_maximum[(size_t)r * count + j];
                if (d > m) m = d;
            }
            deviation[(size_t)i * count + j] = m;
        }
}
