// GLTexture on the simulated driver: sizes charged, creation and uploads as GL sees them, refused
// uploads, cached parameters, host textures given back as found, and deletion that leaves no
// binding behind.
#include "WrapperTest.h"

#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "support/LogCapture.h"

#include <cstdint>
#include <cstring>

namespace
{
// These tests compare three views of a texture: the getters of the wrapper, the holder's record of
// what is bound on each stage, and the calls and state kept by the simulated driver. A typical
// test creates or wraps a texture, empties the call log, makes the change in question and compares
// the log with exact lines, so the place of ClearCalls decides what is counted. The two helpers
// read pixels and parameters back through EnsureBound, which may itself bind the texture on
// another stage. Tests that change the driver's extensions must initialise a holder again before
// the change has an effect.
class GLTextureTest : public WrapperTest
{
protected:
    // The texture's level 0 as GL_BGRA bytes, read on the texture's own stage.
    std::vector<uint8_t> ReadBGRA(GLTexture& texture)
    {
        // Four bytes a pixel. Rows are therefore multiples of 4 bytes, and GL's default pack
        // alignment of 4 adds no padding.
        std::vector<uint8_t> pixels(texture.GetWidth() * texture.GetHeight() * 4);
        // glGetTexImage reads from whatever is bound on the active stage, so the texture's stage
        // must be made active first. EnsureBound returns that stage and binds the texture again if
        // it has lost its place.
        Holder().SetActiveTextureStage(texture.EnsureBound());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    GLint TextureParameter(GLTexture& texture, GLenum name)
    {
        GLint value = 0;
        // The same rule holds for parameters: without the right active stage the answer would be
        // about another texture.
        Holder().SetActiveTextureStage(texture.EnsureBound());
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
};

// One allocation and the size the wrapper should report for it.
struct SizeCase
{
    GLint internalFormat;
    GLint width;
    GLint height;
    // Width x height x bytes per pixel, divided by 1024 and rounded down.
    unsigned nExpectedKB;
};

TEST_F(GLTextureTest, SizeChargedPerInternalFormat)
{
    // 1920 x 1080 is 2073600 pixels; at 4 bytes each that is 8294400 bytes, or 8100 KB. The
    // half-float and float formats double and quadruple it, and the alpha formats take a quarter
    // of their RGBA counterparts. GL_RGB8 is charged nothing at all, whatever its size.
    const SizeCase kCases[] = {
        {GL_RGBA8, 1920, 1080, 8100},          {GL_RGBA16F_ARB, 1920, 1080, 16200},
        {GL_RGBA32F_ARB, 1920, 1080, 32400},   {GL_ALPHA8, 1920, 1080, 2025},
        {GL_ALPHA32F_ARB, 1920, 1080, 8100},   {GL_ALPHA16F_ARB, 1920, 1080, 4050},
        {GL_RGB8, 1920, 1080, 0},              {GL_RGBA8, 31, 8, 0}, // 992 bytes: the remainder is dropped
    };
    for (const SizeCase& size : kCases)
    {
        GLTexture texture;
        ASSERT_TRUE(texture.Create(&Holder(), size.internalFormat, size.width, size.height));
        EXPECT_EQ(texture.GetSizeKB(), size.nExpectedKB) << "format 0x" << std::hex << size.internalFormat;
        EXPECT_TRUE(texture.DeleteGLObject());
    }
    // Also shows that each deletion in the loop really reached the driver.
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
}

TEST_F(GLTextureTest, CreateAllocatesOnAFreeStageClampedAndUnfiltered)
{
    GLTexture texture;
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA32F_ARB, 8, 4));
    const GLuint id = texture.GetId();
    EXPECT_TRUE(texture.IsValid());
    EXPECT_FALSE(texture.IsWrapped());
    EXPECT_EQ(Holder().GetActiveTextureId(texture.GetStage()), id) << "bound through the holder";
    // Comparing with a vector of one entry pins the count too: creation binds once.
    EXPECT_EQ(Calls("glBindTexture"), std::vector<std::string>{"glBindTexture(0x0de1, " + std::to_string(id) + ")"});
    // 0x8814 is GL_RGBA32F_ARB, 0x80e1 GL_BGRA and 0x1406 GL_FLOAT. The null at the end allocates
    // storage without filling it.
    EXPECT_EQ(Calls("glTexImage2D"),
              std::vector<std::string>{"glTexImage2D(0x0de1, 0, 0x8814, 8, 4, 0, 0x80e1, 0x1406, null)"})
        << "float storage is described with GL_FLOAT";
    // Wrap mode for S and T first, then the minifying and magnifying filters. GL's initial
    // minifying filter uses mipmaps, and a texture with only level 0 would be incomplete under it,
    // so setting the filter is not optional.
    const std::vector<std::string> parameters = {
        "glTexParameteri(0x0de1, 0x2802, 0x812f)", "glTexParameteri(0x0de1, 0x2803, 0x812f)",
        "glTexParameteri(0x0de1, 0x2801, 0x2600)", "glTexParameteri(0x0de1, 0x2800, 0x2600)"};
    EXPECT_EQ(Calls("glTexParameteri"), parameters);
    EXPECT_EQ(texture.GetFormat(), GL_RGBA32F_ARB);
    EXPECT_EQ(texture.GetWidth(), 8);
    EXPECT_EQ(texture.GetHeight(), 4);
    EXPECT_TRUE(texture.DeleteGLObject());
}

TEST_F(GLTextureTest, CreateFailures)
{
    GLContextHolder uninitialised;
    // Two holders that cannot be used: a missing one, and one without a context.
    GLContextHolder* const kUnusable[] = {nullptr, &uninitialised};
    for (GLContextHolder* pHolder : kUnusable)
    {
        GLTexture texture;
        EXPECT_FALSE(texture.Create(pHolder, GL_RGBA8, 4, 4));
        // m_bCreated is true even after this failure, so it does not tell whether there is a
        // texture. IsValid does.
        EXPECT_TRUE(texture.m_bCreated);
        EXPECT_FALSE(texture.IsValid());
    }
    EXPECT_TRUE(m_sim.CallLog().empty()) << "an invalid holder would bind nothing and fill another texture";

    // An error left pending by earlier work is not blamed on the allocation.
    m_sim.QueueError(GL_INVALID_ENUM);
    GLTexture afterPendingError;
    EXPECT_TRUE(afterPendingError.Create(&Holder(), GL_RGBA8, 4, 4));
    EXPECT_TRUE(afterPendingError.DeleteGLObject());

    // Makes the driver refuse one allocation, the one that the next Create asks for.
    m_sim.FailAllocations(1);
    GLTexture refused;
    EXPECT_FALSE(refused.Create(&Holder(), GL_RGBA8, 4, 4));
    // Deletion after a failed Create succeeds, and no GL name is left behind.
    EXPECT_TRUE(refused.DeleteGLObject());
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
}

// How the rows of the source image lie in memory, and with that which address is handed to
// SetData.
enum class RowLayout
{
    Packed,
    // Unused bytes follow each row.
    Padded,
    // The address is that of the last row in memory, and the row size is negative, so the rows are
    // walked backwards.
    BottomUp
};

struct RowCase
{
    const char* pszName;
    RowLayout layout;
    // The argument given to SetData: 0 for rows without gaps, otherwise the distance in bytes from
    // one row to the next, negative for bottom-up.
    int nRowBytes;
    // The GL_UNPACK_ROW_LENGTH expected, counted in pixels: 480 bytes at 4 bytes a pixel are 120.
    // 0 means that no such call is expected.
    GLint nRowLength;
};

// The 100 x 100 BGRA8 image is laid out in memory in GL's row order (row 0 lowest); each layout
// must put the same image into the texture.
TEST_F(GLTextureTest, SetDataRowLayouts)
{
    constexpr GLint kSide = 100;
    const RowCase kCases[] = {
        {"packed", RowLayout::Packed, 0, 0},
        {"padded", RowLayout::Padded, 480, 120},
        {"bottom-up", RowLayout::BottomUp, -400, 0},
    };
    std::vector<uint8_t> image(kSide * kSide * 4);
    // The row number goes into the value besides the position, so rows can be told apart. The
    // first byte of row 0 is 0 and that of row 1 is 2800 + 1, cut to 241. An image that is flipped
    // or shifted by a row does not compare equal.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + i / 400);

    for (const RowCase& row : kCases)
    {
        SCOPED_TRACE(row.pszName);
        // The real distance between rows in the buffer: 400 bytes when packed or bottom-up, 480
        // when padded.
        const size_t nStride = row.nRowBytes == 0 ? 400 : static_cast<size_t>(std::abs(row.nRowBytes));
        // The filler remains in the 80 bytes after each padded row. If an upload took them for
        // pixels, the comparison at the end would fail.
        std::vector<uint8_t> memory(nStride * kSide, 0xEE);
        for (GLint y = 0; y < kSide; ++y)
            std::memcpy(&memory[y * nStride], &image[y * 400], 400);
        // For bottom-up the address passed is 99 x 400 = 39600 bytes into the buffer. Going back
        // 99 rows from there leads to the start of the buffer, which is GL's row 0.
        const void* pPixels = row.layout == RowLayout::BottomUp ? &memory[(kSide - 1) * nStride] : memory.data();

        GLTexture texture;
        ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, kSide, kSide));
        // Whatever Create did is not part of the comparison.
        m_sim.ClearCalls();
        ASSERT_TRUE(texture.SetData(PF_BGRA8, pPixels, row.nRowBytes));
        // Alignment 1 and, for rows longer than the texture, their length; then the host's values.
        std::vector<std::string> pixelStore = {"glPixelStorei(0x0cf5, 1)", "glPixelStorei(0x0cf5, 4)"};
        if (row.nRowLength != 0)
        {
            // Inserted second, and its reset added last, so the order is alignment 1, row length
            // 120, alignment 4, row length 0.
            pixelStore.insert(pixelStore.begin() + 1, "glPixelStorei(0x0cf2, " + std::to_string(row.nRowLength) + ")");
            pixelStore.push_back("glPixelStorei(0x0cf2, 0)");
        }
        EXPECT_EQ(Calls("glPixelStorei"), pixelStore);
        // The whole image goes in one call, in the bottom-up case as well, and not row by row.
        EXPECT_EQ(Calls("glTexSubImage2D").size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure does not print 40000 bytes.
        EXPECT_TRUE(ReadBGRA(texture) == image);
        EXPECT_TRUE(texture.DeleteGLObject());
    }
}

