#version 410
// Samples in the camera coordinates of the visibility pass that found them, which may have been some frames ago.

uniform mat4 cameraToScanMat;
uniform mat4 scanTrafo;

layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Color;
out vec4 outColor;

vec4 projectPoint(vec4 position);
float pointSize(vec4 position, vec3 rgb);
vec3 castColor(vec3 rgb);

void main()
{
    vec4 position = scanTrafo * (cameraToScanMat * vec4(Position, 1.0));
    gl_Position = projectPoint(position);
    gl_PointSize = pointSize(position, Color.rgb);
    bool selected = Color.r > 0.0 && Color.r == Color.g && Color.b == 0.0;
    outColor = vec4(selected ? Color.rgb : castColor(Color.rgb), 1.0);
}
