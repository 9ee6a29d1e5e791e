#version 410

in vec2 position;
out vec2 o_position;

void main()
{
    o_position = position;
    gl_Position = vec4(position, 0.0, 1.0);
}