// Whatever unpack state the host left, an upload reads the caller's rows and nothing else: every
// parameter is GL's own for the upload, and the host's is put back afterwards.
TEST_F(GLTextureTest, SetDataUsesItsOwnUnpackStateAndKeepsTheHosts)
{
    // All the host's values differ from the ones the upload needs, so a parameter that is left
    // unset shows up. The alignment needed is 1; the others must be 0.
    const struct
    {
        GLenum name;
        GLint nHost;
        const char* pszDefault; // the value the upload runs with, as the call log shows it
    } kHost[] = {
        {GL_UNPACK_ALIGNMENT, 8, "glPixelStorei(0x0cf5, 1)"},   {GL_UNPACK_ROW_LENGTH, 7, "glPixelStorei(0x0cf2, 0)"},
        {GL_UNPACK_SKIP_ROWS, 2, "glPixelStorei(0x0cf3, 0)"},   {GL_UNPACK_SKIP_PIXELS, 1, "glPixelStorei(0x0cf4, 0)"},
        {GL_UNPACK_SWAP_BYTES, 1, "glPixelStorei(0x0cf0, 0)"},  {GL_UNPACK_LSB_FIRST, 1, "glPixelStorei(0x0cf1, 0)"},
    };
    for (const auto& entry : kHost)
        glPixelStorei(entry.name, entry.nHost);
    GLTexture texture;
    // A row is 3 pixels or 12 bytes. With the host's alignment of 8 it would be read as 16 bytes,
    // and the second row would start in the wrong place.
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, 3, 2));
    const uint8_t image[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    m_sim.ClearCalls();
    ASSERT_TRUE(texture.SetData(PF_BGRA8, image, 0));
    // A copy, so the iterators below stay valid whatever is logged later.
    const std::vector<std::string> log = m_sim.CallLog();
    const auto upload = std::find_if(log.begin(), log.end(),
                                     [](const std::string& line) { return line.rfind("glTexSubImage2D", 0) == 0; });
    ASSERT_NE(upload, log.end());
    // The search ends at the upload, so a parameter set only afterwards does not count. Getting
    // the end of the range back means that it was not found.
    for (const auto& entry : kHost)
        EXPECT_NE(std::find(log.begin(), upload, entry.pszDefault), upload) << entry.pszDefault << " before the upload";
    EXPECT_TRUE(ReadBGRA(texture) == std::vector<uint8_t>(image, image + 24));
    for (const auto& entry : kHost)
    {
        // -1 is none of the host's values, so a query that writes nothing is noticed.
        GLint nValue = -1;
        glGetIntegerv(entry.name, &nValue);
        EXPECT_EQ(nValue, entry.nHost) << std::hex << entry.name;
    }
    // Puts back GL's initial values, 4 for the alignment and 0 for the rest.
    for (const auto& entry : kHost)
        glPixelStorei(entry.name, entry.name == GL_UNPACK_ALIGNMENT ? 4 : 0);
    EXPECT_TRUE(texture.DeleteGLObject());
}

