// The simulated driver's objects: texel data that reads back exactly, framebuffer completeness and
// blits, buffer contents and mapping, shader compile and link with their uniforms and attributes.
#include "support/SimDriverTest.h"

#include <cstring>
#include <string>
#include <vector>

// Adds a current context to the base fixture, plus helpers that create storage under a name the
// test chooses. The helpers return that name, so they can be nested in an attach call, and they
// leave the object bound.
class SimObjectsTest : public SimDriverTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the context needs the window it creates, and its driver reset
        // would drop a context made earlier.
        SimDriverTest::SetUp();
        MakeCurrentContext();
    }

    // A 2D texture with storage, bound on the active unit.
    static GLuint Texture(GLuint nName, GLenum internalFormat, GLsizei w, GLsizei h)
    {
        glBindTexture(GL_TEXTURE_2D, nName);
        // The null pointer asks for storage without supplying texels; tests that need contents
        // upload them afterwards.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
        return nName;
    }

    // A render buffer with storage.
    GLuint Renderbuffer(GLuint nName, GLenum internalFormat, GLsizei w, GLsizei h, GLsizei nSamples = 0)
    {
        EntryPoints().glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, nName);
        // A sample count of 0 gives ordinary single-sampled storage, so one call serves both
        // kinds.
        EntryPoints().glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, nSamples, internalFormat, w, h);
        return nName;
    }
};

