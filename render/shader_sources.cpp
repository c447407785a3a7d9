/*
 * Supplies the GLSL text for the drawing programs as string literals that the compiler joins from
 * a version header, shared macro blocks and a raw body. Nothing here runs: other code picks a
 * vertex and fragment pair out of the table at the end, or swaps in the rigid vertex stage for a
 * model drawn without bones. A pair works together through names alone, so each variable a
 * fragment stage takes in must be written by its vertex stage under the same name and type.
 * Attributes and uniforms are likewise found by name, so renaming one here also means changing the
 * code that looks it up.
 */
#include "render/shader_sources.h"

namespace {

// Must open every source, because GLSL allows nothing but comments and white space before
// #version. The builder's 18 characters are the 15 of "#version 300 es", the newline and the two
// slashes, which leaves "#version 150" as the first line; changing the length of the first line
// breaks that cut. MAX_BONE sizes the bone uniform arrays and has to agree with max_bones in
// shader_programs.h.
#define HEADER "#version 300 es\n//#version 150\n#define MAX_BONE 32\n"
// GLSL ES gives fragment stages no default precision for floats, so without this line their float
// declarations would not compile. Whatever needs more than mediump, such as the terrain heights,
// has to say highp itself.
#define FRAGMENT_HEADER HEADER "#ifdef GL_ES\nprecision mediump float;\n#endif\n"

// e^(-density x depth), blending the colour towards the fog colour.
#define FOG_UNIFORMS "uniform vec3 u_fog_color;\nuniform float u_fog_density;\n"
// gl_FragCoord.w is 1 / clip w, so the division turns window depth back into something close to
// eye distance under a perspective projection. The constant is 1 / ln 2, which makes exp2 behave
// as a power of e: density 0.01 at depth 100 gives about 0.37, so 37% of the colour stays and 63%
// is fog. It expects a local vec4 called color and the uniforms of FOG_UNIFORMS, and leaves alpha
// alone.
#define APPLY_FOG                                                                     \
    "    float fog_z = gl_FragCoord.z / gl_FragCoord.w;\n"                            \
    "    float fog_f = clamp(exp2(-1.4426950408889634 * u_fog_density * fog_z), 0.0, 1.0);\n" \
    "    color.rgb = u_fog_color * (1.0 - fog_f) + color.rgb * fog_f;\n"

// The texture matrix is applied in full but its result is not divided by q, so it can move, turn
// and scale the coordinates but not project them.
const char unlit_vertex[] = HEADER R"(
in vec4 vattr_position;
in vec4 vattr_color;
in vec4 vattr_texcoord;
uniform mat4 u_modelview;
uniform mat4 u_projection;
uniform mat4 u_texture0;
out vec4 interp_color;
out vec2 interp_texcoord;
void main()
{
    gl_Position = u_projection * (u_modelview * vattr_position);
    interp_color = vattr_color;
    interp_texcoord = (u_texture0 * vattr_texcoord).st;
}
)";

// Alpha is the product of vertex and texture alpha and passes through the fog unchanged, so
// blending sees the same coverage at any distance. There is no alpha test here, unlike in the lit
// model stage.
const char unlit_fragment[] = FRAGMENT_HEADER FOG_UNIFORMS R"(
in vec4 interp_color;
in vec2 interp_texcoord;
uniform sampler2D u_tex;
out vec4 f_fragcolor;
void main()
{
    vec4 color = interp_color * texture(u_tex, interp_texcoord);
)" APPLY_FOG R"(
    f_fragcolor = color;
}
)";

// What both model vertex stages declare: the attributes of a rigid vertex,
// the matrices, and what they hand the model fragment stages.
#define MODEL_VERTEX_SHARED                                                   \
    "in vec3 vattr_position;\n"                                              \
    "in vec3 vattr_normal;\n"                                                \
    "in vec3 vattr_tangent;\n"                                               \
    "in vec2 vattr_texcoord;\n"                                              \
    "uniform mat4 u_modelview;\n"                                            \
    "uniform mat4 u_projection;\n"                                           \
    "out vec2 interp_texcoord;\n"                                            \
    "out vec3 interp_normal;\n"                                              \
    "out vec3 interp_tangent;\n"                                             \
    "out vec3 interp_viewer;\n"