// One upload that SetData must turn down before it sends any pixels.
struct RefusedUpload
{
    const char* pszName;
    int nCode;
    bool bNullPixels;
    int nRowBytes;
};

TEST_F(GLTextureTest, RefusedUploadsSendNothing)
{
    // A row of the texture is 16 x 4 = 64 bytes. 66 is not a multiple of 4, and 60 holds only 15
    // pixels; -60 is judged by its size in the same way. Null pixels are refused here because no
    // unpack buffer is bound that they could be an offset into.
    const RefusedUpload kCases[] = {
        {"code 2", 2, false, 0},
        {"code 5", 5, false, 0},
        {"code 9", PF_BGRA16_ALT, false, 0},
        {"code 10", 10, false, 0},
        {"negative code", -1, false, 0},
        {"null pixels without an unpack buffer", PF_BGRA8, true, 0},
        {"row bytes not whole pixels", PF_BGRA8, false, 66},
        {"rows shorter than the texture", PF_BGRA8, false, 60},
        {"bottom-up rows shorter than the texture", PF_BGRA8, false, -60},
    };
    // Room for 16 bytes a pixel, so the buffer is large enough whatever format a code might
    // select.
    std::vector<uint8_t> pixels(16 * 16 * 16);
    GLTexture texture;
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, 16, 16));
    for (const RefusedUpload& upload : kCases)
    {
        m_sim.ClearCalls();
        // The same texture serves all cases, and the deletion at the end still succeeds.
        EXPECT_FALSE(texture.SetData(upload.nCode, upload.bNullPixels ? nullptr : pixels.data(), upload.nRowBytes))
            << upload.pszName;
        EXPECT_TRUE(Calls("glTexSubImage2D").empty()) << upload.pszName;
    }
    EXPECT_TRUE(texture.DeleteGLObject());

    GLTexture empty;
    // A texture that was not created refuses even a good upload.
    EXPECT_FALSE(empty.SetData(PF_BGRA8, pixels.data(), 0));
}