TEST_F(SimObjectsTest, TexelsReadBackExactly)
{
    // 3 × 2 BGRA bytes uploaded with a row length of 4 pixels, read back as RGBA.
    const GLubyte bgra[2][4][4] = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {0, 0, 0, 0}},
                                   {{13, 14, 15, 16}, {17, 18, 19, 20}, {21, 22, 23, 24}, {0, 0, 0, 0}}};
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 2, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    // Makes each source row 4 pixels, or 16 bytes, long although only 3 are used. Without it the
    // second row would be read from the four zero bytes that pad the first.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bgra);
    // Zero means that rows are as wide as the image again. The setting belongs to the context and
    // would otherwise affect later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLubyte rgba[2][3][4];
    // A row is 3 × 4 = 12 bytes, already a multiple of the default pack alignment of 4, so the
    // result fits the array without padding.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Red is the third byte in BGRA order and the first in RGBA, hence index 2 against
            // index 0; green and alpha keep their places.
            EXPECT_EQ(rgba[y][x][0], bgra[y][x][2]);
            EXPECT_EQ(rgba[y][x][1], bgra[y][x][1]);
            EXPECT_EQ(rgba[y][x][2], bgra[y][x][0]);
            EXPECT_EQ(rgba[y][x][3], bgra[y][x][3]);
        }
    GLint nFormat = 0, nWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &nFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    EXPECT_EQ(nFormat, GL_RGBA8);
    EXPECT_EQ(nWidth, 3);

    // Precision follows the internal format: floats exact, half floats rounded, bytes quantised.
    struct Precision
    {
        GLenum internalFormat;
        GLfloat fIn;
        GLfloat fOut;
    };
    // Half floats near 0.1 are 1/16384 apart, so 0.1 becomes 1638/16384 = 0.0999755859375. In a
    // byte, 0.5 × 255 = 127.5 rounds up to 128, and 2.0 is clamped to 1.0 first.
    const Precision precisions[] = {{GL_RGBA32F_ARB, 0.1f, 0.1f},
                                    {GL_RGBA32F_ARB, 7.5f, 7.5f},
                                    {GL_RGBA16F_ARB, 0.1f, 0.0999755859375f},
                                    {GL_RGBA8, 0.5f, 128.0f / 255.0f},
                                    {GL_RGBA8, 2.0f, 1.0f}};
    for (const Precision& p : precisions)
    {
        const GLfloat in[4] = {p.fIn, p.fIn, p.fIn, p.fIn};
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(p.internalFormat), 1, 1, 0, GL_RGBA, GL_FLOAT, in);
        GLfloat out[4] = {0, 0, 0, 0};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out);
        // Compared exactly on purpose: a tolerance would hide the rounding this table is about.
        EXPECT_EQ(out[0], p.fOut) << std::hex << p.internalFormat << " " << p.fIn;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimObjectsTest, ReadPixelsThroughAFramebuffer)
{
    const GLEntryPoints& gl = EntryPoints();
    // An alpha texture and a colour texture read back channel by channel with a pack row length.
    // Rows of 2 bytes start 4 bytes apart: the default unpack alignment is 4.
    const GLubyte alpha[6] = {10, 20, 0, 0, 30, 40};
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha);
    GLuint nFramebuffer = 0;
    gl.glGenFramebuffersEXT(1, &nFramebuffer);
    // Only the read binding changes, which is the one glReadPixels uses; drawing still goes to the
    // window's framebuffer.
    gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, nFramebuffer);
    gl.glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 1, 0);
    ASSERT_EQ(gl.glCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLubyte read[2][4] = {{0}};
    // With one byte per pixel, a row length of 4 places the second row at byte 4, which is
    // read[1]. The two bytes left over in each row are not compared.
    glPixelStorei(GL_PACK_ROW_LENGTH, 4);
    glReadPixels(0, 0, 2, 2, GL_ALPHA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(std::vector<GLubyte>(read[0], read[0] + 2), (std::vector<GLubyte>{10, 20}));
    EXPECT_EQ(std::vector<GLubyte>(read[1], read[1] + 2), (std::vector<GLubyte>{30, 40})) << "rows 4 pixels apart";
    // The earlier read left 10 in read[0][0], so the 0 shows that a value was really written for
    // the missing channel.
    glReadPixels(0, 0, 2, 1, GL_RED, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(read[0][0], 0) << "an alpha image has no red";

    const GLfloat color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Texture(2, GL_RGBA32F_ARB, 1, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_FLOAT, color);
    // Replaces the alpha texture on the same attachment point; the framebuffer stays bound for
    // reading.
    gl.glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 2, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const std::pair<GLenum, GLfloat> channels[] = {
        {GL_RED, 0.25f}, {GL_GREEN, 0.5f}, {GL_BLUE, 0.75f}, {GL_ALPHA, 1.0f}};
    for (const auto& channel : channels)
    {
        // Outside the range of the expected values, so a read that writes nothing is noticed.
        GLfloat fValue = -1.0f;
        glReadPixels(0, 0, 1, 1, channel.first, GL_FLOAT, &fValue);
        EXPECT_EQ(fValue, channel.second) << std::hex << channel.first;
    }
    GLubyte bgra[4];
    glReadPixels(0, 0, 1, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bgra);
    // In BGRA order: 0.75 × 255 = 191.25 gives 191, 0.5 gives 127.5 and rounds to 128, 0.25 gives
    // 63.75 and rounds to 64, and 1.0 gives 255.
    EXPECT_EQ(std::vector<GLubyte>(bgra, bgra + 4), (std::vector<GLubyte>{191, 128, 64, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimObjectsTest, FramebufferCompleteness)
{
    const GLEntryPoints& gl = EntryPoints();
    // One image to attach: bTexture chooses a texture or a render buffer, and nSize is both its
    // width and its height. nSamples is used for render buffers only.
    struct Attach
    {
        GLenum attachment;
        bool bTexture;
        GLenum internalFormat;
        GLsizei nSize;
        GLsizei nSamples;
    };
    struct Case
    {
        const char* pszWhat;
        std::vector<Attach> attachments;
        GLenum expected;
    };
    const GLenum kColor = GL_COLOR_ATTACHMENT0_EXT, kColor1 = GL_COLOR_ATTACHMENT1_EXT,
                 kDepth = GL_DEPTH_ATTACHMENT_EXT;
    // Each incomplete case breaks a single rule, so the expected status does not depend on the
    // order in which the driver checks them. A new case should keep to that.
    const Case cases[] = {
        {"nothing attached", {}, GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT},
        {"colour texture", {{kColor, true, GL_RGBA8, 16, 0}}, GL_FRAMEBUFFER_COMPLETE_EXT},
        {"colour texture and depth",
         {{kColor, true, GL_RGBA8, 16, 0}, {kDepth, false, GL_DEPTH_COMPONENT, 16, 0}},
         GL_FRAMEBUFFER_COMPLETE_EXT},
        {"multisampled colour and depth",
         {{kColor, false, GL_RGBA, 16, 4}, {kDepth, false, GL_DEPTH_COMPONENT, 16, 4}},
         GL_FRAMEBUFFER_COMPLETE_EXT},
        {"sizes differ",
         {{kColor, true, GL_RGBA8, 16, 0}, {kDepth, false, GL_DEPTH_COMPONENT, 8, 0}},
         GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT},
        {"depth image on the colour point",
         {{kColor, false, GL_DEPTH_COMPONENT, 16, 0}},
         GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT},
        {"render buffer without storage", {{kColor, false, GL_RGBA, 0, 0}}, GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT},
        {"colour formats differ",
         {{kColor, true, GL_RGBA8, 16, 0}, {kColor1, true, GL_RGBA32F_ARB, 16, 0}},
         GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT},
        {"depth only, draw buffer still colour 0",
         {{kDepth, false, GL_DEPTH_COMPONENT, 16, 0}},
         GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT},
        {"sample counts differ",
         {{kColor, false, GL_RGBA, 16, 4}, {kDepth, false, GL_DEPTH_COMPONENT, 16, 0}},
         GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty driver, so neither images nor attachments carry over and
        // the names can start at 1 again.
        m_sim.Reset();
        MakeCurrentContext();
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 100);
        GLuint nName = 1;
        for (const Attach& a : c.attachments)
        {
            // The helper runs as an argument, before the attach call itself, so the image already
            // has its storage when it is attached.
            if (a.bTexture)
                gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, a.attachment, GL_TEXTURE_2D,
                                             Texture(nName++, a.internalFormat, a.nSize, a.nSize), 0);
            else
                gl.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, a.attachment, GL_RENDERBUFFER_EXT,
                                                Renderbuffer(nName++, a.internalFormat, a.nSize, a.nSize, a.nSamples));
        }
        // Attaching an unsuitable image is not an error in itself; the fault is reported only
        // through the status queried next.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.pszWhat;
        EXPECT_EQ(gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), c.expected) << c.pszWhat;
    }

    // Deleting an attached texture while the framebuffer is bound detaches it.
    m_sim.Reset();
    MakeCurrentContext();
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 1);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, kColor, GL_TEXTURE_2D, Texture(1, GL_RGBA8, 4, 4), 0);
    ASSERT_EQ(gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    const GLuint nTexture = 1;
    glDeleteTextures(1, &nTexture);
    EXPECT_EQ(gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
              static_cast<GLenum>(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT));
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    EXPECT_EQ(gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT))
        << "the window's framebuffer";
}

