// The simulated driver's context state: bindings of every kind as glGet reports them, blend state,
// matrix and attribute stacks, pixel store, and the GL errors its commands raise.
#include "support/SimDriverTest.h"

#include <functional>
#include <string>
#include <vector>

// Runs GL commands against the driver and checks their effect by reading the state back through
// Integer, glGetFloatv or glIsEnabled. SetUp makes a context current before the test body, so a
// body starts from the default state and can call GL and EntryPoints at once. GL holds an error
// until it is read, so a check for GL_NO_ERROR after a run of valid commands covers the commands
// since the previous read. The table of failing commands resets the driver before each case, which
// keeps objects and bindings of one case out of the next.
class SimStateTest : public SimDriverTest
{
protected:
    void SetUp() override
    {
        // The context comes last because the test bodies cannot do without it: with none current,
        // even glGetError answers GL_INVALID_OPERATION.
        SimDriverTest::SetUp();
        MakeCurrentContext();
    }

    // Reading clears the flag, so a call uses up the pending error. Call it once per expected
    // error; a second call checks that nothing else is pending.
    static GLenum Error() { return glGetError(); }
};

TEST_F(SimStateTest, TextureBindingsPerUnit)
{
    const GLEntryPoints& gl = EntryPoints();
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, 5);
    // Bindings and their queries follow the active unit. From here glBindTexture changes unit 3,
    // while unit 0 keeps texture 5 for the check after switching back.
    gl.glActiveTextureARB(GL_TEXTURE3_ARB);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "each unit has its own binding";
    glBindTexture(GL_TEXTURE_2D, 6);
    // 1D and 2D are separate binding points of one unit, so 7 joins 6 instead of replacing it. The
    // name has to be a new one: its first bind made 6 a 2D texture, and binding it as 1D would be
    // an error.
    glBindTexture(GL_TEXTURE_1D, 7);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE3_ARB);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 6);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_1D), 7);
    gl.glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 5);

    const GLuint nDeleted = 6;
    // Unit 0 is active here but 6 is bound on unit 3, so the delete has to reach a unit that is
    // not active. Only after the switch to unit 3 can the query show it.
    glDeleteTextures(1, &nDeleted);
    gl.glActiveTextureARB(GL_TEXTURE3_ARB);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "deleting unbinds on every unit";
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimStateTest, FramebufferBindingsPlainDrawAndRead)
{
    const GLEntryPoints& gl = EntryPoints();
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 4);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 4);
    EXPECT_EQ(Integer(GL_READ_FRAMEBUFFER_BINDING_EXT), 4) << "GL_FRAMEBUFFER binds both";
    // Draw and read get different names so that the delete below can be seen to reset one binding
    // alone: 6 goes back to 0 and 5 stays.
    gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 5);
    gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 6);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 5);
    EXPECT_EQ(Integer(GL_READ_FRAMEBUFFER_BINDING_EXT), 6);
    const GLuint nRead = 6;
    gl.glDeleteFramebuffersEXT(1, &nRead);
    EXPECT_EQ(Integer(GL_READ_FRAMEBUFFER_BINDING_EXT), 0) << "deleting a bound framebuffer binds 0";
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 5);
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimStateTest, BufferBindingsOfTheFourTargets)
{
    const GLEntryPoints& gl = EntryPoints();
    // Each bind target is paired with the glGet name that reports its binding.
    const std::pair<GLenum, GLenum> targets[] = {
        {GL_ARRAY_BUFFER_ARB, GL_ARRAY_BUFFER_BINDING_ARB},
        {GL_ELEMENT_ARRAY_BUFFER_ARB, GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB},
        {GL_PIXEL_PACK_BUFFER_ARB, GL_PIXEL_PACK_BUFFER_BINDING_ARB},
        {GL_PIXEL_UNPACK_BUFFER_ARB, GL_PIXEL_UNPACK_BUFFER_BINDING_ARB},
    };
    // The name grows from 10 to 13 over the four targets, so a binding left over from an earlier
    // target cannot pass for the current one.
    GLuint nName = 10;
    for (const auto& target : targets)
    {
        gl.glBindBufferARB(target.first, nName);
        EXPECT_EQ(Integer(target.second), static_cast<GLint>(nName)) << std::hex << target.first;
        // The buffer is still bound when it is deleted, which must set the binding back to 0.
        gl.glDeleteBuffersARB(1, &nName);
        EXPECT_EQ(Integer(target.second), 0) << std::hex << target.first;
        ++nName;
    }
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR));

    // Pixel buffers can come from the extension or from GL 2.1 itself. Removing the extension
    // alone leaves the target valid, so this step has to be checked before RemovePixelBuffers
    // takes the other source away as well.
    m_sim.RemoveExtension("GL_ARB_pixel_buffer_object");
    gl.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 1);
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR)) << "pixel buffers are core in GL 2.1";
    gl.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    // An assertion, because the GL_INVALID_ENUM expected below means something only if the support
    // is really gone.
    ASSERT_TRUE(m_sim.RemovePixelBuffers());
    gl.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 1);
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_INVALID_ENUM)) << "before GL 2.1 pixel buffers need their extension";
}

