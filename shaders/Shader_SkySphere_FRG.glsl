#version 410
// The panorama of a scan, looked up by the direction of each pixel's ray from the scanner. The overlay pass maps the
// selection's picture into its rectangle of angles. With distances it writes each pixel's depth.

uniform mat4 invMVP;
uniform sampler2D panorama;
uniform bool isSelection;
uniform vec4 selectionLimits; // Panorama coordinates of the lower left corner, then of the upper right one.
uniform bool useDepth;
uniform vec2 zNearFar;
uniform sampler2D panoramaDepth;

in vec2 texcoords;
out vec4 color;

const float PI = 3.141592654;

void main()
{
    // No division by w: it leaves the direction as it is, and the length serves the depth below.
    vec4 ray = invMVP * vec4(2.0 * texcoords - 1.0, -1.0, 1.0);
    float depression = atan(-ray.z, length(ray.xy));
    float azimuth = atan(ray.y, ray.x);
    vec2 coords = vec2(1.0 - mod(azimuth / (2.0 * PI) + 1.0, 1.0), -depression / PI + 0.5);

    if (isSelection) {
        coords = mod(coords - selectionLimits.xy, vec2(1.0)) / (selectionLimits.zw - selectionLimits.xy);
        // The selection's picture has its top row first.
        coords.y = 1.0 - coords.y;
    }

    if (useDepth) {
        float n = zNearFar.x, f = zNearFar.y;
        float d = texture(panoramaDepth, coords).r / length(ray.xyz);
        gl_FragDepth = clamp(f * (d - n) / (d * (f - n)), 0.0, 0.9999999);
    } else {
        gl_FragDepth = gl_FragCoord.z;
    }
    color = texture(panorama, coords);
}