// Half floats as pixel data are ARB_half_float_pixel's; the vertex extension of the same family says
// nothing about them, and a driver may name either without the other.
TEST_F(GLTextureTest, HalfFloatUploadFollowsTheHalfFloatPixelExtension)
{
    // The first row removes nothing and shows that the upload works when both names are present.
    const struct
    {
        const char* pszRemoved;
        bool bUploads;
    } cases[] = {
        {nullptr, true},
        {"GL_ARB_half_float_vertex", true},
        {"GL_ARB_half_float_pixel", false},
    };
    // Four half floats make 8 bytes a pixel.
    std::vector<uint8_t> pixels(4 * 4 * 8);
    for (const auto& c : cases)
    {
        const char* pszCase = c.pszRemoved ? c.pszRemoved : "both named";
        // Both names are added again in each pass, because the pass before may have removed one.
        for (const char* pszName : {"GL_ARB_half_float_vertex", "GL_ARB_half_float_pixel"})
            m_sim.AddExtension(pszName);
        if (c.pszRemoved)
        {
            // Asserts that the name was there to be removed; otherwise the case would test
            // nothing.
            ASSERT_TRUE(m_sim.RemoveExtension(c.pszRemoved)) << pszCase;
        }
        // The holder has to be initialised again to see the changed extension list.
        ASSERT_NO_FATAL_FAILURE(StartContext());
        LogCapture log;
        GLTexture texture;
        // Creating half-float storage works in all three cases; the extension decides only about
        // pixel data sent in that type.
        ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA16F_ARB, 4, 4)) << pszCase;
        EXPECT_EQ(texture.SetData(PF_BGRA16, pixels.data(), 0), c.bUploads) << pszCase;
        const std::vector<std::string> uploads = Calls("glTexSubImage2D");
        if (c.bUploads)
        {
            ASSERT_EQ(uploads.size(), 1u) << pszCase;
            // The type 0x140b is GL_HALF_FLOAT, and the rectangle is the full 4 x 4 texture.
            EXPECT_EQ(uploads[0], "glTexSubImage2D(0x0de1, 0, 0, 0, 4, 4, 0x80e1, 0x140b, ptr)") << pszCase;
        }
        else
        {
            EXPECT_TRUE(uploads.empty()) << pszCase;
            EXPECT_TRUE(log.HasRecord("ERROR", "ARB_half_float_pixel is not supported, cannot set data for PF_BGRA16"));
        }
        EXPECT_TRUE(texture.DeleteGLObject()) << pszCase;
    }
}

