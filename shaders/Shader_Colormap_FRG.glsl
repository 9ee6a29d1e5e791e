#version 410
// The colour maps of the coordinate colourings, for t from 0 to 1; linked into each of them.

uniform float colormap;

const float Rainbow = 0.0;
const float ColdHot = 1.0;

vec3 rainbow(float t)
{
    vec3 rising = 4.0 * t + vec3(-1.5, -0.5, 0.5);
    vec3 falling = -4.0 * t + vec3(4.5, 3.5, 2.5);
    return clamp(min(rising, falling), 0.0, 1.0);
}

// Each channel of the cold-hot map is a piecewise polynomial on a scale of 0 to 255.
float coldHotRed(float t)
{
    if (t < 0.103369957)
        return 130.25641 * t + 30.8518519;
    if (t < 0.203752607)
        return 338.458128 * t + 9.33004926;
    if (t < 0.297326773)
        return (-106.345055 * t + 593.327253) * t - 38.1852747;
    if (t < 0.402910918)
        return 668.959707 * t - 70.0740741;
    if (t < 0.500671549)
        return 487.348696 * t + 3.09898551;
    if (t < 0.60043969)
        return -68.58 * t + 281.436667;
    if (t < 0.702576607)
        return -181.331702 * t + 349.137264;
    if (t < 0.901040703)
        return (206.124143 * t - 578.166907) * t + 526.198654;
    return -736.990769 * t + 836.652308;
}

float coldHotGreen(float t)
{
    if (t < 0.098816405)
        return 241.408547 * t + 0.35042735;
    if (t < 0.500081629)
        return ((((19853.1871 * t - 26410.8262) * t + 11099.1786) * t - 1929.58445) * t + 839.569643) * t - 48.2944518;
    if (t < 0.892235547)
        return (((6167.12687 * t - 15908.4026) * t + 14517.2137) * t - 5809.44127) * t + 1124.77959;
    return -528.313797 * t + 578.4593;
}

float coldHotBlue(float t)
{
    if (t < 0.0977183211)
        return 760.263248 * t + 102.931624;
    if (t < 0.301716211)
        return (-254.380939 * t + 429.911571) * t + 137.642086;
    if (t < 0.401420579)
        return 86.7103448 * t + 218.034483;
    if (t < 0.501993223)
        return -61.5461538 * t + 277.547692;
    if (t < 0.596948388)
        return -377.588523 * t + 436.19882;
    if (t < 0.80460601)
        return (-651.345898 * t + 209.780968) * t + 317.674952;
    return -308.431855 * t + 312.956742;
}

vec3 coldHot(float t)
{
    return clamp(vec3(coldHotRed(t), coldHotGreen(t), coldHotBlue(t)) / 255.0, 0.0, 1.0);
}

// The linear map runs from black to `linearColor`.
vec3 mapToColor(float t, vec3 linearColor)
{
    if (colormap == Rainbow)
        return rainbow(t);
    if (colormap == ColdHot)
        return coldHot(t);
    return t * linearColor;
}
