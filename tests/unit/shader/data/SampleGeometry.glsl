#version 120
#extension GL_EXT_geometry_shader4 : enable
// Emits each incoming triangle as a closed outline.
#pragma CV_INPUT_PRIMITIVE_TYPE TRIANGLES
#pragma CV_OUTPUT_PRIMITIVE_TYPE LINE_STRIP
#pragma CV_MAX_OUTPUT_VERTICES 4

varying in vec2 texCoordIn[3];
varying out vec2 texCoord;

void main()
{
    for (int i = 0; i < 4; ++i)
    {
        gl_Position = gl_PositionIn[i % 3];
        texCoord = texCoordIn[i % 3];
        EmitVertex();
    }
    EndPrimitive();
}