// An unskinned vertex placed by the modelview matrix alone (r its rotation):
// the rigid twin must draw exactly what the skinned stage draws without bones.
#define PLACE_RIGID_VERTEX                                                    \
    "    interp_normal = normalize(r * vattr_normal);\n"                     \
    "    interp_tangent = normalize(r * vattr_tangent);\n"                   \
    "    vec4 e = u_modelview * vec4(vattr_position, 1.0);\n"                \
    "    interp_viewer = e.xyz / e.w;\n"                                     \
    "    gl_Position = u_projection * e;\n"

// Shared by norm_env and norm_spec_lit; skinned when u_nbones is not 0.
const char model_vertex[] = HEADER MODEL_VERTEX_SHARED R"(
in vec4 vattr_weights;
in vec4 vattr_bones;
uniform int u_nbones;
uniform vec3 u_bone_c[MAX_BONE];
uniform vec3 u_bone_t[MAX_BONE];
uniform mat3 u_bone_r[MAX_BONE];
void main()
{
    mat3 r = mat3(u_modelview);
    interp_texcoord = vattr_texcoord;
    if (u_nbones == 0) {
)" PLACE_RIGID_VERTEX R"(
    } else {
        vec3 v = vec3(0.0);
        vec3 n = vec3(0.0);
        vec3 t = vec3(0.0);
        for (int i = 0; i < 4; i++) {
            float w = vattr_weights[i];
            int b = int(vattr_bones[i]);
            v += w * (u_bone_r[b] * (vattr_position - u_bone_c[b]) + u_bone_t[b]);
            n += w * (u_bone_r[b] * vattr_normal);
            t += w * (u_bone_r[b] * vattr_tangent);
        }
        vec4 e = u_modelview * vec4(v, 1.0);
        interp_viewer = e.xyz;
        interp_normal = normalize(r * n);
        interp_tangent = normalize(r * t);
        gl_Position = u_projection * e;
    }
}
)";

// The unskinned half of model_vertex on its own, for the rigid twins of the
// two model programs. The driver runs both halves of a branch for every
// vertex, so the skinned program would pay for the bone loop on every rigid
// part too.
const char model_rigid_vertex[] = HEADER MODEL_VERTEX_SHARED R"(
void main()
{
    mat3 r = mat3(u_modelview);
    interp_texcoord = vattr_texcoord;
)" PLACE_RIGID_VERTEX R"(
}
)";

// The normal-mapped normal in eye space, from the interpolated frame.
#define MODEL_FRAGMENT_INPUTS \
    "in vec2 interp_texcoord;\n" \
    "in vec3 interp_normal;\n" \
    "in vec3 interp_tangent;\n" \
    "in vec3 interp_viewer;\n" \
    "uniform sampler2D u_tex;\n" \
    "uniform sampler2D u_nmap;\n" \
    "uniform vec3 u_specular_color;\n" \
    "out vec4 f_fragcolor;\n" \
    "vec3 mapped_normal()\n" \
    "{\n" \
    "    vec3 n = normalize(interp_normal);\n" \
    "    vec3 t = normalize(interp_tangent - n * dot(n, interp_tangent));\n" \
    "    vec3 b = cross(n, t);\n" \
    "    vec3 m = texture(u_nmap, interp_texcoord).rgb * 2.0 - 1.0;\n" \
    "    return normalize(t * m.x + b * m.y + n * m.z);\n" \
    "}\n"

