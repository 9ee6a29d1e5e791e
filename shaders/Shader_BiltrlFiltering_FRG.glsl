#version 410
// A blur that does not cross steps in depth.

uniform sampler2D tex_color;
uniform sampler2D tex_depth;
uniform vec2 uv_scale;
uniform vec2 depth_uv_scale;
uniform float texSizeX; // Of the picture, which the depth may exceed.
uniform float texSizeY;
uniform float spacing; // Of the samples, in pixels.
uniform int half_dist;
uniform float sigma_spatial;
uniform float sigma_depth; // 0 or less: depth is ignored.

out vec4 fragColor;

vec4 pixelAt(sampler2D picture, vec2 uvScale, vec2 position);
vec4 lookUp(sampler2D picture, vec2 uvScale, vec2 screen);

void main()
{
    vec2 pixel = 1.0 / vec2(texSizeX, texSizeY);
    float depth = lookUp(tex_depth, depth_uv_scale, gl_FragCoord.xy * pixel).r;
    float squaredRadius = float(max(half_dist * half_dist, 1));
    float depthFalloff = sigma_depth > 0.0 ? 1.0 / sigma_depth : 0.0;

    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int y = -half_dist; y <= half_dist; ++y) {
        for (int x = -half_dist; x <= half_dist; ++x) {
            vec2 position = gl_FragCoord.xy + vec2(x, y) * spacing;
            float aside = min(float(x * x + y * y) / squaredRadius, 1.0) / sigma_spatial;
            float behind = (depth - lookUp(tex_depth, depth_uv_scale, position * pixel).r) * depthFalloff;
            float weight = exp(-0.5 * (aside * aside + behind * behind));
            sum += weight * pixelAt(tex_color, uv_scale, position).rgb;
            weights += weight;
        }
    }
    fragColor = vec4(sum / weights, 1.0);
    gl_FragDepth = depth;
}