TEST_F(SimStateTest, ProgramAndQueryBindings)
{
    const GLEntryPoints& gl = EntryPoints();

    const GLhandleARB hProgram = gl.glCreateProgramObjectARB();
    // Linking is required before use, even for a program with no shaders attached: an unlinked
    // program is refused with GL_INVALID_OPERATION.
    gl.glLinkProgramARB(hProgram);
    gl.glUseProgramObjectARB(hProgram);
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), static_cast<GLint>(hProgram));
    EXPECT_EQ(gl.glGetHandleARB(GL_PROGRAM_OBJECT_ARB), hProgram);
    gl.glUseProgramObjectARB(0);
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);

    // No check expects -1, so a query that writes nothing is noticed.
    GLint nCurrent = -1;
    gl.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, 3);
    // Queries on different targets may overlap. Query 4 starts while 3 is running, and each target
    // reports its own name.
    gl.glBeginQueryARB(GL_TIME_ELAPSED_EXT, 4);
    gl.glGetQueryivARB(GL_SAMPLES_PASSED_ARB, GL_CURRENT_QUERY_ARB, &nCurrent);
    EXPECT_EQ(nCurrent, 3);
    gl.glGetQueryivARB(GL_TIME_ELAPSED_EXT, GL_CURRENT_QUERY_ARB, &nCurrent);
    EXPECT_EQ(nCurrent, 4);
    // The target is busy with query 3, so starting 5 fails. The first end below then stops the
    // running query, and the second end finds none.
    gl.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, 5);
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "one running query per target";
    gl.glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    gl.glGetQueryivARB(GL_SAMPLES_PASSED_ARB, GL_CURRENT_QUERY_ARB, &nCurrent);
    EXPECT_EQ(nCurrent, 0);
    gl.glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "nothing running";
}

