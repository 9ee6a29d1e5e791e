#version 410
// A picture to be blended over the target. Its empty pixels (alpha 0) leave the target as it is.

uniform sampler2D tex_color;
uniform vec2 uv_scale; // The part of tex_color that is stretched over the viewport: picture size / texture size.
uniform float alpha;

in vec2 texcoords;
out vec4 fragColor;

void main()
{
    vec4 color = texture(tex_color, texcoords * uv_scale);
    fragColor = vec4(color.rgb, color.a * alpha);
}
