#version 410
// Reads a picture that may fill only a corner of its texture; linked into every full-screen program.

// A position often lies exactly between two pixels; this keeps rounding from choosing among them.
const float TieBreak = 1.0 / 256.0;

// In pixels. `uvScale` is the part of the texture that the picture fills.
vec2 sizeOf(sampler2D picture, vec2 uvScale)
{
    return round(vec2(textureSize(picture, 0)) * uvScale);
}

// The pixel that holds `position`, counted in pixels. Beyond the picture it is the one at its edge, never the padding.
vec4 pixelAt(sampler2D picture, vec2 uvScale, vec2 position)
{
    vec2 texel = 1.0 / vec2(textureSize(picture, 0));
    return textureLod(picture, min((position + TieBreak) * texel, uvScale - 0.5 * texel), 0.0);
}

// The same for `screen`, which runs from 0 to 1 across the picture.
vec4 lookUp(sampler2D picture, vec2 uvScale, vec2 screen)
{
    return pixelAt(picture, uvScale, screen * sizeOf(picture, uvScale));
}
