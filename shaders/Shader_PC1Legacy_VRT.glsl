#version 410 compatibility
// The points of one leaf of a legacy octree: 16-bit positions within its box, and bit 0 of alpha set unless deleted.

uniform mat4 scanTrafo;
uniform vec3 boxOffset;
uniform vec3 boxExt;
uniform float pointAlpha;

in vec3 Position;
out vec4 outColor;

vec4 projectPoint(vec4 position);
float pointSize(vec4 position, vec3 rgb);
vec3 castColor(vec3 rgb);

const vec4 outOfSight = vec4(2.0, 2.0, 2.0, 1.0);

void main()
{
    vec4 position = scanTrafo * vec4(boxOffset + (Position / 65534.0 + 0.5) * boxExt, 1.0);
    bool valid = (int(gl_Color.a * 255.0 + 0.5) & 1) != 0;
    gl_Position = valid ? projectPoint(position) : outOfSight;
    gl_PointSize = pointSize(position, gl_Color.rgb);
    outColor = vec4(castColor(gl_Color.rgb), pointAlpha);
}
