#version 410
// A screen grid as a texture, with its top row first. A texel is one cell: its distance along the viewing direction
// is the float in x, and its colour the four bytes in y.

uniform usampler2D cells;
uniform vec2 gridSize; // The texture may be larger.
uniform mat4 matP;
uniform bool orthographic;

in vec2 texcoords;
layout(location = 0) out vec4 color;

void main()
{
    uvec4 cell = texelFetch(cells, ivec2(vec2(texcoords.x, 1.0 - texcoords.y) * gridSize), 0);
    color = unpackUnorm4x8(cell.y);
    float z = uintBitsToFloat(cell.x);
    float depth = orthographic ? matP[3][2] - z * matP[2][2] : matP[3][2] / z - matP[2][2];
    if (color.a == 0.0 || abs(depth) > 1.0)
        discard;
    gl_FragDepth = 0.5 * depth + 0.5;
}
