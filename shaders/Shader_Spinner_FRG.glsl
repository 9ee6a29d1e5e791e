#version 410

uniform sampler2D tex;
uniform float alpha;

in vec2 corner;
out vec4 color;

void main()
{
    color = texture(tex, corner);
    color.a *= alpha;
}
