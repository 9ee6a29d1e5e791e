#version 410
// The fragment stage of all point programs.

in vec4 outColor;
layout(location = 0) out vec4 color;

void main()
{
    color = outColor;
}
