#version 410
// Multiplies one shading picture, or a mix of two, into a colour picture.

uniform sampler2D texture1;
uniform sampler2D texture2;
uniform int numberOfTextures = 1;
uniform float mixingValue = 0.3; // The share of texture2.
uniform sampler2D tex_color_dest;
uniform sampler2D tex_depth_dest;
uniform vec2 uv_scale;

in vec2 texcoords;
out vec4 fragColor;

void main()
{
    vec2 uv = texcoords * uv_scale;
    float shade = texture(texture1, uv).b;
    if (numberOfTextures > 1)
        shade = mix(shade, texture(texture2, uv).b, mixingValue);

    fragColor = vec4(texture(tex_color_dest, uv).rgb * shade, 1.0);
    gl_FragDepth = texture(tex_depth_dest, uv).r;
}
