#version 410
// The vertex stage of every full-screen draw. `texcoords` runs from 0 to 1 across the viewport.

in vec2 position;
in vec2 tex_coord;
out vec2 texcoords;

void main()
{
    texcoords = tex_coord;
    gl_Position = vec4(position, 0.0, 1.0);
}