// With logging on, an error some earlier call left pending fails the upload and costs the
// texture its GL name.
TEST_F(GLTextureTest, ErrorPendingAtUploadCostsTheName)
{
    std::vector<uint8_t> pixels(4 * 4 * 4);
    GLTexture texture;
    // Created before the error is queued, so that the error is still pending when the upload runs.
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, 4, 4));
    // Capturing the log is what turns logging on for this test.
    LogCapture log;
    m_sim.QueueError(GL_INVALID_VALUE);
    EXPECT_FALSE(texture.SetData(PF_BGRA8, pixels.data(), 0));
    // 0x501 is GL_INVALID_VALUE, the error queued above and not one the upload caused.
    EXPECT_TRUE(log.HasRecord("ERROR", "glGetError() == 0x501"));
    EXPECT_FALSE(texture.IsValid());
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
}

// A drift check reads only the bindings the context has: without pixel buffer objects, the null-pixel
// upload's look at the unpack binding leaves no error behind for the next upload to be blamed for.
TEST_F(GLTextureTest, DriftCheckOnAContextWithoutPixelBuffersLeavesNoErrorPending)
{
    // The driver is changed first and the holder initialised on it afterwards, so that the holder
    // finds no pixel buffers.
    m_sim.Reset();
    ASSERT_TRUE(m_sim.RemovePixelBuffers());
    // A holder of the test's own, declared before the texture so that it outlives it.
    GLContextHolder holder;
    InitializeHolder(holder);
    ASSERT_FALSE(holder.m_bPixelBufferObject);
    GLTexture texture;
    ASSERT_TRUE(texture.Create(&holder, GL_RGBA8, 4, 4));
    LogCapture log;
    EXPECT_FALSE(texture.SetData(PF_BGRA8, nullptr, 0)) << "no unpack buffer to read from";
    // This has to come right after the refused upload, as the next one would otherwise run into
    // the error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    // Shows that the refusal did not harm the texture: a normal upload still works.
    EXPECT_TRUE(texture.SetData(PF_BGRA8, pixels.data(), 0));
    EXPECT_TRUE(texture.IsValid()) << "an innocent texture keeps its name";
    EXPECT_TRUE(texture.DeleteGLObject());
}

