#version 410
// Averages a picture drawn at a higher resolution down to that of the view. The nearest depth among the texels used wins.

uniform sampler2D texColor;
uniform sampler2D texDepth;
uniform vec2 uv_scale;
uniform int factor; // 2, 3 or 4: averages over 3 x 3, 5 x 5 or 7 x 7 texels.

in vec2 texcoords;
out vec4 fragColor;

vec2 sizeOf(sampler2D picture, vec2 uvScale);
vec4 pixelAt(sampler2D picture, vec2 uvScale, vec2 position);

// Just inside the far plane, so that an averaged background passes the depth test and keeps its soft edges.
const float FarthestDepth = 0.999999881;

// At whole factors a fragment lies exactly between two texels; this keeps rounding from choosing among them.
const float TieBreak = 1.0 / 256.0;

// One quadrant of each symmetric kernel, indexed by the distances from its centre.
const mat4 Kernel3 = mat4(0.25,  0.125,  0.0, 0.0,
                          0.125, 0.0625, 0.0, 0.0,
                          0.0,   0.0,    0.0, 0.0,
                          0.0,   0.0,    0.0, 0.0);
const mat4 Kernel5 = mat4(0.162, 0.098, 0.022, 0.0,
                          0.098, 0.060, 0.013, 0.0,
                          0.022, 0.013, 0.003, 0.0,
                          0.0,   0.0,   0.0,   0.0);
const mat4 Kernel7 = mat4(0.073, 0.059, 0.030, 0.010,
                          0.059, 0.047, 0.024, 0.008,
                          0.030, 0.024, 0.012, 0.004,
                          0.010, 0.008, 0.004, 0.001);

vec4 fetch(sampler2D source, vec2 texel)
{
    return pixelAt(source, uv_scale, texel);
}

void main()
{
    vec2 position = texcoords * sizeOf(texColor, uv_scale);
    mat4 kernel = factor == 2 ? Kernel3 : factor == 3 ? Kernel5 : Kernel7;
    int radius = factor - 1;
    vec2 centre = floor(position + TieBreak);

    vec4 sum = vec4(0.0);
    float weights = 0.0;
    float depth = FarthestDepth;
    for (int y = -radius; y <= radius; ++y) {
        vec4 row = kernel[abs(y)];
        for (int x = -radius; x <= radius; ++x) {
            vec2 texel = centre + vec2(x, y);
            vec4 color = fetch(texColor, texel);
            // Background (alpha 0) hardly counts beside a point, yet pure background still has a mean.
            float weight = row[abs(x)] * (color.a + 0.001) / 1.001;
            sum += weight * color;
            weights += weight;
            depth = min(depth, fetch(texDepth, texel).r);
        }
    }
    fragColor = sum / weights;
    gl_FragDepth = depth;
}
