#version 410
// What the three coordinate colourings share; linked into each of them.

uniform sampler2D tex_depth;
uniform sampler2D tex_color;
uniform vec2 uv_scale;
uniform mat4 invP;
uniform mat4 invV;
uniform vec3 referencePoint;
uniform mat4 referencePose;
uniform bool isSupersamplingActive;
uniform bool isBlendPointColors;
uniform bool isDiscreteColors;
uniform int discreteInterval;

in vec2 texcoords;
out vec4 fragColor;

vec4 lookUp(sampler2D picture, vec2 uvScale, vec2 screen);

// An averaged background arrives just in front of the far plane.
const float SupersampledBackground = 0.9999998;
const vec3 Luminance = vec3(0.2126, 0.7152, 0.0722);
const float ShareOfScannedGrey = 0.35;
const float ShareOfSelection = 0.7;

float depthAt(vec2 screen)
{
    return lookUp(tex_depth, uv_scale, screen).r;
}

vec3 eyePositionAt(vec2 screen)
{
    vec4 position = invP * vec4(2.0 * vec3(screen, depthAt(screen)) - 1.0, 1.0);
    return position.xyz / position.w;
}

// A direction of eye space, measured along the axes of the reference pose.
vec3 toReferenceDirection(vec3 eyeDirection)
{
    return (mat3(invV) * eyeDirection) * mat3(referencePose);
}

vec3 referencePositionAt(vec2 screen)
{
    vec3 world = (invV * vec4(eyePositionAt(screen), 1.0)).xyz;
    return (world - referencePoint) * mat3(referencePose);
}

// Where `value` lies in the range, from 0 to 1; in bands when those are on.
float placeInRange(float value, vec2 range)
{
    float place = range.y != range.x ? clamp((value - range.x) / (range.y - range.x), 0.0, 1.0) : 0.0;
    float steps = float(discreteInterval - 1);
    return isDiscreteColors && discreteInterval > 1 ? floor(place * steps) / steps : place;
}

void writeFragment(vec3 color)
{
    float depth = depthAt(texcoords);
    vec3 scanned = texture(tex_color, texcoords * uv_scale).rgb;
    if (isSupersamplingActive && depth > SupersampledBackground)
        discard;

    if (isBlendPointColors)
        color = mix(color, vec3(dot(scanned, Luminance)), ShareOfScannedGrey);
    bool isSelected = scanned.r > 0.0 && scanned.r == scanned.g && scanned.b == 0.0;
    if (isSelected)
        color = mix(color, scanned, ShareOfSelection);

    fragColor = vec4(color, 1.0);
    gl_FragDepth = depth;
}
