#version 120
// ColourGrade: exposure, contrast, saturation and tint, then a round vignette, as
// examples/effectapi/GradeParameters.h describes them. Shipped packed by shaderpack.
uniform sampler2D source;
uniform float exposure;
uniform float contrast;
uniform float saturation;
uniform vec3 tint;
uniform float vignette;
uniform float aspect;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 texel = texture2D(source, uv);
    vec3 colour = texel.rgb * exp2(exposure);
    colour = (colour - 0.5) * contrast + 0.5;
    float luma = dot(colour, vec3(0.2126, 0.7152, 0.0722));
    colour = mix(vec3(luma), colour, saturation) * tint;
    vec2 offset = (uv - 0.5) * vec2(aspect, 1.0);
    float r = length(offset) / length(vec2(0.5 * aspect, 0.5));
    colour *= 1.0 - vignette * smoothstep(0.3, 1.0, r);
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), texel.a);
}
