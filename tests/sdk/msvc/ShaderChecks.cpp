// Programs from the packed transport form, whose three 64-bit checksums must arrive whole, their
// uniforms as GLUniformInfo structs, and every uniform setter, each shown by the pixels of a draw.
#include "MsvcPlugin.h"

#include "ShaderTransport.h"

namespace
{
const char kVertex[] = "attribute float shade;\n"
                       "varying float vShade;\n"
                       "void main() { vShade = shade; gl_Position = gl_Vertex; }\n";
// The draw is green only if every part arrives: colour (0, 1, 0, 1) times 0.25 + 0.75 gives opaque
// green, and vShade adds nothing as long as the attribute shade reads 0.
const char kFragment[] = "uniform vec4 colour;\n"
                         "uniform float scale[2];\n"
                         "varying float vShade;\n"
                         "void main() { gl_FragColor = colour * (scale[0] + scale[1]) + vec4(vShade); }\n";

// Two lengths travel with the image: nBytes is the size of the packed form, nTextLength that of
// the text before packing. CreateShader is given both, together with the checksum that the encoder
// produced.
struct PackedSource
{
    BYTE abImage[1024];
    int nBytes;
    int nTextLength;
    UINT64 nChecksum;
};

// The size is tested before encoding, so a text whose packed form exceeds the 1024 bytes of
// abImage gives false without a byte written there. The two lengths are set even then, so a failed
// result must not be passed on.
bool Pack(const char* pszText, int nTextLength, PackedSource* pPacked)
{
    pPacked->nTextLength = nTextLength;
    pPacked->nBytes = ShaderTransport::PackedByteLength(nTextLength);
    return pPacked->nBytes <= static_cast<int>(sizeof(pPacked->abImage)) &&
           ShaderTransport::EncodeShaderSource(pszText, nTextLength, pPacked->abImage, pPacked->nBytes,
                                               &pPacked->nChecksum);
}

// The fragment checksum is a parameter of its own, apart from the one stored in the source, so
// that a caller can hand over an altered one while the rest stays valid. The third source is
// absent: its pointer is NULL and its lengths and checksum are 0.
IGLShader* CreateProgram(const PluginFixture& fixture, const PackedSource& vertex, const PackedSource& fragment,
                         UINT64 nFragmentChecksum)
{
    return fixture.pWarden->CreateShader(fixture.pContext, vertex.abImage, fragment.abImage, NULL, vertex.nBytes,
                                         fragment.nBytes, 0, vertex.nTextLength, fragment.nTextLength, 0,
                                         vertex.nChecksum, nFragmentChecksum, 0, 0, 0);
}

} // namespace

// It stands outside the unnamed namespaces because PackedOneChecks.cpp uses it too. A const at
// namespace scope is internal to its file by default, so the external linkage depends on an
// earlier extern declaration being visible here.
const char kPlainVertex[] = "void main() { gl_Position = gl_Vertex; }";

