#version 410
// Colours by the distance from the camera's plane or from the reference point.

uniform bool isFromRefPoint;
uniform bool isOrtho;
uniform vec2 z_near_far;
uniform vec2 dMinMax;

in vec2 texcoords;

float depthAt(vec2 screen);
vec3 referencePositionAt(vec2 screen);
float placeInRange(float value, vec2 range);
vec3 mapToColor(float t, vec3 linearColor);
void writeFragment(vec3 color);

float eyeDistance(float depth)
{
    float zNear = z_near_far.x;
    float zFar = z_near_far.y;
    return isOrtho ? mix(zNear, zFar, depth) : zNear * zFar / mix(zFar, zNear, depth);
}

void main()
{
    float away = isFromRefPoint ? length(referencePositionAt(texcoords)) : eyeDistance(depthAt(texcoords));
    writeFragment(mapToColor(placeInRange(away, dMinMax), vec3(1.0)));
}
