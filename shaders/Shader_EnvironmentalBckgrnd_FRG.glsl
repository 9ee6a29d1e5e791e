#version 410
// An equirectangular panorama around the camera, with the zenith at t = 1.

uniform sampler2D texColor;
uniform mat4 invMVP; // Clip space to world, without the camera's translation.

in vec2 o_position;
out vec4 fragColor;

const float PI = 3.141592654;

void main()
{
    vec4 farPoint = invMVP * vec4(o_position, 1.0, 1.0);
    vec3 ray = farPoint.xyz / farPoint.w;
    float azimuth = atan(ray.y, ray.x);
    float elevation = atan(ray.z, length(ray.xy));
    vec2 uv = vec2(fract(-azimuth / (2.0 * PI)), elevation / PI + 0.5);

    // The jump of u at the seam would select the coarsest mip level and draw a line there.
    fragColor = vec4(textureLod(texColor, uv, 0.0).rgb, 0.0);
    gl_FragDepth = 1.0;
}
