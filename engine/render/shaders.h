// GLSL bodies of the renderer's programs (the version and precision lines are added by the
// device for GL 3.3 core or GLES 3.0). Only GLES 3.0 features are used.
#pragma once

namespace zul::shaders {

// Per-instance data lives in a float texture ("records"): for instance i of a draw, the record
// starts at texel u_record_base + i * u_record_stride and holds the model matrix (4 texels),
// then per surface slot: albedo, (roughness, metalness, -, -), emission (3 texels each).
inline const char* RECORD_FETCH = R"(
uniform highp sampler2D u_records;
uniform int u_record_base;
uniform int u_record_stride;
vec4 record_texel(int i) {
    int w = textureSize(u_records, 0).x;
    return texelFetch(u_records, ivec2(i % w, i / w), 0);
}
mat4 record_model(int base) {
    return mat4(record_texel(base), record_texel(base + 1), record_texel(base + 2), record_texel(base + 3));
}
)";

// Needs RECORD_FETCH ahead of it in the program source, since the u_record uniforms and record
// functions come from there. The stride must cover 4 + 3 texels per surface slot: with
// u_record_base 0 and stride 10, instance 2 starts at texel 20, and its slot 1 reads texels 27, 28
// and 29. Adding 0.5 before the int cast keeps a slot stored as 0.9999 from falling to 0.
// Billboards keep only the model's translation and column lengths, so its rotation is dropped.
inline const char* MESH_VS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in float a_slot;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform int u_billboard;
uniform vec2 u_uv_scale;
uniform vec2 u_uv_offset;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
flat out vec4 v_color;
flat out vec4 v_params;
flat out vec3 v_emission;
void main() {
    int base = u_record_base + gl_InstanceID * u_record_stride;
    mat4 m = record_model(base);
    int slot = base + 4 + int(a_slot + 0.5) * 3;
    v_color = record_texel(slot);
    v_params = record_texel(slot + 1);
    v_emission = record_texel(slot + 2).rgb;
    vec3 world;
    vec3 n;
    if (u_billboard != 0) {
        // Face the camera: the camera's right and up axes are the rows of the view rotation.
        vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
        vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
        vec3 back = vec3(u_view[0][2], u_view[1][2], u_view[2][2]);
        world = m[3].xyz + right * a_pos.x * length(m[0].xyz) + up * a_pos.y * length(m[1].xyz) +
                back * a_pos.z * length(m[2].xyz);
        n = back;
    } else {
        world = (m * vec4(a_pos, 1.0)).xyz;
        n = mat3(m) * a_normal;
    }
    v_world = world;
    v_normal = n;
    v_uv = a_uv * u_uv_scale + u_uv_offset;
    gl_Position = u_proj * u_view * vec4(world, 1.0);
}
)";

// The inputs must match MESH_VS in name and type. u_sun_dir is the direction the light travels and
// must be unit length, as it is not normalised here; u_omni_count may not exceed 8. Shadow lookups
// move along the normal and subtract a small depth bias so that a surface does not shadow itself;
// points outside the map count as lit. In band(), strength 1 gives k = 0.12: d = 0.3 lies past the
// first step (ends at 0.14) and before the second (starts at 0.38), giving 0.55. An omni light at
// half its range keeps 0.25 of its strength.
inline const char* MESH_FS = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
flat in vec4 v_color;
flat in vec4 v_params;
flat in vec3 v_emission;
out vec4 frag;
uniform int u_unshaded;
uniform int u_toon;
uniform float u_toon_strength;
uniform float u_rim;
uniform int u_has_tex;
uniform sampler2D u_tex;
uniform vec3 u_ambient;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform int u_shadow;
uniform float u_shadow_opacity;
uniform float u_shadow_texel;
uniform mat4 u_light_vp;
uniform sampler2DShadow u_shadow_map;
uniform int u_omni_count;
uniform vec4 u_omni_pos[8];
uniform vec4 u_omni_color[8];
uniform vec3 u_cam_pos;
uniform float u_exposure;

float sun_shadow(vec3 n) {
    if (u_shadow == 0) return 1.0;
    vec4 lp = u_light_vp * vec4(v_world + n * u_shadow_texel * 1.5, 1.0);
    vec3 p = lp.xyz / lp.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // One bilinear comparison (2 x 2 texels) softens the edge; more taps cost too much on
    // software rasterisers.
    float s = texture(u_shadow_map, vec3(p.xy, p.z - 0.0015));
    return mix(1.0, s, u_shadow_opacity);
}

