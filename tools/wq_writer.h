// Writing ".wq" model text, and the simple solids the stock models are made
// of. Header-only so that each generator stays a program of its own.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

struct wq_vertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::vector<float> weights; // one per bone when the model has bones
};

struct wq_part {
    float shininess = 32;   // -1 reflective, -2 lit by its own colour
    float reflectivity = 1;
    float colour[3] = { 1, 1, 1 };
    int swatch = -1;        // >= 0: every vertex takes that swatch's texture coordinates
    std::vector<wq_vertex> vertices;
    std::vector<int> triangles; // 3 indices each
};

// "WQ1" for models without bones, "WQ2 <bones> <skeleton>" with them; each
// part as its header line, vertex lines and triangle lines.
inline std::string wq_text(const std::vector<wq_part>& parts, int bone_count = 0, const char* skeleton = "rider")
{
    std::string out;
    char line[512];
    if (bone_count > 0) {
        snprintf(line, sizeof line, "WQ2 %d %s\n", bone_count, skeleton);
        out += line;
    } else {
        out += "WQ1\n";
    }
    for (const wq_part& p : parts) {
        snprintf(line, sizeof line, "%g %g %g %g %g %d %d\n", p.shininess, p.reflectivity, p.colour[0], p.colour[1],
                 p.colour[2], static_cast<int>(p.vertices.size()), static_cast<int>(p.triangles.size() / 3));
        out += line;
        for (const wq_vertex& v : p.vertices) {
            snprintf(line, sizeof line, "%.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g", v.position[0], v.position[1],
                     v.position[2], v.normal[0], v.normal[1], v.normal[2], v.uv[0], v.uv[1]);
            out += line;
            for (int b = 0; b < bone_count; b++) {
                snprintf(line, sizeof line, " %g", b < static_cast<int>(v.weights.size()) ? v.weights[b] : 0.0f);
                out += line;
            }
            out += "\n";
        }
        for (size_t i = 0; i + 2 < p.triangles.size(); i += 3) {
            snprintf(line, sizeof line, "%d %d %d\n", p.triangles[i], p.triangles[i + 1], p.triangles[i + 2]);
            out += line;
        }
    }
    return out;
}

struct vec3 {
    float x, y, z;
};