// The environment texture is an angular map: straight up at its centre,
// straight down on the circle of radius 0.5.
const char norm_env_fragment[] = FRAGMENT_HEADER MODEL_FRAGMENT_INPUTS R"(
uniform mat3 u_envmat;
void main()
{
    vec3 n = mapped_normal();
    vec3 v = normalize(u_envmat * reflect(interp_viewer, n));
    vec2 env = normalize(v.xz) * acos(v.y) * 0.15915494309189535 + 0.5;
    f_fragcolor = texture(u_tex, env) * vec4(u_specular_color, 1.0);
}
)";

// The light vector is used without normalizing, so it must arrive with unit length. Surfaces
// facing away lose the highlight as well as the diffuse term. The alpha test comes before the
// opacity, or a model at opacity 0.5 would be discarded whole. The specular map's alpha sets the
// exponent: byte 254 gives about 127.6 and is used as it is, while 255 gives 128.125 and selects
// u_shininess instead. The added 0.125 keeps the exponent above zero, since pow(0, 0) is undefined
// in GLSL; u_shininess has to be positive for the same reason.
const char norm_spec_lit_fragment[] = FRAGMENT_HEADER FOG_UNIFORMS MODEL_FRAGMENT_INPUTS R"(
uniform sampler2D u_smap;
uniform vec4 u_ambient;
uniform vec3 u_diffuse;
uniform float u_shininess;
uniform vec3 u_light_position;
uniform float u_opacity;
void main()
{
    vec3 n = mapped_normal();
    vec4 color = u_ambient;
    vec3 l = u_light_position;
    float ndl = dot(n, l);
    float rdl = max(dot(reflect(normalize(interp_viewer), n), l), 0.0);
    if (ndl < 0.0) {
        ndl = 0.0;
        rdl = 0.0;
    }
    color.rgb += u_diffuse * ndl;
    color *= texture(u_tex, interp_texcoord);
    if (color.a < 0.75)
        discard;
    color.a *= u_opacity;
    vec4 s = texture(u_smap, interp_texcoord);
    s.rgb *= u_specular_color;
    float exponent = s.a * 128.0 + 0.125;
    if (exponent >= 127.875)
        exponent = u_shininess;
    color.rgb += s.rgb * pow(rdl, exponent);
)" APPLY_FOG R"(
    f_fragcolor = color;
}
)";

// The divide by h.w is done per vertex, so the interpolated shadow coordinate is exact only where
// h.w is equal across a triangle, as with an affine u_texture1. The fragment stage takes its
// screen alignment from the derivatives of the s coordinate, so s has to vary across the screen.
// Its output layout is the one terrain_fragment unpacks from u_nmap: x in red, z in blue, and in
// green a light factor that is 1 where the shadow texture's red is 0.
const char terrain_normals_vertex[] = HEADER R"(
in vec4 vattr_position;
in vec4 vattr_texcoord;
uniform mat4 u_modelview;
uniform mat4 u_projection;
uniform mat4 u_texture1;
out vec2 interp_texcoord;
out vec2 interp_tc;
void main()
{
    vec4 h = u_texture1 * vattr_position;
    interp_tc = h.xy / h.w;
    interp_texcoord = vattr_texcoord.st;
    gl_Position = u_projection * (u_modelview * vattr_position);
}
)";

// Writes the ground normal's x and z (turned to screen alignment) in red and
// blue and the shadow in green.
const char terrain_normals_fragment[] = FRAGMENT_HEADER R"(
in vec2 interp_texcoord;
in vec2 interp_tc;
uniform sampler2D u_tex;
uniform sampler2D u_shadows;
out vec4 f_fragcolor;
void main()
{
    vec2 d = normalize(vec2(dFdx(interp_texcoord.s), -dFdy(interp_texcoord.s)));
    vec4 c = texture(u_tex, interp_texcoord);
    vec3 n = vec3(c.r, c.b, c.g) * 2.0 - 1.0;
    n.x = -n.x;
    vec2 nxz = vec2(n.x, n.z);
    n.x = dot(nxz, d);
    n.z = dot(nxz, vec2(-d.y, d.x));
    float shadow = 1.0 - texture(u_shadows, interp_tc).r;
    n = normalize(n);
    const float limit = 126.0 / 128.0;
    if (n.x * n.x + n.z * n.z > limit * limit) {
        n.y = 0.0;
        n = normalize(n) * limit;
    }
    f_fragcolor = vec4(n.x * 0.5 + 0.5, shadow, n.z * 0.5 + 0.5, c.a);
}
)";

