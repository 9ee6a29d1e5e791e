#version 410
// Merges the picture of the points with that of the opaque objects. Points in front hide objects completely;
// objects in front cover points by `alpha`.

uniform sampler2D texPointsColor;
uniform sampler2D texPointsDepth;
uniform sampler2D texObjectsColor;
uniform sampler2D texObjectsDepth;
uniform vec2 uv_scale;
uniform vec2 points_uv_scale;
uniform float alpha;

in vec2 texcoords;
out vec4 fragColor;

void readPicture(sampler2D colors, sampler2D depths, vec2 uvScale, vec2 screen, out vec4 color, out float depth);

void main()
{
    vec4 point;
    float pointDepth;
    readPicture(texPointsColor, texPointsDepth, points_uv_scale, texcoords, point, pointDepth);
    float objectDepth = texture(texObjectsDepth, texcoords * uv_scale).r;
    vec4 object = vec4(texture(texObjectsColor, texcoords * uv_scale).rgb, alpha);

    fragColor = objectDepth < pointDepth ? mix(point, object, alpha) : point;
    gl_FragDepth = min(objectDepth, pointDepth);
}
