#version 410
// Merges the picture of the points with that of the opaque objects. Points in front hide objects completely;
// objects in front cover points by `alpha`.

uniform sampler2D texPointsColor;
uniform sampler2D texPointsDepth;
uniform sampler2D texObjectsColor;
uniform sampler2D texObjectsDepth;
uniform vec2 uv_scale;
uniform float alpha;

in vec2 texcoords;
out vec4 fragColor;

void main()
{
    vec2 uv = texcoords * uv_scale;
    float pointDepth = texture(texPointsDepth, uv).r;
    float objectDepth = texture(texObjectsDepth, uv).r;
    vec4 point = texture(texPointsColor, uv);
    vec4 object = vec4(texture(texObjectsColor, uv).rgb, alpha);

    fragColor = objectDepth < pointDepth ? mix(point, object, alpha) : point;
    gl_FragDepth = min(objectDepth, pointDepth);
}
