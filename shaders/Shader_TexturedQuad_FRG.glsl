#version 410

uniform sampler2D tex;

in OutputVRT
{
    vec2 texCoord;
} vertexIn;

out vec4 color;

void main()
{
    color = texture(tex, vertexIn.texCoord);
}
