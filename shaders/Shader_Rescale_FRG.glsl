#version 410
// Stretches a picture that was drawn at a lower resolution over the view.

uniform sampler2D texColor;
uniform sampler2D texDepth;
uniform vec2 uv_scale;

in vec2 texcoords;
out vec4 fragColor;

void readPicture(sampler2D colors, sampler2D depths, vec2 uvScale, vec2 screen, out vec4 color, out float depth);

void main()
{
    readPicture(texColor, texDepth, uv_scale, texcoords, fragColor, gl_FragDepth);
}
