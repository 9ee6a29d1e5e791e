#version 410
// Merges the picture of the points with that of the opaque objects. Points in front hide objects completely;
// objects in front cover points by `alpha`. An object counts as in front only where it stands before the point by more
// than a scanner's noise, so that a shape fitted to points does not show through them in speckles.

uniform sampler2D texPointsColor;
uniform sampler2D texPointsDepth;
uniform sampler2D texObjectsColor;
uniform sampler2D texObjectsDepth;
uniform vec2 uv_scale;
uniform vec2 points_uv_scale;
uniform float alpha;
uniform float zNear;
uniform float zFar; // 0 without a camera: the depths compare as they are.
uniform int orthographic;
// Of the noise of a scanner's ranges, at the eye and per unit of distance.
uniform float noiseAtEye;
uniform float noisePerDistance;

in vec2 texcoords;
out vec4 fragColor;

void readPicture(sampler2D colors, sampler2D depths, vec2 uvScale, vec2 screen, out vec4 color, out float depth);

float eyeDistance(float depth)
{
    return orthographic != 0 ? mix(zNear, zFar, depth) : -1.0 / ((depth - 1.0) / zNear - depth / zFar);
}

bool isObjectInFront(float objectDepth, float pointDepth)
{
    if (zFar <= 0.0 || pointDepth >= 1.0)
        return objectDepth < pointDepth;
    float point = eyeDistance(pointDepth);
    return eyeDistance(objectDepth) < point - (noiseAtEye + noisePerDistance * point);
}

void main()
{
    vec4 point;
    float pointDepth;
    readPicture(texPointsColor, texPointsDepth, points_uv_scale, texcoords, point, pointDepth);
    float objectDepth = texture(texObjectsDepth, texcoords * uv_scale).r;
    vec4 object = vec4(texture(texObjectsColor, texcoords * uv_scale).rgb, alpha);

    fragColor = isObjectInFront(objectDepth, pointDepth) ? mix(point, object, alpha) : point;
    gl_FragDepth = min(objectDepth, pointDepth);
}
