#version 410
// Closes holes between points along one direction: a pixel with a nearer neighbour on both sides takes their place.

uniform sampler2D texColor;
uniform sampler2D texDepth;
uniform vec2 uv_scale;
uniform vec2 pixOffset;       // One pixel of the view, along the direction of the search.
uniform float physicalRadius; // Of a point, in world units.
uniform float viewSize;       // In pixels.
uniform float viewFOV;        // The tangent of half the field of view.
uniform float orthoRangeX;    // 0 for a perspective camera.
uniform float zNear;
uniform float zFar;

in vec2 texcoords;
out vec4 fragColor;

vec4 lookUp(sampler2D picture, vec2 uvScale, vec2 screen);

const int MinRadius = 2;
const int MaxRadius = 5;
const float SurfaceThickness = 0.1; // Neighbours closer together than this lie on one surface.
const float MinHoleDepth = 0.025;   // A shallower dent in a surface is no hole.

struct Neighbour {
    int steps; // 0: there is none.
    float depth;
};

vec4 colorAt(int steps)
{
    return lookUp(texColor, uv_scale, texcoords + float(steps) * pixOffset);
}

float depthAt(int steps)
{
    return lookUp(texDepth, uv_scale, texcoords + float(steps) * pixOffset).r;
}

float eyeDistance(float depth)
{
    return orthoRangeX > 0.0 ? mix(zNear, zFar, depth) : -1.0 / ((depth - 1.0) / zNear - depth / zFar);
}

// How many pixels a point at that depth may spread.
float reach(float depth)
{
    float viewExtent = orthoRangeX > 0.0 ? orthoRangeX : 2.0 * eyeDistance(depth) * viewFOV;
    return clamp(1.0 + physicalRadius * viewSize / viewExtent, MinRadius, MaxRadius);
}

// The first pixel on that side (1 or -1) that is nearer than `depth`, if it reaches this far.
Neighbour findNearer(int side, float depth)
{
    // Searching inwards needs no early exit, so the loop unrolls into straight code.
    Neighbour found = Neighbour(0, depth);
    for (int steps = MaxRadius; steps > 0; --steps) {
        float candidate = depthAt(side * steps);
        if (candidate < depth)
            found = Neighbour(side * steps, candidate);
    }
    if (float(abs(found.steps)) > reach(found.depth))
        found.steps = 0;
    return found;
}

void main()
{
    float depth = depthAt(0);
    Neighbour after = findNearer(1, depth);
    Neighbour before = findNearer(-1, depth);

    bool isEnclosed = after.steps != 0 && before.steps != 0;
    bool isOneSurface = abs(eyeDistance(after.depth) - eyeDistance(before.depth)) < SurfaceThickness;
    bool isShallow = eyeDistance(depth) - eyeDistance(after.depth) <= MinHoleDepth;

    float shareOfBefore = 0.0;
    if (!isEnclosed || (isOneSurface && isShallow)) {
        after = Neighbour(0, depth);
    } else if (isOneSurface) {
        // Each weighs 1 / steps^2.
        vec2 squared = vec2(after.steps * after.steps, before.steps * before.steps);
        shareOfBefore = squared.x / (squared.x + squared.y);
    } else if (before.depth > after.depth) {
        // Between two surfaces the farther one continues, so that the nearer keeps its outline.
        after = before;
    }
    fragColor = mix(colorAt(after.steps), colorAt(before.steps), shareOfBefore);
    gl_FragDepth = after.depth + (before.depth - after.depth) * shareOfBefore;
}
