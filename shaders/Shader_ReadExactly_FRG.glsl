#version 410
// Reads a picture that has the size of the view. Shader_ReadInterpolated has the same function for a smaller one.

void readPicture(sampler2D colors, sampler2D depths, vec2 uvScale, vec2 screen, out vec4 color, out float depth)
{
    color = texture(colors, screen * uvScale);
    depth = texture(depths, screen * uvScale).r;
}