TEST_F(SimStateTest, BlendState)
{
    const GLEntryPoints& gl = EntryPoints();
    // These are the defaults of a new context: source factor one, destination factor zero and
    // addition. They must be read before the calls below change them.
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB_EXT), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA_EXT), GL_ZERO);
    EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB_EXT), GL_FUNC_ADD_EXT);

    glEnable(GL_BLEND);
    // Two components lie outside 0 to 1 on purpose: 2.0 is stored as 1.0 and -1.0 as 0.0, while
    // 0.5 and 1.0 stay as they are.
    gl.glBlendColorEXT(2.0f, -1.0f, 0.5f, 1.0f);
    // The arguments are RGB source, RGB destination, alpha source and alpha destination. All four
    // differ, so a mix-up between them shows in the reads below.
    gl.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparateEXT(GL_FUNC_ADD_EXT, GL_MAX_EXT);
    GLfloat color[4] = {0, 0, 0, 0};
    glGetFloatv(GL_BLEND_COLOR_EXT, color);
    // The parentheses around the expected vector keep the macro from splitting its braces at the
    // commas.
    EXPECT_EQ(std::vector<GLfloat>(color, color + 4), (std::vector<GLfloat>{1.0f, 0.0f, 0.5f, 1.0f})) << "clamped";
    GLint nColor[4] = {0, 0, 0, 0};
    // Colours are converted differently from other state: 1.0 maps to the largest GLint, so the
    // red component, clamped from 2.0, reads as 0x7FFFFFFF.
    glGetIntegerv(GL_BLEND_COLOR_EXT, nColor);
    EXPECT_EQ(nColor[0], 0x7FFFFFFF) << "integer reads scale normalised colours";
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB_EXT), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB_EXT), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA_EXT), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA_EXT), GL_ZERO);
    EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB_EXT), GL_FUNC_ADD_EXT);
    EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA_EXT), GL_MAX_EXT);
    GLfloat fSource = 0.0f;
    // An enumerant read as float is converted by value and not scaled as a colour is: GL_SRC_ALPHA
    // is 0x0302 and comes back as 770.0.
    glGetFloatv(GL_BLEND_SRC_RGB_EXT, &fSource);
    EXPECT_EQ(fSource, static_cast<GLfloat>(GL_SRC_ALPHA));
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimStateTest, MatrixStacks)
{
    // GL matrices are stored by column, so the translation 5, 6, 7 sits in elements 12 to 14.
    // Element 12 alone tells this matrix (5) from the identity (0).
    const GLfloat translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    GLfloat matrix[16];
    glMatrixMode(GL_PROJECTION);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_PROJECTION);
    glLoadMatrixf(translation);
    // A push copies the top matrix, and the depth counts from 1, hence 2 after one push. The
    // glLoadIdentity below overwrites only the copy.
    glPushMatrix();
    EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), 2);
    glLoadIdentity();
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    EXPECT_EQ(matrix[12], 0.0f);
    glPopMatrix();
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    EXPECT_EQ(matrix[12], 5.0f) << "pop restores the pushed matrix";
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_EQ(matrix[12], 0.0f) << "each mode has its own stack";
    // The depth is back at 1, and the last matrix of a stack cannot be popped.
    glPopMatrix();
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_STACK_UNDERFLOW));

    glMatrixMode(GL_TEXTURE);
    // The stack already holds one matrix, so one push fewer than the limit fills it: with a limit
    // of 10, i runs from 1 to 9 and the depth ends at 10. The next push overflows.
    for (int i = 1; i < Integer(GL_MAX_TEXTURE_STACK_DEPTH); ++i)
        glPushMatrix();
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR));
    glPushMatrix();
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_STACK_OVERFLOW));
    const GLEntryPoints& gl = EntryPoints();
    // The stack of unit 0 is full at this point, so a depth of 1 here can only come from a
    // separate stack.
    gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_EQ(Integer(GL_TEXTURE_STACK_DEPTH), 1) << "texture matrices are per unit";
    // Units 0 to N-1 have a texture matrix, where N is the number of coordinate sets, so unit N is
    // the first without one. The unit must still be valid to select, or the check below would read
    // the error of this call. The matrix mode is still GL_TEXTURE.
    gl.glActiveTextureARB(GL_TEXTURE0_ARB + Integer(GL_MAX_TEXTURE_COORDS_ARB));
    glPushMatrix();
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "no texture matrix beyond the coordinate sets";
}

TEST_F(SimStateTest, AttributeStackRestoresPushedGroups)
{
    const GLEntryPoints& gl = EntryPoints();
    glBindTexture(GL_TEXTURE_2D, 3);
    // Texture 3 is bound before the push and so belongs to the saved state. The changes up to the
    // pop touch several attribute groups, which are checked one by one afterwards.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    EXPECT_EQ(Integer(GL_ATTRIB_STACK_DEPTH), 1);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    gl.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    // Texture 4 replaces 3 on unit 0 before the active unit changes, so the pop has to restore
    // both the binding of unit 0 and the active unit.
    glBindTexture(GL_TEXTURE_2D, 4);
    gl.glActiveTextureARB(GL_TEXTURE2_ARB);
    glViewport(1, 2, 3, 4);
    glMatrixMode(GL_PROJECTION);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 100);
    glPopAttrib();

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB_EXT), GL_ONE);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 3);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // A context takes its first viewport from the window it is made current on, so the client
    // rectangle gives the values to expect. Its left and top are 0, which makes right and bottom
    // the width and height.
    RECT rcClient;
    GetClientRect(m_window.Window(), &rcClient);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, rcClient.right, rcClient.bottom}))
        << "back to the window's size";
    EXPECT_EQ(Integer(GL_UNPACK_ROW_LENGTH), 100) << "pixel store is client state, not pushed";

    glPushAttrib(GL_ENABLE_BIT); // only the enables come back
    glEnable(GL_BLEND);
    // The blend factors belong to the colour buffer group and not to GL_ENABLE_BIT, so this change
    // outlives the pop, unlike the same change under GL_ALL_ATTRIB_BITS above.
    gl.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    glPopAttrib();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB_EXT), GL_SRC_ALPHA);
    // Both pushes have been popped, so the stack is empty.
    glPopAttrib();
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
}

