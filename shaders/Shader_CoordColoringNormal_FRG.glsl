#version 410
// Colours by the surface normal, which can be read back as (colour - 0.5) * 2.

uniform vec2 viewportSize;

in vec2 texcoords;

vec3 eyePositionAt(vec2 screen);
vec3 toReferenceDirection(vec3 eyeDirection);
void writeFragment(vec3 color);

// The difference is taken in eye space: far from the world's origin, floats could not resolve one pixel.
vec3 tangentAlong(vec2 direction)
{
    vec2 pixel = direction / viewportSize;
    return toReferenceDirection(eyePositionAt(texcoords + pixel) - eyePositionAt(texcoords - pixel));
}

void main()
{
    vec3 normal = normalize(cross(tangentAlong(vec2(1.0, 0.0)), tangentAlong(vec2(0.0, 1.0))));
    writeFragment(0.5 + 0.5 * normal);
}
