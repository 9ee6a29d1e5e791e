#version 410
// Merges the picture of the points with that of the opaque objects. Points in front hide objects completely;
// objects in front cover points by `alpha`.

uniform sampler2D texPointsColor;
uniform sampler2D texPointsDepth;
uniform sampler2D texObjectsColor;
uniform sampler2D texObjectsDepth;
uniform vec2 uv_scale; // Of the points.
uniform float alpha;

in vec2 texcoords;
out vec4 fragColor;

void readPicture(sampler2D colors, sampler2D depths, vec2 uvScale, vec2 screen, out vec4 color, out float depth);

void main()
{
    vec4 point;
    float pointDepth;
    readPicture(texPointsColor, texPointsDepth, uv_scale, texcoords, point, pointDepth);
    float objectDepth = texelFetch(texObjectsDepth, ivec2(gl_FragCoord.xy), 0).r;
    vec4 object = vec4(texelFetch(texObjectsColor, ivec2(gl_FragCoord.xy), 0).rgb, alpha);

    fragColor = objectDepth < pointDepth ? mix(point, object, alpha) : point;
    gl_FragDepth = min(objectDepth, pointDepth);
}
