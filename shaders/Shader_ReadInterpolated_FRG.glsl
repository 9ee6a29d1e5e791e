#version 410
// Reads a picture that is smaller than the view: the colour between four pixels, and the nearest of their depths.
// The colours must be bound with linear filtering.

// At a scale of 1 a fragment lies exactly on a pixel; this keeps rounding from choosing among its neighbours.
const float NeighbourTieBreak = 1.0 / 1024.0;

void readPicture(sampler2D colors, sampler2D depths, vec2 uvScale, vec2 screen, out vec4 color, out float depth)
{
    vec2 texel = 1.0 / vec2(textureSize(colors, 0));
    vec2 uv = min(screen * uvScale + NeighbourTieBreak * texel, uvScale - (0.5 + NeighbourTieBreak) * texel);
    color = textureLod(colors, uv, 0.0);
    vec4 around = textureGather(depths, uv);
    depth = min(min(around.x, around.y), min(around.z, around.w));
}