TEST_F(GLTextureTest, FilterAndWrapReachGLOnlyWhenTheyChange)
{
    GLTexture texture;
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, 4, 4));
    m_sim.ClearCalls();
    // The wrapper remembers what Create sent and compares with that, so even a first set can be
    // free of calls.
    EXPECT_TRUE(texture.SetFilter(GL_NEAREST)) << "what Create set";
    EXPECT_TRUE(texture.SetWrap(GL_CLAMP_TO_EDGE));
    EXPECT_TRUE(Calls("glTexParameteri").empty());

    EXPECT_TRUE(texture.SetFilter(GL_LINEAR));
    EXPECT_TRUE(texture.SetFilter(GL_LINEAR));
    EXPECT_TRUE(texture.SetWrap(GL_REPEAT));
    EXPECT_TRUE(texture.SetWrap(GL_REPEAT));
    // Four calls for four sets: a filter change sets both the minifying and the magnifying filter,
    // a wrap change both S and T, and the repeated sets add nothing.
    const std::vector<std::string> expected = {
        "glTexParameteri(0x0de1, 0x2801, 0x2601)", "glTexParameteri(0x0de1, 0x2800, 0x2601)",
        "glTexParameteri(0x0de1, 0x2802, 0x2901)", "glTexParameteri(0x0de1, 0x2803, 0x2901)"};
    EXPECT_EQ(Calls("glTexParameteri"), expected);

    m_sim.ClearCalls();
    // Mipmapped filters and the other wrap modes are refused without a call, and the values set
    // before stay in force, as the two reads below confirm.
    EXPECT_FALSE(texture.SetFilter(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_FALSE(texture.SetWrap(GL_MIRRORED_REPEAT));
    EXPECT_FALSE(texture.SetWrap(GL_CLAMP));
    EXPECT_TRUE(m_sim.CallLog().empty());
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_TRUE(texture.DeleteGLObject());

    GLTexture empty;
    // Without a texture the setters fail even for values they accept.
    EXPECT_FALSE(empty.SetFilter(GL_LINEAR));
    EXPECT_FALSE(empty.SetWrap(GL_REPEAT));
}

// Another texture bound over the wrapper's stage: the next change binds the wrapper again, on the
// stage the holder picks, and changes the wrapper's texture, not the other one.
TEST_F(GLTextureTest, ParameterChangeRebindsATextureThatLostItsStage)
{
    GLTexture texture;
    GLTexture other;
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, 4, 4));
    const int nFirstStage = texture.GetStage();
    ASSERT_TRUE(other.Create(&Holder(), GL_RGBA8, 4, 4));
    // Bound through the holder, so its record shows that the first texture is no longer on its
    // stage.
    ASSERT_TRUE(Holder().BindTexture(nFirstStage, other.GetId()));

    // Asked for before EnsureBound, which takes this very stage.
    const int nFreeStage = Holder().GetUnusedTextureStage();
    ASSERT_NE(nFreeStage, nFirstStage);
    EXPECT_EQ(texture.EnsureBound(), nFreeStage);
    EXPECT_EQ(texture.GetStage(), nFreeStage);
    EXPECT_EQ(Holder().GetActiveTextureId(texture.GetStage()), texture.GetId());
    ASSERT_TRUE(texture.SetFilter(GL_LINEAR));
    EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // The other texture is still on the old stage. A wrapper that trusted its old stage number
    // would have changed this one.
    EXPECT_EQ(TextureParameter(other, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_TRUE(texture.DeleteGLObject());
    EXPECT_TRUE(other.DeleteGLObject());
}

// A host texture recorded on stage 2 is adopted there without a bind, and given back with the
// parameters it had, unbound but alive.
TEST_F(GLTextureTest, WrappedHostTextureIsGivenBackAsFound)
{
    GLuint host = 0;
    glGenTextures(1, &host);
    // Bound through the holder, so that its record knows the texture and Wrap can find it on stage
    // 2.
    ASSERT_TRUE(Holder().BindTexture(2, host));
    // The raw calls from here on act on stage 2, which the bind has left active.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 6, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Another stage is made active so that Wrap has to switch to the texture's stage to read it,
    // which is the one call expected below (0x84c2 is GL_TEXTURE2).
    ASSERT_TRUE(Holder().SetActiveTextureStage(0));
    m_sim.ClearCalls();

    GLTexture texture;
    ASSERT_TRUE(texture.Wrap(&Holder(), host));
    EXPECT_TRUE(Calls("glBindTexture").empty());
    EXPECT_EQ(Calls("glActiveTextureARB"), std::vector<std::string>{"glActiveTextureARB(0x84c2)"});
    EXPECT_TRUE(texture.IsWrapped());
    EXPECT_EQ(texture.GetStage(), 2);
    EXPECT_EQ(texture.GetId(), host);
    EXPECT_EQ(texture.GetWidth(), 6);
    EXPECT_EQ(texture.GetHeight(), 2);
    EXPECT_EQ(texture.GetFormat(), GL_RGB8);
    EXPECT_EQ(texture.GetSizeKB(), 0u);

    // The wrapper knows the magnification filter and the T wrap mode as its own.
    m_sim.ClearCalls();
    // The minifying filter is still the host's GL_LINEAR_MIPMAP_NEAREST. The set is skipped all
    // the same, because the wrapper compares with the magnifying filter alone.
    EXPECT_TRUE(texture.SetFilter(GL_LINEAR));
    EXPECT_TRUE(texture.SetWrap(GL_CLAMP_TO_EDGE));
    EXPECT_TRUE(Calls("glTexParameteri").empty());
    // Real changes, so that deletion has something to put back.
    EXPECT_TRUE(texture.SetFilter(GL_NEAREST));
    EXPECT_TRUE(texture.SetWrap(GL_REPEAT));

    EXPECT_TRUE(texture.DeleteGLObject());
    EXPECT_EQ(Holder().GetActiveTextureId(2), 0u);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 1) << "the host's texture is not deleted";
    // Deletion took the texture off its stage, so it is bound again to be read. The raw call goes
    // past the holder's record.
    glBindTexture(GL_TEXTURE_2D, host);
    // The two filters differ, and so do the two wrap modes, so a single value written back to both
    // would be noticed.
    const std::pair<GLenum, GLint> kFound[] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
                                               {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                               {GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT},
                                               {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    for (const auto& parameter : kFound)
    {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter.first, &value);
        EXPECT_EQ(value, parameter.second) << "parameter 0x" << std::hex << parameter.first;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &host);
}

TEST_F(GLTextureTest, WrapRefusesUnusableHolderAndTextureZero)
{
    GLTexture texture;
    GLContextHolder uninitialised;
    // The number 5 names no texture made here; the holder is refused before the name matters.
    EXPECT_FALSE(texture.Wrap(nullptr, 5));
    EXPECT_FALSE(texture.Wrap(&uninitialised, 5));
    EXPECT_FALSE(texture.m_bCreated);
    // Here the holder is good and the name alone is the reason, since 0 is not a texture to GL.
    EXPECT_FALSE(texture.Wrap(&Holder(), 0));
    EXPECT_FALSE(texture.IsValid());
    EXPECT_TRUE(m_sim.CallLog().empty());
}

// The texture also recorded on a second stage: deleting it clears both records, so no later bind
// of a new texture with a reused name is skipped.
TEST_F(GLTextureTest, DeleteLeavesNoStageRecordingTheTexture)
{
    GLTexture texture;
    ASSERT_TRUE(texture.Create(&Holder(), GL_RGBA8, 4, 4));
    const GLuint id = texture.GetId();
    const int nStage = texture.GetStage();
    // The neighbouring stage gets the texture as well, while the wrapper itself knows only its
    // first one.
    const int nSecondStage = nStage + 1;
    ASSERT_TRUE(Holder().BindTexture(nSecondStage, id));

    m_sim.ClearCalls();
    EXPECT_TRUE(texture.DeleteGLObject());
    // The name is deleted once, although two stages recorded it.
    EXPECT_EQ(Calls("glDeleteTextures"), std::vector<std::string>{"glDeleteTextures(1, {" + std::to_string(id) + "})"});
    EXPECT_EQ(Holder().GetActiveTextureId(nStage), 0u);
    EXPECT_EQ(Holder().GetActiveTextureId(nSecondStage), 0u);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), 0);
    EXPECT_FALSE(texture.IsValid());
    // -1 says that there is no stage, and nothing is bound for a texture that is gone.
    EXPECT_EQ(texture.EnsureBound(), -1);

    m_sim.ClearCalls();
    // A second deletion succeeds without a GL call, so callers need not keep track.
    EXPECT_TRUE(texture.DeleteGLObject());
    EXPECT_TRUE(m_sim.CallLog().empty());
}
} // namespace
