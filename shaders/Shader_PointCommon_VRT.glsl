#version 410
// Place, size and tint of a point, for the vertex stages that get their points in model coordinates.

uniform mat4 matP;
uniform mat4 matMV;
uniform float viewSizeX;
uniform float orthoRangeX;       // The width of an orthographic view; 0 in a perspective one.
uniform float viewFOV;           // The tangent of half the horizontal field of view.
uniform float physicalPointSize; // Metres.
uniform float fixedPointSize;    // Pixels; holds when it is above 0.
uniform vec4 forcedUniqueColor;  // Holds when its alpha is above 0.

const float maxPointSize = 100.0;

vec4 projectPoint(vec4 position)
{
    return matP * (matMV * position);
}

float pointSize(vec4 position, vec3 rgb)
{
    if (fixedPointSize > 0.0)
        return fixedPointSize;
    if (orthoRangeX > 0.0)
        return min(maxPointSize, 1.0 + viewSizeX * physicalPointSize / orthoRangeX);

    // Sizes are rounded to whole pixels. Without the noise, the steps would show as rings around the camera.
    float noise = fract(fract(dot(fract(abs(position.xyz)) + rgb, vec3(701.0, 161.0, 271.0))) * 937.32179);
    float depth = abs((matMV * position).z);
    return min(maxPointSize, physicalPointSize * viewSizeX / (2.0 * depth * viewFOV) + 0.5 + 0.5 * noise);
}

vec3 castColor(vec3 rgb)
{
    if (forcedUniqueColor.a <= 0.0)
        return rgb;
    if (forcedUniqueColor.rgb == vec3(1.0))
        return forcedUniqueColor.rgb;
    return max(dot(rgb, vec3(0.3, 0.59, 0.11)), 0.3) * forcedUniqueColor.rgb;
}
