#version 410
// Eye-dome lighting: a pixel darkens by how far its eight neighbours lie behind it.

uniform sampler2D tex_depth;
uniform vec2 uv_scale;
uniform vec2 viewportSize; // Of the shading picture.
uniform float edlScale;    // How much smaller that is than the view; also the neighbours' distance in its pixels.
uniform float strengthFactor;
uniform float z_near;
uniform float z_far;
uniform float isOrthographic;

in vec2 texcoords;
out vec4 fragColor;

vec4 lookUp(sampler2D picture, vec2 uvScale, vec2 screen);

const float Diagonal = sqrt(0.5);
const vec2 Directions[8] = vec2[](vec2(1.0, 0.0), vec2(Diagonal, Diagonal), vec2(0.0, 1.0), vec2(-Diagonal, Diagonal),
                                  vec2(-1.0, 0.0), vec2(-Diagonal, -Diagonal), vec2(0.0, -1.0), vec2(Diagonal, -Diagonal));
const float Contrast = 7000.0;
const float BackgroundNearness = 0.01;

// Linear in the distance from the eye: 1 at the near plane, 0 at the far plane.
float nearness(float depth)
{
    // (distance - near) / (far - near), reduced so that nothing cancels close to the near plane.
    float farness = isOrthographic > 0.5 ? depth : z_near * depth / (z_far * (1.0 - depth) + z_near * depth);
    return clamp(1.0 - farness, 0.0, 1.0);
}

void main()
{
    // The viewport stays the view's, so a reduced picture takes only its lower left part.
    vec2 screen = texcoords * edlScale;
    float depth = lookUp(tex_depth, uv_scale, screen).r;
    float own = nearness(depth);

    float obscurance = 0.0;
    for (int i = 0; i < Directions.length(); ++i) {
        vec2 neighbour = screen + edlScale * Directions[i] / viewportSize;
        obscurance += max(0.0, own - nearness(lookUp(tex_depth, uv_scale, neighbour).r));
    }

    float shade = own > BackgroundNearness ? exp(-Contrast * strengthFactor * obscurance / edlScale) : 1.0;
    fragColor = vec4(vec3(shade), 1.0);
    gl_FragDepth = depth;
}