namespace
{
// A uniform of every setter's type, each adding its part to one channel of the colour.
const char kEverySetter[] = "uniform int i1; uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4;\n"
                            "uniform vec2 f2; uniform vec3 f3; uniform mat2 m2; uniform mat3 m3; uniform mat4 m4;\n"
                            "uniform sampler2D source;\n"
                            "void main() {\n"
                            "    float red = float(i1 + i2.y + i3.z + i4.w) / 255.0;\n"
                            "    float green = f2.y + f3.z + m2[1][1] + m3[2][2] + m4[3][3];\n"
                            "    gl_FragColor = vec4(red, green, texture2D(source, vec2(0.5)).b, 1.0);\n"
                            "}\n";

// The program's colour over a 4x4 target; 0 when the pixels differ.
DWORD DrawnColour(const PluginFixture& fixture)
{
    TextureHandle target = fixture.pWarden->CreateTexture(fixture.pContext, "", 4, 4, PF_BGRA8, NULL, 0, 0, NULL);
    CHECK(fixture.pWarden->SetRenderTarget(fixture.pContext, &target, 0, false, false));
    glViewport(0, 0, 4, 4);
    // The vertex shaders pass gl_Vertex through untransformed, so a rectangle from -1 to 1 covers
    // the whole viewport and each of the 16 pixels takes the program's colour. The program has to
    // be in use before this function is called.
    glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
    CHECK(fixture.pWarden->SetRenderTarget(fixture.pContext, NULL, 0, false, false));
    DWORD adwBack[16] = {};
    // The row length is 4 pixels of 4 bytes, 16 in total. The target has already been taken off
    // the draw binding when it is read.
    CHECK(fixture.pWarden->DumpTexture(fixture.pContext, &target, 4, 4, 16, adwBack));
    fixture.pWarden->ReleaseTexture(&target);
    for (int i = 1; i < 16; ++i)
        if (adwBack[i] != adwBack[0])
            return 0;
    return adwBack[0];
}

// The pixel is 0xAARRGGBB, so the shifts are 0 for blue, 8 for green, 16 for red and 24 for alpha.
// The cast drops what lies above the low byte: 0xFF6433C8 shifted by 16 is 0xFF64, which becomes
// 0x64, or 100.
BYTE Channel(DWORD dwPixel, int nShift)
{
    return static_cast<BYTE>(dwPixel >> nShift);
}

void CheckEverySetter(const PluginFixture& fixture, IGLShader* pShader)
{
    // The value 200 is 0x000000C8, so only the lowest byte, blue, is set. The shader reads that
    // channel alone from the texture.
    const DWORD dwSourceBlue = 200;
    TextureHandle source = fixture.pWarden->CreateTexture(fixture.pContext, "", 1, 1, PF_BGRA8, &dwSourceBlue, 0, 0, NULL);
    if (!CHECK(source.pTexture && source.pTexture->SetFilter(GL_NEAREST)))
        return;
    CHECK(pShader->Use());
    // Each integer vector carries its number in the last component and zeros before it, so a
    // dropped or shifted argument changes red. The sum is 10 + 20 + 30 + 40 = 100, which the
    // shader divides by 255 to give a red byte of 100.
    CHECK(pShader->SetUniform1i("i1", 10) && pShader->SetUniform2i("i2", 0, 20) &&
          pShader->SetUniform3i("i3", 0, 0, 30) && pShader->SetUniform4i("i4", 0, 0, 0, 40));
    const float af2[] = {0.0f, 0.04f};
    // Only the last diagonal element is set: index 3 of 4, 8 of 9 and 15 of 16. That element stays
    // in place when a matrix is transposed, so these checks say nothing about row or column order.
    const float afMatrix2[4] = {0.0f, 0.0f, 0.0f, 0.04f};
    float afMatrix3[9] = {};
    afMatrix3[8] = 0.04f;
    float afMatrix4[16] = {};
    afMatrix4[15] = 0.04f;
    CHECK(pShader->SetUniform2f("f2", af2[0], af2[1]) && pShader->SetUniform3f("f3", 0.0f, 0.0f, 0.04f));
    CHECK(pShader->SetUniformMatrix2("m2", afMatrix2) && pShader->SetUniformMatrix3("m3", afMatrix3) &&
          pShader->SetUniformMatrix4("m4", afMatrix4));
    CHECK(pShader->SetUniformTexture("source", source.pTexture));
    const DWORD dwColour = DrawnColour(fixture);
    // Green is the sum of five parts of 0.04, which is 0.2, or 51 of 255. One step either way is
    // allowed for rounding; a single missing part would give about 41 and fail.
    const int nGreen = Channel(dwColour, 8);
    CHECK(Channel(dwColour, 24) == 255 && Channel(dwColour, 16) == 100 && nGreen >= 50 && nGreen <= 52 &&
          Channel(dwColour, 0) == dwSourceBlue);
    CHECK(fixture.pContext->UseShader(NULL));
    fixture.pWarden->ReleaseTexture(&source);
}

// The search goes by name, so the callers do not depend on the order in which the uniforms are
// listed. The result points into the caller's array and lives no longer than it does.
const GLUniformInfo* FindUniform(const GLUniformInfo* pInfos, unsigned nCount, const char* pszName)
{
    for (unsigned i = 0; i < nCount; ++i)
        if (lstrcmpA(pInfos[i].szName, pszName) == 0)
            return &pInfos[i];
    return NULL;
}

void CheckUniformsAndDraw(const PluginFixture& fixture, IGLShader* pShader)
{
    GLUniformInfo aInfos[4] = {};
    // With NULL the call only counts. The elements of an array count separately: colour, scale[0]
    // and scale[1] make 3, so the array of 4 has one to spare.
    CHECK(pShader->GetUniforms(NULL) == 3 && pShader->GetUniforms(aInfos) == 3);
    const GLUniformInfo* pColour = FindUniform(aInfos, 3, "colour");
    const GLUniformInfo* pScale = FindUniform(aInfos, 3, "scale[1]");
    CHECK(pColour && pColour->nType == GL_FLOAT_VEC4 && pScale && pScale->nType == GL_FLOAT);
    int nLocation = -1;
    CHECK(pShader->GetAttribLocation("shade", &nLocation) && nLocation >= 0);
    // Setting -1 again clears the location found above, so the next check shows that a failed
    // lookup leaves the caller's variable alone.
    nLocation = -1;
    CHECK(!pShader->GetAttribLocation("missing", &nLocation) && nLocation == -1);
    CHECK(pShader->GetInputPrimitiveType() == 0);

    CHECK(pShader->Use());
    GLint nProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    CHECK(nProgram != 0);
    CHECK(pShader->SetUniform4f("colour", 0.0f, 1.0f, 0.0f, 1.0f));
    CHECK(pShader->SetUniform1f("scale[0]", 0.25f) && pShader->SetUniform1f("scale[1]", 0.75f));
    // A name the program lacks is refused, and the draw that follows shows that the refused call
    // did not disturb the values set before it.
    CHECK(!pShader->SetUniform1f("missing", 1.0f));
    CHECK(DrawnColour(fixture) == 0xFF00FF00u);

    CHECK(fixture.pContext->UseShader(NULL));
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    CHECK(nProgram == 0);
}
} // namespace

