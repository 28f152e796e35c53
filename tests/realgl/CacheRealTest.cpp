// The resource cache on Mesa under Wine, as a plug-in sees it through LoadLibrary: a named texture
// given back keeps its pixels for the next request, a float channel keeps its floats, and a program
// built from scrambled sources links and is handed out again.
#include "support/DriverFeatures.h"
#include "support/PackedShaderSource.h"
#include "support/PluginTest.h"

#include "PixelFormatCode.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
// Requests textures and a shader program from the resource manager through its interface and
// checks them with GL calls. The reuse tests create an object, release it, ask again with the same
// identity and expect the same pointer back. SetUp stores one context that each request is made
// with. ReadActiveTexture reads whatever is bound on the active stage, so it has to follow the
// CreateTexture call directly, with no other binding in between.
constexpr int kSide = 16;

// position and color both feed the output of their shaders. A linker may drop inputs that are not
// used, and the lookups by name in the shader test would then fail.
const char kVertex[] = "#version 120\n"
                       "attribute vec4 position;\n"
                       "void main() { gl_Position = gl_ModelViewProjectionMatrix * position; }\n";
const char kFragment[] = "#version 120\n"
                         "uniform vec4 color;\n"
                         "void main() { gl_FragColor = color; }\n";

class CacheRealTest : public PluginTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; the wrapper stops
        // this one too, before it uses what the base did not set up.
        ASSERT_NO_FATAL_FAILURE(PluginTest::SetUp());
        m_pContext = OwnContext();
        ASSERT_NE(m_pContext, nullptr);
    }

    // What the texture on the active stage holds, read as the plug-in's pixels.
    template <typename Value>
    static std::vector<Value> ReadActiveTexture(GLenum format, GLenum type, size_t nValues)
    {
        // nValues has to cover the whole of level 0, because glGetTexImage takes no buffer size. A
        // 16 x 16 texture read as BGRA bytes fills 256 GLuint values.
        std::vector<Value> values(nValues);
        glGetTexImage(GL_TEXTURE_2D, 0, format, type, values.data());
        return values;
    }

    IGLContext* m_pContext = nullptr;
};

TEST_F(CacheRealTest, NamedTextureComesBackWithItsPixels)
{
    std::vector<GLuint> pixels(kSide * kSide);
    // Pixel 0 is 0x01020304 and pixel 1 is 0x02040608; later products wrap as unsigned values. No
    // two pixels are equal, so moved rows or swapped channels show up.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0x01020304u * static_cast<GLuint>(i + 1);
    bool bNeedsData = false;
    TextureHandle first =
        m_pWarden->CreateTexture(m_pContext, "gradient", kSide, kSide, PF_BGRA8, pixels.data(), 0, 0, &bNeedsData);
    ASSERT_NE(first.pTexture, nullptr);
    EXPECT_TRUE(bNeedsData);
    // Kept apart from the handle, whose pointer ReleaseTexture sets to null.
    IGLTexture2* pTexture = first.pTexture;
    const GLuint name = pTexture->GetId();
    m_pWarden->ReleaseTexture(&first);
    EXPECT_EQ(first.pTexture, nullptr);

    // White occurs nowhere in the gradient, so an upload of this data could not go unnoticed.
    const std::vector<GLuint> other(pixels.size(), 0xFFFFFFFFu);
    TextureHandle again =
        m_pWarden->CreateTexture(m_pContext, "gradient", kSide, kSide, PF_BGRA8, other.data(), 0, 0, &bNeedsData);
    EXPECT_EQ(again.pTexture, pTexture);
    EXPECT_EQ(again.pTexture->GetId(), name);
    EXPECT_FALSE(bNeedsData) << "the content kept under the name is the caller's to reuse";
    EXPECT_EQ(ReadActiveTexture<GLuint>(GL_BGRA, GL_UNSIGNED_BYTE, pixels.size()), pixels)
        << "the pixels passed with the second request were not uploaded";
    m_pWarden->ReleaseTexture(&again);
}

TEST_F(CacheRealTest, SingleFloatChannelKeepsItsValues)
{
    if (!DriverNames("GL_ARB_texture_float"))
        GTEST_SKIP() << "float storage needs GL_ARB_texture_float, which the driver lacks";
    // 2.5, -1 and 1000 would be clamped by a normalised format, and 0.1234567 would be rounded by
    // a half float, so only full float storage returns them all equal.
    const std::vector<GLfloat> values = {2.5f, -1.0f, 0.1234567f, 1000.0f};
    TextureHandle texture = m_pWarden->CreateTexture(m_pContext, "", 2, 2, PF_R32F, values.data(), 0, 0, nullptr);
    ASSERT_NE(texture.pTexture, nullptr);
    EXPECT_EQ(ReadActiveTexture<GLfloat>(GL_RED, GL_FLOAT, values.size()), values);
    m_pWarden->ReleaseTexture(&texture);
}

TEST_F(CacheRealTest, ScrambledShaderLinksAndIsHandedOutAgain)
{
    const PackedShaderSource vertex(kVertex);
    const PackedShaderSource fragment(kFragment);
    ASSERT_TRUE(vertex.bEncoded && fragment.bEncoded);
    // One lambda makes both requests, so their arguments are identical. The third place in each
    // group of sources, sizes, lengths and checksums is null or zero, as only two sources are
    // given.
    const auto create = [&] {
        return m_pWarden->CreateShader(m_pContext, vertex.image.data(), fragment.image.data(), nullptr,
                                       vertex.Bytes(), fragment.Bytes(), 0, vertex.nTextLength, fragment.nTextLength,
                                       0, vertex.nChecksum, fragment.nChecksum, 0, 0, 0);
    };
    IGLShader* pShader = create();
    ASSERT_NE(pShader, nullptr);
    EXPECT_TRUE(pShader->IsValid());
    EXPECT_TRUE(pShader->Use());
    EXPECT_TRUE(pShader->SetUniform4f("color", 1.0f, 0.5f, 0.25f, 1.0f)) << "Mesa linked the decoded text";
    int nLocation = -1;
    EXPECT_TRUE(pShader->GetAttribLocation("position", &nLocation));
    EXPECT_GE(nLocation, 0);
    // The program is taken out of use before its reference is given back.
    m_pContext->UseShader(nullptr);
    m_pWarden->ReleaseShader(pShader);

    // The second request takes a reference of its own, which the last line releases.
    EXPECT_EQ(create(), pShader);
    m_pWarden->ReleaseShader(pShader);
}
} // namespace
