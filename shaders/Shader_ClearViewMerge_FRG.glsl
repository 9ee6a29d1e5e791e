#version 410
// Lays the frame drawn so far over a prepared background, by the frame's own alpha.

uniform sampler2D FullTexture;
uniform sampler2D BGTexture;
uniform vec2 fulltex_scale;
uniform vec2 bg_scale;

in vec2 texcoords;
out vec4 fragColor;

void main()
{
    vec4 scene = texture(FullTexture, texcoords * fulltex_scale);
    fragColor = mix(texture(BGTexture, texcoords * bg_scale), scene, scene.a);
}
