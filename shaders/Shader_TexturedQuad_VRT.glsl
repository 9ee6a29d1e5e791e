#version 410
// A textured quad in the scene.

uniform mat4 mvp;

in vec3 position;
in vec2 texCoord;

out OutputVRT
{
    vec2 texCoord;
} vertexOut;

void main()
{
    vertexOut.texCoord = texCoord;
    gl_Position = mvp * vec4(position, 1.0);
}
