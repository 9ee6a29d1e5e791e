#version 410
// Multiplies one shading picture, or a mix of two, into a colour picture.

uniform sampler2D texture1;
uniform sampler2D texture2;
uniform int numberOfTextures = 1;
uniform float mixingValue = 0.3; // The share of texture2.
uniform sampler2D tex_color_dest;
uniform sampler2D tex_depth_dest;
uniform vec2 uv_scale;
uniform vec2 texture2_uv_scale;

in vec2 texcoords;
out vec4 fragColor;

vec4 lookUp(sampler2D picture, vec2 uvScale, vec2 screen);

void main()
{
    vec2 uv = texcoords * uv_scale;
    float shade = texture(texture1, uv).b;
    if (numberOfTextures > 1)
        shade = mix(shade, lookUp(texture2, texture2_uv_scale, texcoords).b, mixingValue);

    fragColor = vec4(texture(tex_color_dest, uv).rgb * shade, 1.0);
    gl_FragDepth = texture(tex_depth_dest, uv).r;
}
