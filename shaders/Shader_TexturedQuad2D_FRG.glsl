#version 410
// Lays a picture with its own depth over the frame: where nothing was drawn into it, nothing is laid.

uniform sampler2D tex_color;
uniform sampler2D tex_depth;
uniform float alpha;

in vec2 texcoords;
out vec4 color;

void main()
{
    float depth = texture(tex_depth, texcoords).r;
    if (depth == 1.0)
        discard;
    color = vec4(texture(tex_color, texcoords).rgb, alpha);
    gl_FragDepth = depth;
}