void CheckShaderSlots(const PluginFixture& fixture)
{
    static PackedSource vertex;
    static PackedSource fragment;
    // The sizes are reduced by one to leave out the terminating zero, which is not part of the
    // text.
    if (!CHECK(Pack(kVertex, sizeof(kVertex) - 1, &vertex) && Pack(kFragment, sizeof(kFragment) - 1, &fragment)))
        return;
    // A checksum that differs in its high half alone is refused: the whole 64 bits were compared.
    CHECK(CreateProgram(fixture, vertex, fragment, fragment.nChecksum ^ (1ULL << 40)) == NULL);

    IGLShader* pShader = CreateProgram(fixture, vertex, fragment, fragment.nChecksum);
    if (!CHECK(pShader && pShader->IsValid()))
        return;
    CheckUniformsAndDraw(fixture, pShader);
    CHECK(fixture.pWarden->ReleaseShader(pShader));
    // Asking again with the same sources after the release must give the same object, so a
    // released program is kept for reuse. This second request needs a release of its own.
    CHECK(CreateProgram(fixture, vertex, fragment, fragment.nChecksum) == pShader);
    CHECK(fixture.pWarden->ReleaseShader(pShader));

    // Plain text: byte lengths 0, no checksums.
    IGLShader* pEverySetter = fixture.pWarden->CreateShader(fixture.pContext, kPlainVertex, kEverySetter, NULL, 0, 0,
                                                            0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Ten is four integer uniforms, two float vectors, three matrices and one sampler. A uniform
    // added to kEverySetter changes this count, and one that the shader does not use may be left
    // out by the driver.
    if (!CHECK(pEverySetter && pEverySetter->GetUniforms(NULL) == 10))
        return;
    CheckEverySetter(fixture, pEverySetter);
    CHECK(fixture.pWarden->ReleaseShader(pEverySetter));
}