TEST_F(SimObjectsTest, ClearAndBlitResolveIntoATexture)
{
    const GLEntryPoints& gl = EntryPoints();
    // A multisampled colour buffer cleared to a colour, resolved into a texture of the same size.
    gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 1);
    // Attached through the read target, with 4 samples. Framebuffer 1 stays bound there as the
    // source of both blits.
    gl.glFramebufferRenderbufferEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                    Renderbuffer(1, GL_RGBA8, 4, 4, 4));
    // glClear writes to the draw framebuffer, so framebuffer 1 is bound to that target too while
    // it is cleared.
    gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 1);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Now the targets differ: the blits read from framebuffer 1 and write to framebuffer 2.
    gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 2);
    gl.glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 Texture(5, GL_RGBA8, 4, 4), 0);
    // The target is 2 × 2 for a 4 × 4 source, which would need scaling.
    gl.glBlitFramebufferEXT(0, 0, 4, 4, 0, 0, 2, 2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "a multisampled source does not scale";
    // Equal sizes make this a pure resolve. GL_LINEAR is accepted for a colour blit and has
    // nothing to filter at a scale of 1.
    gl.glBlitFramebufferEXT(0, 0, 4, 4, 0, 0, 4, 4, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLubyte texels[4][4][4];
    // Reads texture 5, which the Texture helper left bound when it was attached.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The corner furthest from the origin is checked, so a blit that stopped short of the full 4 ×
    // 4 would show. The cleared 0.5 comes back as 128.
    EXPECT_EQ(std::vector<GLubyte>(texels[3][3], texels[3][3] + 4), (std::vector<GLubyte>{255, 128, 0, 255}));

    // A single-sampled blit scales with nearest sampling and mirrors.
    const GLubyte source[2][2][4] = {{{1, 0, 0, 0}, {2, 0, 0, 0}}, {{3, 0, 0, 0}, {4, 0, 0, 0}}};
    gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 3);
    gl.glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 Texture(6, GL_RGBA8, 2, 2), 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, source);
    // The target x runs from 4 down to 0, which mirrors the image, and each source texel covers 2
    // × 2 target texels. Framebuffer 2 is still bound for drawing.
    gl.glBlitFramebufferEXT(0, 0, 2, 2, 4, 0, 0, 4, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Texture 6 was left bound by the helper, so the blit's target has to be bound again before it
    // is read.
    glBindTexture(GL_TEXTURE_2D, 5);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0][3][0], 1) << "mirrored in x";
    EXPECT_EQ(texels[0][0][0], 2);
    // Row 3 comes from source row 1, and mirrored column 2 from source column 0, where the value
    // is 3.
    EXPECT_EQ(texels[3][2][0], 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimObjectsTest, BufferContentsMappingAndPixelBuffers)
{
    const GLEntryPoints& gl = EntryPoints();

    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
    // Exactly eight characters are stored, without the terminator.
    gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, 8, "abcdefgh", GL_DYNAMIC_DRAW_ARB);
    // Offset 2 and length 3 replace "cde" and leave the bytes on both sides as they were.
    gl.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 2, 3, "XYZ");
    // One byte larger than the buffer and zeroed, so the copied text stays terminated for the
    // string comparison.
    char text[9] = {0};
    gl.glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 8, text);
    EXPECT_STREQ(text, "abXYZfgh");
    GLint nUsage = 0;
    gl.glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB, &nUsage);
    EXPECT_EQ(nUsage, GL_DYNAMIC_DRAW_ARB);

    char* pMapped = static_cast<char*>(gl.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_WRITE_ARB));
    ASSERT_NE(pMapped, nullptr);
    EXPECT_EQ(std::string(pMapped, 8), "abXYZfgh");
    pMapped[0] = '!';
    // Refused while the buffer is mapped; the same read is repeated after the unmap, where it must
    // deliver the changed byte.
    gl.glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 1, text);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "no reads while mapped";
    EXPECT_EQ(gl.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB), GL_TRUE);
    gl.glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 1, text);
    EXPECT_EQ(text[0], '!') << "writes through the mapping stay";

    // Pixels go through a bound unpack buffer, where the pointer is an offset.
    const GLubyte pixels[8] = {0, 0, 0, 0, 10, 20, 30, 40};
    gl.glBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 2);
    gl.glBufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, 8, pixels, GL_STREAM_DRAW_ARB);
    glBindTexture(GL_TEXTURE_2D, 1);
    // Offset 4 plus one texel of 4 bytes ends exactly at byte 8, the size of the buffer, and is
    // therefore still allowed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<const void*>(4));
    // Offset 6 plus 4 bytes ends at 10, beyond the 8 available. It aims at level 1, so level 0
    // keeps the texel that is read back below.
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<const void*>(6));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "reads past the buffer's end";
    gl.glBindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
    GLubyte texel[4] = {0};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(std::vector<GLubyte>(texel, texel + 4), (std::vector<GLubyte>{10, 20, 30, 40}));
}