// The heights are shared by both stages, so they carry one precision.
const char terrain_vertex[] = HEADER R"(
in vec4 vattr_position;
uniform vec2 u_meshoffset;
uniform float u_meshscale;
uniform vec2 u_texoffset;
uniform float u_texscale;
uniform float u_spacing_inv;
uniform highp sampler2D u_heights;
uniform highp float u_heights_dim_inv;
uniform mat4 u_modelview;
uniform mat4 u_projection;
out vec2 interp_texcoord;
out vec2 interp_hcoord;
out vec3 interp_viewer;
void main()
{
    vec4 v = vattr_position * u_meshscale + vec4(u_meshoffset, 0.0, 0.0);
    v.w = 1.0;
    interp_texcoord = (v.xy + u_texoffset) * u_texscale;
    vec2 h = v.xy * u_spacing_inv;
    interp_hcoord = h;
    float height = texture(u_heights, (h + 0.5) * u_heights_dim_inv).r;
    vec4 e = u_modelview * vec4(v.x, height, v.y, 1.0);
    interp_viewer = e.xyz / e.w;
    gl_Position = u_projection * e;
}
)";

// Green of u_nmap is a light factor, not a normal component, so n.y is rebuilt from x and z; the
// max guards the root against rounding. That factor scales diffuse and specular light but not
// ambient. For a 256-texel height map steps_dim_inv comes to 1/257, matching the one texel wider
// difference textures. The cross product is ordered to point up: flat ground gives (0, 1, 0), and
// r0 and r2 then become the x and z axes. Uniforms shared with the vertex stage are highp because
// GLSL ES requires the same precision in both, and vertex floats default to highp.
const char terrain_fragment[] = FRAGMENT_HEADER FOG_UNIFORMS R"(
in vec2 interp_texcoord;
in vec2 interp_hcoord;
in vec3 interp_viewer;
// The same for the whole draw: read from the vertex stage's uniform.
uniform highp mat4 u_modelview;
uniform highp sampler2D u_height_steps_x;
uniform highp sampler2D u_height_steps_z;
uniform highp float u_heights_dim_inv;
uniform float u_spacing;
uniform sampler2D u_tex;
uniform sampler2D u_nmap;
uniform sampler2D u_smap;
uniform vec4 u_ambient;
uniform vec3 u_diffuse;
uniform vec3 u_specular_color;
uniform vec3 u_light_position;
out vec4 f_fragcolor;
void main()
{
    // The heights half a cell east less west, and south less north, each the
    // difference of two filtered heights. Filtering is linear, so each is
    // read in one tap from a texture of neighbouring texels' differences
    // whose texels sit on the height texels' edges: one texel wider across
    // its axis, and half a texel over.
    highp float steps_dim_inv = u_heights_dim_inv / (1.0 + u_heights_dim_inv);
    highp vec2 h = interp_hcoord + 0.5;
    float east_west = texture(u_height_steps_x, vec2((h.x + 0.5) * steps_dim_inv, h.y * u_heights_dim_inv)).r;
    float south_north = texture(u_height_steps_z, vec2(h.x * u_heights_dim_inv, (h.y + 0.5) * steps_dim_inv)).r;
    vec3 x_edge = vec3(u_spacing, east_west, 0.0);
    vec3 z_edge = vec3(0.0, south_north, u_spacing);
    vec3 g = normalize(cross(z_edge, x_edge));
    vec3 r0 = vec3(1.0, 0.0, 0.0);
    vec3 r1 = g;
    vec3 r2 = normalize(cross(r0, r1));
    r0 = cross(r1, r2);

    vec3 m = texture(u_nmap, interp_texcoord).rgb;
    float k = m.g;
    vec3 n = m * 2.0 - 1.0;
    n.y = sqrt(max(1.0 - n.z * n.z - n.x * n.x, 0.0));
    n = normalize(mat3(u_modelview) * (r0 * n.x + r1 * n.y + r2 * n.z));

    vec4 color = u_ambient;
    vec3 l = u_light_position;
    float ndl = dot(n, l);
    float rdl = max(dot(reflect(normalize(interp_viewer), n), l), 0.0);
    if (ndl < 0.0) {
        ndl = 0.0;
        rdl = 0.0;
    }
    color.rgb += u_diffuse * ndl * k;
    color *= texture(u_tex, interp_texcoord);
    vec4 s = texture(u_smap, interp_texcoord);
    float exponent = s.g * 128.0 + 0.125;
    color.rgb += s.r * u_specular_color * pow(rdl, exponent) * k;
)" APPLY_FOG R"(
    f_fragcolor = color;
}
)";

