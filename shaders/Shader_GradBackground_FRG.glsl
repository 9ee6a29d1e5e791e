#version 410
// A vertical gradient. Alpha 0 and depth 1 mark the pixels as background for the passes that follow.

uniform vec3 colorBottom;
uniform vec3 colorTop;

in vec2 texcoords;
out vec4 fragColor;

void main()
{
    fragColor = vec4(mix(colorBottom, colorTop, texcoords.t), 0.0);
    gl_FragDepth = 1.0;
}
