#version 410
// A blur that does not cross steps in depth.

uniform sampler2D tex_color;
uniform sampler2D tex_depth;
uniform vec2 uv_scale;
uniform float texSizeX;
uniform float texSizeY;
uniform int half_dist;
uniform float sigma_spatial;
uniform float sigma_depth; // 0 or less: depth is ignored.

in vec2 texcoords;
out vec4 fragColor;

void main()
{
    float depth = texture(tex_depth, texcoords * uv_scale).r;
    vec2 texel = 1.0 / vec2(texSizeX, texSizeY);
    float squaredRadius = float(max(half_dist * half_dist, 1));
    float depthFalloff = sigma_depth > 0.0 ? 1.0 / sigma_depth : 0.0;

    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int y = -half_dist; y <= half_dist; ++y) {
        for (int x = -half_dist; x <= half_dist; ++x) {
            vec2 uv = (texcoords + vec2(x, y) * texel) * uv_scale;
            float aside = min(float(x * x + y * y) / squaredRadius, 1.0) / sigma_spatial;
            float behind = (depth - textureLod(tex_depth, uv, 0.0).r) * depthFalloff;
            float weight = exp(-0.5 * (aside * aside + behind * behind));
            sum += weight * textureLod(tex_color, uv, 0.0).rgb;
            weights += weight;
        }
    }
    fragColor = vec4(sum / weights, 1.0);
    gl_FragDepth = depth;
}