inline vec3 operator+(vec3 a, vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline vec3 operator-(vec3 a, vec3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline vec3 operator*(vec3 a, float s) { return { a.x * s, a.y * s, a.z * s }; }
inline vec3 cross(vec3 a, vec3 b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
inline float length(vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline vec3 unit(vec3 a)
{
    float l = length(a);
    return l > 0 ? a * (1 / l) : vec3{ 0, 1, 0 };
}

inline void add_vertex(wq_part& p, vec3 position, vec3 normal, float u, float v, const std::vector<float>& weights)
{
    p.vertices.push_back({ { position.x, position.y, position.z }, { normal.x, normal.y, normal.z }, { u, v }, weights });
}

// A box with faces of their own (flat normals), centred at c.
inline void add_box(wq_part& p, vec3 c, vec3 size, const std::vector<float>& weights = {})
{
    const vec3 h = size * 0.5f;
    const vec3 axes[3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2) {
            vec3 n = axes[axis] * static_cast<float>(sign);
            vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            if (sign < 0)
                std::swap(u, v);
            vec3 hn = { n.x * h.x, n.y * h.y, n.z * h.z };
            vec3 hu = { u.x * h.x, u.y * h.y, u.z * h.z };
            vec3 hv = { v.x * h.x, v.y * h.y, v.z * h.z };
            int base = static_cast<int>(p.vertices.size());
            add_vertex(p, c + hn - hu - hv, n, 0, 0, weights);
            add_vertex(p, c + hn + hu - hv, n, 1, 0, weights);
            add_vertex(p, c + hn + hu + hv, n, 1, 1, weights);
            add_vertex(p, c + hn - hu + hv, n, 0, 1, weights);
            p.triangles.insert(p.triangles.end(), { base, base + 1, base + 2, base, base + 2, base + 3 });
        }
}

// Two unit vectors at right angles to the axis.
inline void frame_around(vec3 axis, vec3* u, vec3* v)
{
    vec3 a = unit(axis);
    vec3 helper = std::fabs(a.y) < 0.9f ? vec3{ 0, 1, 0 } : vec3{ 1, 0, 0 };
    *u = unit(cross(helper, a));
    *v = cross(a, *u);
}

// The side of a cylinder from a to b, open at both ends: for tubes too thin
// or too far away for their ends to show.
inline void add_tube(wq_part& p, vec3 a, vec3 b, float radius, int sides,
                     const std::vector<float>& weights_a = {}, const std::vector<float>& weights_b = {})
{
    vec3 u, v;
    frame_around(b - a, &u, &v);
    int base = static_cast<int>(p.vertices.size());
    for (int i = 0; i <= sides; i++) {
        float angle = 6.2831853f * i / sides;
        vec3 n = u * std::cos(angle) + v * std::sin(angle);
        add_vertex(p, a + n * radius, n, static_cast<float>(i) / sides, 0, weights_a);
        add_vertex(p, b + n * radius, n, static_cast<float>(i) / sides, 1, weights_b);
    }
    for (int i = 0; i < sides; i++) {
        int k = base + 2 * i;
        p.triangles.insert(p.triangles.end(), { k, k + 2, k + 1, k + 1, k + 2, k + 3 });
    }
}

// A closed cylinder from a to b.
inline void add_cylinder(wq_part& p, vec3 a, vec3 b, float radius, int sides,
                         const std::vector<float>& weights_a = {}, const std::vector<float>& weights_b = {})
{
    vec3 u, v;
    frame_around(b - a, &u, &v);
    vec3 axis = unit(b - a);
    add_tube(p, a, b, radius, sides, weights_a, weights_b);
    for (int end = 0; end < 2; end++) {
        vec3 centre = end ? b : a;
        vec3 n = end ? axis : axis * -1.0f;
        const std::vector<float>& w = end ? weights_b : weights_a;
        int c = static_cast<int>(p.vertices.size());
        add_vertex(p, centre, n, 0.5f, 0.5f, w);
        for (int i = 0; i < sides; i++) {
            float angle = 6.2831853f * i / sides;
            vec3 r = u * std::cos(angle) + v * std::sin(angle);
            add_vertex(p, centre + r * radius, n, 0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle), w);
        }
        for (int i = 0; i < sides; i++) {
            int j = (i + 1) % sides;
            if (end)
                p.triangles.insert(p.triangles.end(), { c, c + 1 + i, c + 1 + j });
            else
                p.triangles.insert(p.triangles.end(), { c, c + 1 + j, c + 1 + i });
        }
    }
}

// A torus around the x axis through c: the tyre of a wheel.
inline void add_torus(wq_part& p, vec3 c, float major, float minor, int rings, int sides)
{
    int base = static_cast<int>(p.vertices.size());
    for (int i = 0; i <= rings; i++) {
        float a = 6.2831853f * i / rings;
        vec3 radial = { 0, std::cos(a), std::sin(a) };
        for (int j = 0; j <= sides; j++) {
            float b = 6.2831853f * j / sides;
            vec3 n = radial * std::cos(b) + vec3{ 1, 0, 0 } * std::sin(b);
            add_vertex(p, c + radial * major + n * minor, n, static_cast<float>(i) / rings * 8,
                       static_cast<float>(j) / sides, {});
        }
    }
    for (int i = 0; i < rings; i++)
        for (int j = 0; j < sides; j++) {
            int k = base + i * (sides + 1) + j, next = k + sides + 1;
            p.triangles.insert(p.triangles.end(), { k, next, k + 1, k + 1, next, next + 1 });
        }
}

// A sphere of latitude bands.
inline void add_sphere(wq_part& p, vec3 c, float radius, int bands, const std::vector<float>& weights = {})
{
    int base = static_cast<int>(p.vertices.size());
    for (int i = 0; i <= bands; i++) {
        float lat = 3.1415927f * i / bands;
        for (int j = 0; j <= 2 * bands; j++) {
            float lon = 3.1415927f * j / bands;
            vec3 n = { std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon) };
            add_vertex(p, c + n * radius, n, static_cast<float>(j) / (2 * bands), static_cast<float>(i) / bands,
                       weights);
        }
    }
    for (int i = 0; i < bands; i++)
        for (int j = 0; j < 2 * bands; j++) {
            int k = base + i * (2 * bands + 1) + j, below = k + 2 * bands + 1;
            // At the poles one triangle of each quad has no area.
            if (i > 0)
                p.triangles.insert(p.triangles.end(), { k, k + 1, below });
            if (i < bands - 1)
                p.triangles.insert(p.triangles.end(), { k + 1, below + 1, below });
        }
}

// A flat quad facing `normal`, spanning `right` and `up` from its centre, with
// the whole texture on it (a number plate).
inline void add_plate(wq_part& p, vec3 c, vec3 right, vec3 up)
{
    vec3 n = unit(cross(right, up));
    int base = static_cast<int>(p.vertices.size());
    add_vertex(p, c - right - up, n, 0, 0, {});
    add_vertex(p, c + right - up, n, 1, 0, {});
    add_vertex(p, c + right + up, n, 1, 1, {});
    add_vertex(p, c - right + up, n, 0, 1, {});
    p.triangles.insert(p.triangles.end(), { base, base + 1, base + 2, base, base + 2, base + 3 });
}
