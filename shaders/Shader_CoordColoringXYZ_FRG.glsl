#version 410
// Colours by one coordinate, or by all three as red, green and blue.

uniform int axis; // 0 to 2, or AllAxes.
uniform vec2 xMinMax;
uniform vec2 yMinMax;
uniform vec2 zMinMax;

in vec2 texcoords;

const int AllAxes = 3;

vec3 referencePositionAt(vec2 screen);
float placeInRange(float value, vec2 range);
vec3 mapToColor(float t, vec3 linearColor);
void writeFragment(vec3 color);

void main()
{
    vec3 position = referencePositionAt(texcoords);
    vec3 place = vec3(placeInRange(position.x, xMinMax), placeInRange(position.y, yMinMax),
                      placeInRange(position.z, zMinMax));
    vec3 channel = vec3(equal(ivec3(axis), ivec3(0, 1, 2)));
    writeFragment(axis == AllAxes ? place : mapToColor(dot(place, channel), channel));
}