TEST_F(SimStateTest, PixelStore)
{
    // Each value differs from the default of its parameter (4 for the alignments, 0 for the rest),
    // so a store without effect fails. The alignments have to be 1, 2, 4 or 8.
    const std::pair<GLenum, GLint> stores[] = {
        {GL_UNPACK_ROW_LENGTH, 100}, {GL_UNPACK_SKIP_ROWS, 2}, {GL_UNPACK_SKIP_PIXELS, 3}, {GL_UNPACK_ALIGNMENT, 1},
        {GL_PACK_ROW_LENGTH, 256},   {GL_PACK_SKIP_ROWS, 4},   {GL_PACK_SKIP_PIXELS, 5},   {GL_PACK_ALIGNMENT, 8},
    };
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(Integer(GL_PACK_ROW_LENGTH), 0);
    for (const auto& store : stores)
    {
        glPixelStorei(store.first, store.second);
        EXPECT_EQ(Integer(store.first), store.second) << std::hex << store.first;
    }
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SimStateTest, ErrorsRaisedWhereGlRaisesThem)
{
    const GLEntryPoints& gl = EntryPoints();

    // One failing command with its label and the error it must raise. Since GL keeps the first
    // error, preparing commands inside act have to succeed, or their error would be read in place
    // of the expected one.
    struct Case
    {
        const char* pszWhat;
        GLenum expected;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"texture bound to another target", GL_INVALID_OPERATION,
         [] {
             glBindTexture(GL_TEXTURE_2D, 9);
             // The first bind made 9 a 2D texture for good, so the 1D target refuses it.
             glBindTexture(GL_TEXTURE_1D, 9);
         }},
        {"bad texture target", GL_INVALID_ENUM, [] { glBindTexture(GL_RGBA, 1); }},
        {"negative texture size", GL_INVALID_VALUE,
         [] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, -1, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); }},
        {"unknown internal format", GL_INVALID_VALUE,
         [] { glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); }},
        {"bad pixel type", GL_INVALID_ENUM,
         [] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_RGBA, nullptr); }},
        {"packed type with three components", GL_INVALID_OPERATION,
         [] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGB, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr); }},
        {"sub-image outside the level", GL_INVALID_VALUE,
         [] {
             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
             // The level is 4 texels wide, and an offset of 2 plus a width of 3 reaches 5. The
             // string holds the 12 bytes of three RGBA texels, so only the range is wrong.
             glTexSubImage2D(GL_TEXTURE_2D, 0, 2, 0, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, "0123456789ab");
         }},
        {"sub-image of a level without image", GL_INVALID_OPERATION,
         [] { glTexSubImage2D(GL_TEXTURE_2D, 3, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, "0123"); }},
        {"bad filter", GL_INVALID_ENUM,
         [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR_MIPMAP_LINEAR); }},
        {"unknown glGet name", GL_INVALID_ENUM,
         [] {
             GLint n;
             glGetIntegerv(0x1234, &n);
         }},
        {"bad unpack alignment", GL_INVALID_VALUE, [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 3); }},
        {"bad blend factor", GL_INVALID_ENUM, [] { glBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE); }},
        {"bad active texture unit", GL_INVALID_ENUM, [&] { gl.glActiveTextureARB(GL_TEXTURE0_ARB + 64); }},
        {"buffer data without a buffer", GL_INVALID_OPERATION,
         [&] {
             gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
             gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, nullptr, GL_STATIC_DRAW_ARB);
         }},
        {"negative buffer size", GL_INVALID_VALUE,
         [&] {
             gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
             gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, -4, nullptr, GL_STATIC_DRAW_ARB);
         }},
        {"bad buffer usage", GL_INVALID_ENUM,
         [&] {
             gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
             gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, nullptr, GL_RGBA);
         }},
        {"sub-data beyond the end", GL_INVALID_VALUE,
         [&] {
             gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
             gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, nullptr, GL_STATIC_DRAW_ARB);
             // Offset 1 plus 4 bytes ends at 5, one past the 4-byte store.
             gl.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 1, 4, "abcd");
         }},
        {"mapping a mapped buffer", GL_INVALID_OPERATION,
         [&] {
             gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 1);
             gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, 4, nullptr, GL_STATIC_DRAW_ARB);
             gl.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_WRITE_ARB);
             gl.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB);
         }},
        {"unmapping an unmapped buffer", GL_INVALID_OPERATION,
         [&] {
             // Buffer 2 is bound first so that the error comes from the missing mapping and not
             // from a missing buffer.
             gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 2);
             gl.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
         }},
        {"attaching to framebuffer 0", GL_INVALID_OPERATION,
         [&] { gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0); }},
        {"attaching a name that is no texture", GL_INVALID_OPERATION,
         [&] {
             // A framebuffer other than 0 must be bound, because attaching to framebuffer 0 raises
             // the same error code and would hide what this case checks.
             gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 1);
             gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 77, 0);
         }},
        {"storage without a render buffer", GL_INVALID_OPERATION,
         [&] { gl.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 4, 4); }},
        {"status of a bad target", GL_INVALID_ENUM, [&] { gl.glCheckFramebufferStatusEXT(GL_TEXTURE_2D); }},
        {"reading from an incomplete framebuffer", GL_INVALID_FRAMEBUFFER_OPERATION_EXT,
         [&] {
             // Framebuffer 2 has nothing attached, which makes it incomplete.
             gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 2);
             GLubyte pixel[4];
             glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
         }},
        {"using a shader as program", GL_INVALID_OPERATION,
         [&] { gl.glUseProgramObjectARB(gl.glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB)); }},
        {"using an unlinked program", GL_INVALID_OPERATION,
         [&] { gl.glUseProgramObjectARB(gl.glCreateProgramObjectARB()); }},
        {"using an unknown handle", GL_INVALID_VALUE, [&] { gl.glUseProgramObjectARB(999); }},
        {"uniform without a program", GL_INVALID_OPERATION, [&] { gl.glUniform1fARB(0, 1.0f); }},
        {"bad shader type", GL_INVALID_ENUM, [&] { gl.glCreateShaderObjectARB(GL_TEXTURE_2D); }},
        {"query on name 0", GL_INVALID_OPERATION, [&] { gl.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, 0); }},
        {"query on a bad target", GL_INVALID_ENUM, [&] { gl.glBeginQueryARB(GL_TEXTURE_2D, 1); }},
        {"popping the modelview stack", GL_STACK_UNDERFLOW, [] { glPopMatrix(); }},
        {"bad matrix mode", GL_INVALID_ENUM, [] { glMatrixMode(GL_TEXTURE_2D); }},
        {"bad capability", GL_INVALID_ENUM, [] { glEnable(GL_RGBA); }},
    };
    for (const Case& c : cases)
    {
        // The cases share object names and leave state behind: buffer 1, for example, stays mapped
        // after the mapping case. The reset removes this, and a context has to be made current
        // again before act can use GL.
        m_sim.Reset();
        MakeCurrentContext();
        c.act();
        EXPECT_EQ(Error(), c.expected) << c.pszWhat;
        EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR)) << c.pszWhat << ": one error flag, cleared by reading";
    }
}

TEST_F(SimStateTest, FirstErrorIsKeptUntilRead)
{
    // The two failing commands raise different codes, GL_INVALID_ENUM here and GL_INVALID_VALUE
    // from the negative width, so the read shows which one was kept.
    glBindTexture(GL_RGBA, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, -1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(Error(), static_cast<GLenum>(GL_NO_ERROR))
        << "later errors are dropped while one is pending, as Mesa does";
}
