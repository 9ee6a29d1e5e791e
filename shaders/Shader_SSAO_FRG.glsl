#version 410
// Ambient occlusion: how much of the hemisphere above a pixel lies behind nearby geometry.

const int SampleCount = 128;
const float Radius = 0.1;
const float Bias = 0.005;
const float Darkness = 0.6;
const float NormalStep = 0.001;

uniform sampler2D tex_depth;
uniform vec2 uv_scale;
uniform mat4 projMat;
uniform mat4 invP;
uniform float strengthFactor;
uniform vec3 samples[SampleCount]; // Within the unit hemisphere around +z.
uniform vec3 noise[4];             // Turns the hemisphere; tiled 2 x 2 over the screen.

in vec2 texcoords;
out vec4 fragColor;

vec4 lookUp(sampler2D picture, vec2 uvScale, vec2 screen);

float depthAt(vec2 screen)
{
    return lookUp(tex_depth, uv_scale, screen).r;
}

vec3 eyePositionAt(vec2 screen)
{
    vec4 position = invP * vec4(2.0 * vec3(screen, depthAt(screen)) - 1.0, 1.0);
    return position.xyz / position.w;
}

mat3 hemisphereFrame(float depth)
{
    vec2 slope = vec2(depthAt(texcoords + vec2(NormalStep, 0.0)), depthAt(texcoords + vec2(0.0, NormalStep))) - depth;
    vec3 normal = normalize(vec3(slope, NormalStep));

    ivec2 tile = ivec2(gl_FragCoord.xy) & 1;
    vec3 turn = noise[tile.x + 2 * tile.y];
    vec3 tangent = normalize(turn - normal * dot(turn, normal));
    return mat3(tangent, cross(normal, tangent), normal);
}

void main()
{
    float depth = depthAt(texcoords);
    // The background would fail the depth test in any case; this saves its samples.
    int sampleCount = depth < 1.0 ? SampleCount : 0;

    vec3 origin = eyePositionAt(texcoords);
    mat3 frame = Radius * hemisphereFrame(depth);
    float occlusion = 0.0;
    for (int i = 0; i < sampleCount; ++i) {
        vec3 probe = origin + frame * samples[i];
        vec4 clip = projMat * vec4(probe, 1.0);
        float surfaceZ = eyePositionAt(0.5 * clip.xy / clip.w + 0.5).z;
        if (surfaceZ >= probe.z + Bias)
            occlusion += smoothstep(0.0, 1.0, Radius / abs(origin.z - surfaceZ));
    }
    fragColor = vec4(1.0 - occlusion * strengthFactor * Darkness / SampleCount);
    gl_FragDepth = depth;
}
