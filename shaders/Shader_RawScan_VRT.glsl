#version 410 compatibility
// Points in model coordinates, which keep their own alpha.

in vec3 Position;
out vec4 outColor;

vec4 projectPoint(vec4 position);
float pointSize(vec4 position, vec3 rgb);
vec3 castColor(vec3 rgb);

void main()
{
    vec4 position = vec4(Position, 1.0);
    gl_Position = projectPoint(position);
    gl_PointSize = pointSize(position, gl_Color.rgb);
    outColor = vec4(castColor(gl_Color.rgb), gl_Color.a);
}