// A tile covers two grid spacings, hence the 0.5: with a spacing of 10, x = 50 becomes 2.5, the
// middle of tile 2. In the fragment stage, kind 19 in an 8 x 8 atlas gives t = 2.375, so column
// 0.375 (3 of 8) and row 2. The inset maps a tile's 0..1 to 0.0625..0.9375, which keeps filtering
// from drawing in the neighbouring atlas tile.
const char tilemap_vertex[] = HEADER R"(
in vec4 vattr_position;
uniform float u_spacing_inv;
uniform mat4 u_modelview;
uniform mat4 u_projection;
out vec2 interp_tilecoord;
void main()
{
    interp_tilecoord = vattr_position.xz * u_spacing_inv * 0.5;
    gl_Position = u_projection * (u_modelview * vattr_position);
}
)";

// The tile kind byte k picks column k mod A, row k / A of an A x A atlas; each
// tile is sampled in its inner 7/8. The byte is rounded back to a whole number
// first: 255 x (k / 255) can land just below k, which would pick the
// neighbouring tile.
const char tilemap_fragment[] = FRAGMENT_HEADER R"(
in vec2 interp_tilecoord;
uniform sampler2D u_tex;
uniform sampler2D u_tilemap;
uniform float u_tilemap_dim_inv;
uniform float u_atlas_dim_inv;
out vec4 f_fragcolor;
void main()
{
    vec2 i = floor(interp_tilecoord);
    vec2 f = interp_tilecoord - i;
    float t = floor(texture(u_tilemap, (i + 0.5) * u_tilemap_dim_inv).r * 255.0 + 0.5);
    t *= u_atlas_dim_inv;
    vec2 atlas = vec2(fract(t), floor(t) * u_atlas_dim_inv);
    atlas += (f * 0.875 + 0.0625) * u_atlas_dim_inv;
    f_fragcolor = texture(u_tex, atlas);
}
)";

} // namespace

// The order is part of the interface: slot 2 is entry 1, and so on, so a new program goes at the
// end and needs its slot added. The extern declaration in the header is what gives this const
// array external linkage; without that include it would be private to this source.
const program_source program_sources[6] = {
    { "unlit", unlit_vertex, unlit_fragment },
    { "norm_env", model_vertex, norm_env_fragment },
    { "norm_spec_lit", model_vertex, norm_spec_lit_fragment },
    { "terrain_normals", terrain_normals_vertex, terrain_normals_fragment },
    { "terrain", terrain_vertex, terrain_fragment },
    { "tilemap", tilemap_vertex, tilemap_fragment },
};

// Writes the same outputs as model_vertex, so it links with either model fragment stage, but
// declares no bone attributes or uniforms. Both stages take the placing of an unskinned vertex
// from one macro; a change belongs there, so that a part looks the same whichever program draws
// it.
const char* const rigid_model_vertex = model_rigid_vertex;