float band(float d) {
    // Two soft steps: shadow side, middle band, lit band; strength narrows the steps.
    float k = 0.12 / max(u_toon_strength, 0.05);
    return smoothstep(0.02 - k, 0.02 + k, d) * 0.55 + smoothstep(0.5 - k, 0.5 + k, d) * 0.45;
}

void main() {
    vec4 base = v_color;
    if (u_has_tex != 0) base *= texture(u_tex, v_uv);
    vec3 color;
    if (u_unshaded != 0) {
        color = base.rgb + v_emission;
    } else {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(u_cam_pos - v_world);
        vec3 l = -u_sun_dir;
        float ndl = dot(n, l);
        float sh = ndl > 0.0 ? sun_shadow(n) : 1.0;
        float diff = u_toon != 0 ? band(ndl * sh) : max(ndl, 0.0) * sh;
        vec3 light = u_ambient + u_sun_color * diff;
        float gloss = 1.0 - clamp(v_params.x, 0.0, 1.0);
        float specular = 0.0;
        if (gloss > 0.05 && ndl > 0.0) {  // rough surfaces skip the highlight altogether
            vec3 h = normalize(l + v);
            float shin = exp2(gloss * 9.0 + 1.0);
            specular = pow(max(dot(n, h), 0.0), shin) * gloss * gloss * 0.6 * sh;
        }
#ifdef OMNI_LIGHTS
        // Only the program built for worlds with point lights has this loop: software
        // rasterisers pay for every iteration of it, used or not.
        for (int i = 0; i < u_omni_count; ++i) {
            vec3 d = u_omni_pos[i].xyz - v_world;
            float dist = length(d);
            float range = max(u_omni_pos[i].w, 0.001);
            float att = max(1.0 - dist / range, 0.0);
            att *= att;
            float od = max(dot(n, d / max(dist, 0.0001)), 0.0);
            light += u_omni_color[i].rgb * att * (u_toon != 0 ? band(od) : od);
        }
#endif
        vec3 diffuse_col = base.rgb * (1.0 - v_params.y * 0.5);
        vec3 spec_col = mix(vec3(0.5), base.rgb, v_params.y);
        color = diffuse_col * light + spec_col * specular * u_sun_color;
        if (u_toon != 0) {
            float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * u_rim * max(ndl + 0.3, 0.0);
            color += base.rgb * rim * u_sun_color;
        }
        color += v_emission;
    }
    color = clamp(color * u_exposure, 0.0, 1.0);  // linear tone mapping
    frag = vec4(color, clamp(base.a, 0.0, 1.0));
}
)";

// Also needs RECORD_FETCH ahead of it, and reads just the four model texels of each instance's
// record. It must get the same u_light_vp as MESH_FS, which projects its points with that matrix
// and compares them with the depths stored here.
inline const char* DEPTH_VS = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_light_vp;
void main() {
    mat4 m = record_model(u_record_base + gl_InstanceID * u_record_stride);
    gl_Position = u_light_vp * m * vec4(a_pos, 1.0);
}
)";

// Depth only: the shadow map has no colour attachment, so nothing is written but depth.
inline const char* DEPTH_FS = R"(
void main() {}
)";

// Draws without vertex attributes: vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the whole screen. Depth comes out as 1.0, the far plane, so against a
// buffer cleared to 1.0 an enabled depth test has to accept equal values or no sky appears.
inline const char* SKY_VS = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes; their difference is the view ray, so the
// camera's position cancels out. e is the elevation from -1 (straight down) through 0 (horizon) to
// 1 (straight up). A ray 45 degrees up has e = 0.5, and with u_sky_curve 0.5 the exponent is 2, so
// the colour is 1 - 0.25 = 0.75 of the way to u_top. Smaller curves pack the change closer to the
// horizon; the 0.01 floor prevents division by zero.
inline const char* SKY_FS = R"(
in vec2 v_ndc;
out vec4 frag;
uniform mat4 u_inv_vp;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground_horizon;
uniform vec3 u_ground_bottom;
uniform float u_sky_curve;
uniform float u_ground_curve;
uniform float u_exposure;
void main() {
    vec4 a = u_inv_vp * vec4(v_ndc, -1.0, 1.0);
    vec4 b = u_inv_vp * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float e = asin(clamp(dir.y, -1.0, 1.0)) / 1.5707963;
    vec3 c;
    if (e >= 0.0)
        c = mix(u_horizon, u_top, 1.0 - pow(1.0 - e, 1.0 / max(u_sky_curve, 0.01)));
    else
        c = mix(u_ground_horizon, u_ground_bottom, 1.0 - pow(1.0 + e, 1.0 / max(u_ground_curve, 0.01)));
    frag = vec4(clamp(c * u_exposure, 0.0, 1.0), 1.0);
}
)";

}  // namespace zul::shaders
