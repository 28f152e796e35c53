// GLTexture on Mesa: every pixel-format code SetData accepts, in every row layout, reaches the
// texture unchanged, as a read-back through a framebuffer in the code's own format shows.
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "support/DriverFeatures.h"
#include "support/RealGLTest.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
enum class RowLayout
{
    Packed,   // row bytes 0
    Padded,   // rows two pixels longer than the image's
    BottomUp, // negative row bytes, the pointer on the top row
};

struct FormatCase
{
    int nCode;
    GLint internalFormat; // storage that holds the code's pixels exactly
    GLenum format;
    GLenum type;
    unsigned nPixelBytes;
};

const FormatCase kFormats[] = {
    {PF_BGRA8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {PF_BGRA8_ALT, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
    {PF_BGRA32F, GL_RGBA32F_ARB, GL_BGRA, GL_FLOAT, 16},
    {PF_BGRA32F_ALT, GL_RGBA32F_ARB, GL_BGRA, GL_FLOAT, 16},
    {PF_R8, GL_RGBA8, GL_RED, GL_UNSIGNED_BYTE, 1},
    {PF_R32F, GL_RGBA32F_ARB, GL_RED, GL_FLOAT, 4},
    {PF_BGRA16, GL_RGBA16F_ARB, GL_BGRA, GL_HALF_FLOAT_ARB, 8},
};

// Odd sizes, so that no row is a multiple of the unpack or pack alignment.
constexpr GLint kWidth = 5;
constexpr GLint kHeight = 3;

// Pixel values that the storage keeps bit for bit: any byte, finite floats of every sign and
// magnitude, and finite half floats.
std::vector<uint8_t> TestImage(const FormatCase& format)
{
    const size_t nValues = kWidth * kHeight * format.nPixelBytes;
    std::vector<uint8_t> image(nValues);
    if (format.type == GL_UNSIGNED_BYTE)
    {
        for (size_t i = 0; i < nValues; ++i)
            image[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    else if (format.type == GL_FLOAT)
    {
        for (size_t i = 0; i < nValues / 4; ++i)
        {
            const float value = (static_cast<float>(i) - 7.25f) * 1234.5678f / static_cast<float>(i + 3);
            std::memcpy(&image[i * 4], &value, 4);
        }
    }
    else
    {
        for (size_t i = 0; i < nValues / 2; ++i)
        {
            // Sign, an exponent below 31 (not infinity or NaN) and any mantissa.
            const uint16_t half = static_cast<uint16_t>(((i & 1) << 15) | ((i * 7 % 31) << 10) | (i * 97 % 1024));
            std::memcpy(&image[i * 2], &half, 2);
        }
    }
    return image;
}

// The caller's memory for the image in the layout, and the pointer and row bytes SetData is given.
struct CallerPixels
{
    std::vector<uint8_t> memory;
    const void* pPixels;
    int nRowBytes;
};

CallerPixels Lay(const std::vector<uint8_t>& image, unsigned nRowBytes, RowLayout layout)
{
    const unsigned nStride = layout == RowLayout::Packed ? nRowBytes : nRowBytes + 2 * (nRowBytes / kWidth);
    CallerPixels pixels;
    pixels.memory.assign(nStride * kHeight, 0xEE);
    for (GLint nRow = 0; nRow < kHeight; ++nRow)
        std::memcpy(&pixels.memory[nRow * nStride], &image[nRow * nRowBytes], nRowBytes);
    switch (layout)
    {
    case RowLayout::Packed:
        pixels.pPixels = pixels.memory.data();
        pixels.nRowBytes = 0;
        break;
    case RowLayout::Padded:
        pixels.pPixels = pixels.memory.data();
        pixels.nRowBytes = static_cast<int>(nStride);
        break;
    case RowLayout::BottomUp:
        // GL's first row is the lowest in memory, the image's bottom row; the caller points at the
        // top row, the highest.
        pixels.pPixels = &pixels.memory[(kHeight - 1) * nStride];
        pixels.nRowBytes = -static_cast<int>(nStride);
        break;
    }
    return pixels;
}

class TextureRealTest : public RealGLTest, public ::testing::WithParamInterface<std::tuple<FormatCase, RowLayout>>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealGLTest::SetUp());
        ASSERT_TRUE(InitializeHolder()) << "the holder must find Mesa good enough";
    }

    // The texture's pixels as the framebuffer reads them in the upload's own format and type.
    std::vector<uint8_t> ReadBack(GLTexture& texture, const FormatCase& format)
    {
        GLContextHolder& holder = m_holder;
        GLFrameBufferObject framebuffer;
        EXPECT_TRUE(framebuffer.Create(&holder, kWidth, kHeight, format.type != GL_UNSIGNED_BYTE));
        EXPECT_TRUE(framebuffer.AttachTexture(texture.GetId(), GL_COLOR_ATTACHMENT0_EXT));
        EXPECT_TRUE(holder.BindFramebuffer(&framebuffer, GL_FRAMEBUFFER_EXT));
        EXPECT_EQ(holder.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));

        std::vector<uint8_t> pixels(kWidth * kHeight * format.nPixelBytes + 64, 0xCD);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, format.format, format.type, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        holder.BindFramebuffer(nullptr, GL_FRAMEBUFFER_EXT);
        framebuffer.DeleteGLObject();
        pixels.resize(kWidth * kHeight * format.nPixelBytes);
        return pixels;
    }
};

TEST_P(TextureRealTest, UploadReadsBackUnchanged)
{
    const FormatCase& format = std::get<0>(GetParam());
    const RowLayout layout = std::get<1>(GetParam());
    if (format.type != GL_UNSIGNED_BYTE && !DriverNames("GL_ARB_texture_float"))
        GTEST_SKIP() << "float storage needs GL_ARB_texture_float, which the driver lacks";
    const std::vector<uint8_t> image = TestImage(format);
    const CallerPixels pixels = Lay(image, kWidth * format.nPixelBytes, layout);

    GLTexture texture;
    ASSERT_TRUE(texture.Create(&m_holder, format.internalFormat, kWidth, kHeight));
    ASSERT_TRUE(texture.SetData(format.nCode, pixels.pPixels, pixels.nRowBytes));
    GLint nAlignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &nAlignment);
    EXPECT_EQ(nAlignment, 4) << "the upload puts the context's unpack alignment back";

    const std::vector<uint8_t> readBack = ReadBack(texture, format);
    EXPECT_EQ(readBack, image);
    EXPECT_TRUE(texture.DeleteGLObject());
}

std::string CaseName(const ::testing::TestParamInfo<TextureRealTest::ParamType>& info)
{
    const char* const kLayouts[] = {"Packed", "Padded", "BottomUp"};
    return "Code" + std::to_string(std::get<0>(info.param).nCode) + "_" +
           kLayouts[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryAcceptedCode, TextureRealTest,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::Values(RowLayout::Packed, RowLayout::Padded,
                                                              RowLayout::BottomUp)),
                         CaseName);
} // namespace