TEST_F(SimObjectsTest, ShaderCompileLinkUniformsAndAttributes)
{
    const GLEntryPoints& gl = EntryPoints();

    // Hands back the shader whether or not it compiled; callers ask for the status themselves. The
    // null length array means that the source is zero-terminated.
    const auto compile = [&](GLenum type, const char* pszSource) {
        const GLhandleARB hShader = gl.glCreateShaderObjectARB(type);
        gl.glShaderSourceARB(hShader, 1, &pszSource, nullptr);
        gl.glCompileShaderARB(hShader);
        return hShader;
    };
    const auto status = [&](GLhandleARB hObject, GLenum name) {
        // Stays -1 if the query is refused, which tells an error apart from a status of 0.
        GLint nValue = -1;
        gl.glGetObjectParameterivARB(hObject, name, &nValue);
        return nValue;
    };
    const char* pszVertex = "attribute vec4 position;\nattribute vec2 uv;\nuniform mat4 transform;\n"
                            "void main() { gl_Position = gl_ModelViewMatrix * transform * position; }\n";
    // The commented declaration is bait for the simulated parser. image is declared but not used
    // in main, yet it is expected in the list below: the model goes by declarations, not by use.
    const char* pszFragment = "uniform vec4 color; // a comment with uniform float hidden;\n"
                              "uniform float weights[3];\nuniform sampler2D image;\n"
                              "void main() { gl_FragColor = color * weights[0]; }\n";

    const GLhandleARB hBroken = compile(GL_FRAGMENT_SHADER_ARB, "void main() {}\n#error not today\n");
    EXPECT_EQ(status(hBroken, GL_OBJECT_COMPILE_STATUS_ARB), 0);
    char szLog[256] = {0};
    gl.glGetInfoLogARB(hBroken, sizeof(szLog), nullptr, szLog);
    EXPECT_NE(std::string(szLog).find("#error not today"), std::string::npos) << szLog;
    // The reported length includes the terminating zero, hence the + 1. A shader without messages
    // reports 0, not 1, as checked for the vertex shader below.
    EXPECT_EQ(status(hBroken, GL_OBJECT_INFO_LOG_LENGTH_ARB), static_cast<GLint>(std::strlen(szLog) + 1));

    const GLhandleARB hVertex = compile(GL_VERTEX_SHADER_ARB, pszVertex);
    const GLhandleARB hFragment = compile(GL_FRAGMENT_SHADER_ARB, pszFragment);
    EXPECT_EQ(status(hVertex, GL_OBJECT_COMPILE_STATUS_ARB), 1);
    EXPECT_EQ(status(hVertex, GL_OBJECT_INFO_LOG_LENGTH_ARB), 0);

    // Pairs the good vertex shader with the broken fragment shader, so the link can only fail
    // because of the latter. The vertex shader is then attached to a second program as well.
    const GLhandleARB hFailing = gl.glCreateProgramObjectARB();
    gl.glAttachObjectARB(hFailing, hVertex);
    gl.glAttachObjectARB(hFailing, hBroken);
    gl.glLinkProgramARB(hFailing);
    EXPECT_EQ(status(hFailing, GL_OBJECT_LINK_STATUS_ARB), 0) << "a failed stage fails the link";
    EXPECT_GT(status(hFailing, GL_OBJECT_INFO_LOG_LENGTH_ARB), 0);

    const GLhandleARB hProgram = gl.glCreateProgramObjectARB();
    gl.glAttachObjectARB(hProgram, hVertex);
    gl.glAttachObjectARB(hProgram, hFragment);
    // Has to come before the link, because bound attribute locations take effect only when a
    // program is linked.
    gl.glBindAttribLocationARB(hProgram, 5, "uv");
    gl.glLinkProgramARB(hProgram);
    ASSERT_EQ(status(hProgram, GL_OBJECT_LINK_STATUS_ARB), 1);

    // Declared uniforms in order, arrays reported as their first element, used built-ins last.
    const std::vector<std::pair<std::string, GLint>> expected = {
        {"transform", 1}, {"color", 1}, {"weights[0]", 3}, {"image", 1}, {"gl_ModelViewMatrix", 1}};
    ASSERT_EQ(status(hProgram, GL_OBJECT_ACTIVE_UNIFORMS_ARB), static_cast<GLint>(expected.size()));
    // The longest name is gl_ModelViewMatrix with 18 characters, plus one for the terminator.
    EXPECT_EQ(status(hProgram, GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB), 19);
    for (GLuint i = 0; i < expected.size(); ++i)
    {
        char szName[64] = {0};
        GLint nSize = 0;
        GLenum type = 0;
        gl.glGetActiveUniformARB(hProgram, i, sizeof(szName), nullptr, &nSize, &type, szName);
        EXPECT_EQ(szName, expected[i].first);
        EXPECT_EQ(nSize, expected[i].second) << szName;
    }
    // Array elements have consecutive locations starting at that of the plain name. Three elements
    // give the indices 0 to 2, so index 3 has none.
    EXPECT_EQ(gl.glGetUniformLocationARB(hProgram, "weights[2]"), gl.glGetUniformLocationARB(hProgram, "weights") + 2);
    EXPECT_EQ(gl.glGetUniformLocationARB(hProgram, "weights[3]"), -1);
    EXPECT_EQ(gl.glGetUniformLocationARB(hProgram, "hidden"), -1) << "comments are not declarations";
    // Built-ins are listed among the active uniforms but have no location, as they cannot be set
    // with glUniform calls.
    EXPECT_EQ(gl.glGetUniformLocationARB(hProgram, "gl_ModelViewMatrix"), -1);

    // The glUniform calls take no program and act on the current one, so it has to be made current
    // first.
    gl.glUseProgramObjectARB(hProgram);
    const GLint nColor = gl.glGetUniformLocationARB(hProgram, "color");
    gl.glUniform4fARB(nColor, 0.1f, 0.2f, 0.3f, 0.4f);
    GLfloat values[4] = {0, 0, 0, 0};
    gl.glGetUniformfvARB(hProgram, nColor, values);
    EXPECT_EQ(std::vector<GLfloat>(values, values + 4), (std::vector<GLfloat>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.glUniform1fARB(nColor, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "wrong size for a vec4";
    // Checked for errors right after the valid call, so that the error from the float below cannot
    // be confused with it.
    gl.glUniform1iARB(gl.glGetUniformLocationARB(hProgram, "image"), 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "samplers take integers";
    gl.glUniform1fARB(gl.glGetUniformLocationARB(hProgram, "image"), 3.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "but not floats";
    gl.glUniform1fARB(-1, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "location -1 is ignored";

    EXPECT_EQ(gl.glGetAttribLocationARB(hProgram, "uv"), 5) << "a bound location";
    // Location 5 was taken by uv, so position gets the first one free, 0.
    EXPECT_EQ(gl.glGetAttribLocationARB(hProgram, "position"), 0) << "the lowest free location";
    EXPECT_EQ(gl.glGetAttribLocationARB(hProgram, "normal"), -1);

    // A program deleted while current stays until it is no longer current.
    gl.glDeleteObjectARB(hProgram);
    // The handle still answers queries after the deletion, now marked as deleted, because the
    // program is current.
    EXPECT_EQ(status(hProgram, GL_OBJECT_DELETE_STATUS_ARB), 1);
    gl.glUseProgramObjectARB(0);
    // Called only for the error it should raise, since the handle is no longer known; the returned
    // -1 is ignored.
    status(hProgram, GL_OBJECT_DELETE_STATUS_ARB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)) << "gone once no longer current";
}

TEST_F(SimObjectsTest, GeometryProgramNeedsOutputVertices)
{
    const GLEntryPoints& gl = EntryPoints();

    // The shader gets no source at all. The test is about the program's parameters, and nothing
    // but the vertex count changes the outcome of the two links.
    const GLhandleARB hGeometry = gl.glCreateShaderObjectARB(GL_GEOMETRY_SHADER_EXT);
    gl.glCompileShaderARB(hGeometry);
    const GLhandleARB hProgram = gl.glCreateProgramObjectARB();
    gl.glAttachObjectARB(hProgram, hGeometry);
    // Starts at -1, so the 0 checked below is an answer from the driver and not a value left over.
    GLint nLinked = -1;
    gl.glLinkProgramARB(hProgram);
    gl.glGetObjectParameterivARB(hProgram, GL_OBJECT_LINK_STATUS_ARB, &nLinked);
    EXPECT_EQ(nLinked, 0);

    // A strip is valid as an output type but not as an input type. The refused call leaves the
    // input type as it was, and the later link still succeeds.
    gl.glProgramParameteriEXT(hProgram, GL_GEOMETRY_INPUT_TYPE_EXT, GL_LINE_STRIP);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)) << "not an input primitive";
    gl.glProgramParameteriEXT(hProgram, GL_GEOMETRY_OUTPUT_TYPE_EXT, GL_LINE_STRIP);
    // This is what the first link lacked. The parameters count from the next link on, so the
    // program has to be linked again.
    gl.glProgramParameteriEXT(hProgram, GL_GEOMETRY_VERTICES_OUT_EXT, 12);
    gl.glLinkProgramARB(hProgram);
    gl.glGetObjectParameterivARB(hProgram, GL_OBJECT_LINK_STATUS_ARB, &nLinked);
    EXPECT_EQ(nLinked, 1);
    GLint nOutput = 0, nVertices = 0;
    gl.glGetObjectParameterivARB(hProgram, GL_GEOMETRY_OUTPUT_TYPE_EXT, &nOutput);
    gl.glGetObjectParameterivARB(hProgram, GL_GEOMETRY_VERTICES_OUT_EXT, &nVertices);
    EXPECT_EQ(nOutput, GL_LINE_STRIP);
    EXPECT_EQ(nVertices, 12);

    // Comes last because everything above needs the extension. The entry points in gl can still be
    // called; creating the shader is refused with a handle of 0 and an error.
    m_sim.RemoveExtension("GL_EXT_geometry_shader4");
    EXPECT_EQ(gl.glCreateShaderObjectARB(GL_GEOMETRY_SHADER_EXT), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "geometry shaders need their extension";
}
