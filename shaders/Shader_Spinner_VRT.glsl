#version 410
// The four corners of the spinner, from the vertex index alone, turned about its centre near the lower right corner.

uniform vec2 viewport;
uniform float width;
uniform float height;
uniform float angle;

out vec2 corner;

void main()
{
    corner = vec2(gl_VertexID % 2, gl_VertexID / 2);
    vec2 offset = vec2((2.0 * corner.x - 1.0) * width / 2.0, (2.0 * corner.y - 1.0) * height / 2.0);
    mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
    vec2 pixel = vec2(viewport.x - width, height) + turn * offset;
    gl_Position = vec4(pixel / viewport * 2.0 - 1.0, 0.0, 1.0);
}
