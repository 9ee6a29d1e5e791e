#version 410
// The cells of a screen grid: column, row from the top, and distance along the viewing direction.

uniform mat4 matP;
uniform float viewSizeX;
uniform float viewSizeY;
uniform float orthoRangeX;

layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Color;
out vec4 outColor;

const vec4 outOfSight = vec4(2.0, 2.0, 2.0, 1.0);

void main()
{
    vec2 device = 2.0 * (Position.xy + 0.5) / vec2(viewSizeX, viewSizeY) - 1.0;
    float depth = orthoRangeX > 0.0 ? matP[3][2] - Position.z * matP[2][2] : matP[3][2] / Position.z - matP[2][2];
    gl_Position = Color.a > 0.0 ? vec4(device.x, -device.y, depth, 1.0) : outOfSight;
    gl_PointSize = 1.0;
    outColor = Color;
}
