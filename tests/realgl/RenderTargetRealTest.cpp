// Render targets and read-backs on Mesa under Wine, through Warden.dll as a plug-in loads it: a scene
// drawn into a texture (with and without depth, single-sampled and multisampled) comes back pixel for
// pixel, and read-backs of every accepted code, whole or as channel planes, write the handle's region
// into the caller's rows (or the plug-in's pack buffer) and nothing around them.
#include "support/DriverFeatures.h"
#include "support/GLEntryPoints.h"
#include "support/PluginTest.h"

#include "PixelFormatCode.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr unsigned char kSentinel = 0xA5;
// Sentinel bytes before and after a caller's rows, where a read-back must write nothing.
constexpr int kMargin = 64;

// Pixels as GL stores them: tightly packed rows from the bottom up.
struct Image
{
    Image(int nWidth, int nHeight, int nBytesPerPixel, bool bFloat)
        : nWidth(nWidth), nHeight(nHeight), nBytesPerPixel(nBytesPerPixel), bFloat(bFloat),
          bytes(static_cast<size_t>(nWidth) * nHeight * nBytesPerPixel, kSentinel)
    {
    }
    unsigned char* At(int x, int y) { return bytes.data() + (static_cast<size_t>(y) * nWidth + x) * nBytesPerPixel; }
    const unsigned char* At(int x, int y) const
    {
        return bytes.data() + (static_cast<size_t>(y) * nWidth + x) * nBytesPerPixel;
    }

    int nWidth;
    int nHeight;
    int nBytesPerPixel;
    bool bFloat; // for messages: values are 32-bit floats
    std::vector<unsigned char> bytes;
};

struct Rect
{
    int x0, y0, x1, y1;
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
const Rect kNowhere = {0, 0, 0, 0};

std::string Describe(const Image& image, int x, int y)
{
    std::ostringstream text;
    const unsigned char* p = image.At(x, y);
    if (image.bFloat)
    {
        for (int i = 0; i < image.nBytesPerPixel / 4; ++i)
        {
            float value = 0;
            std::memcpy(&value, p + 4 * i, 4);
            text << (i ? " " : "") << value;
        }
        return text.str();
    }
    text << std::hex;
    for (int i = 0; i < image.nBytesPerPixel; ++i)
        text << (i ? " " : "") << static_cast<int>(p[i]);
    return text.str();
}

// Every pixel of actual is expected's, apart from those in skipped.
::testing::AssertionResult SamePixels(const Image& actual, const Image& expected, const Rect& skipped)
{
    int nWrong = 0;
    std::string first;
    for (int y = 0; y < expected.nHeight; ++y)
        for (int x = 0; x < expected.nWidth; ++x)
            if (!skipped.Contains(x, y) && std::memcmp(actual.At(x, y), expected.At(x, y), expected.nBytesPerPixel))
                if (nWrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + Describe(actual, x, y) +
                            " instead of " + Describe(expected, x, y);
    if (nWrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nWrong << " pixels differ, the first at " << first;
}

::testing::AssertionResult SameBytes(const std::vector<unsigned char>& actual,
                                     const std::vector<unsigned char>& expected)
{
    size_t nWrong = 0;
    size_t nFirst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (actual[i] != expected[i] && nWrong++ == 0)
            nFirst = i;
    if (nWrong == 0)
        return ::testing::AssertionSuccess();
    std::ostringstream first;
    first << static_cast<long>(nFirst) - kMargin << " bytes from the start of the rows: 0x" << std::hex
          << static_cast<int>(actual[nFirst]) << " instead of 0x" << static_cast<int>(expected[nFirst]);
    return ::testing::AssertionFailure() << nWrong << " bytes differ, the first " << first.str();
}

// ---- Caller memory --------------------------------------------------------------------------------

// How a caller lays out a read-back's rows.
struct RowLayout
{
    const char* pszName;
    int nPadValues; // per row, beyond the requested width
    // Negative row bytes: the rows in GL's order from the bottom up, as with positive ones, but the
    // pointer on the top row, the highest in memory; the rows below it lie towards lower addresses.
    bool bNegative;
    // Row bytes 0: tight rows of the requested width, also where the region clips the request.
    bool bZero;
};
const RowLayout kLayouts[] = {
    {"tight rows", 0, false, false},
    {"padded rows", 3, false, false},
    {"negative row bytes", 0, true, false},
    {"padded negative row bytes", 3, true, false},
    {"row bytes 0", 0, false, true},
};

// The handle's region, and the size asked for: a request beyond the region is clipped to it.
struct ReadWindow
{
    const char* pszName;
    int x, y, nWidth, nHeight;
    int nExtraWidth, nExtraHeight;
};

// A caller's memory for a read-back of nWidth x nHeight values of nBytes each, all sentinel at first.
class CallerRows
{
public:
    CallerRows(int nWidth, int nHeight, int nBytes, const RowLayout& layout)
        : m_nRowBytes((layout.bNegative ? -1 : 1) * (nWidth + layout.nPadValues) * nBytes), m_bZero(layout.bZero),
          m_nPointerOffset(kMargin + (layout.bNegative ? (nHeight - 1) * -m_nRowBytes : 0)),
          m_bytes(2 * kMargin + static_cast<size_t>(nHeight) * std::abs(m_nRowBytes), kSentinel)
    {
    }

    int RowBytes() const { return m_bZero ? 0 : m_nRowBytes; }
    void* Pointer() { return m_bytes.data() + m_nPointerOffset; }
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

    // The memory once source's nWidth x nHeight values from (x, y) are read back, every byte outside
    // their rows untouched. With negative row bytes the top one of those rows is at the pointer.
    std::vector<unsigned char> After(const Image& source, int x, int y, int nWidth, int nHeight) const
    {
        std::vector<unsigned char> bytes(m_bytes.size(), kSentinel);
        for (int k = 0; k < nHeight; ++k)
        {
            const int nRowsFromPointer = m_nRowBytes < 0 ? nHeight - 1 - k : k;
            std::memcpy(bytes.data() + m_nPointerOffset + static_cast<ptrdiff_t>(nRowsFromPointer) * m_nRowBytes,
                        source.At(x, y + k), static_cast<size_t>(nWidth) * source.nBytesPerPixel);
        }
        return bytes;
    }
    std::vector<unsigned char> Untouched() const { return std::vector<unsigned char>(m_bytes.size(), kSentinel); }

private:
    int m_nRowBytes;
    bool m_bZero;
    size_t m_nPointerOffset;
    std::vector<unsigned char> m_bytes;
};

// ---- Known content ---------------------------------------------------------------------------------

enum class Element
{
    Byte,
    Float,
    Half,
};

struct FormatCase
{
    const char* pszName;
    int nCode;
    int nBytesPerPixel; // as uploaded and dumped
    Element element;
};
const FormatCase kBGRA8 = {"BGRA8", PF_BGRA8, 4, Element::Byte};
const FormatCase kBGRA8Alt = {"BGRA8_ALT", PF_BGRA8_ALT, 4, Element::Byte};
const FormatCase kBGRA32F = {"BGRA32F", PF_BGRA32F, 16, Element::Float};
const FormatCase kDumpFormats[] = {
    kBGRA8, kBGRA8Alt, kBGRA32F, {"BGRA32F_ALT", PF_BGRA32F_ALT, 16, Element::Float}, {"R8", PF_R8, 1, Element::Byte},
    {"R32F", PF_R32F, 4, Element::Float}, {"BGRA16", PF_BGRA16, 8, Element::Half},
};

// Odd sizes: tight rows of one byte a pixel are no multiple of 4, so GL's default alignment would skew them.
constexpr int kWidth = 13;
constexpr int kHeight = 7;
const ReadWindow kWholeTexture = {"whole texture", 0, 0, kWidth, kHeight, 0, 0};
const ReadWindow kOffsetRegion = {"region off the corner", 3, 2, 7, 4, 0, 0};
const ReadWindow kBeyondRegion = {"request beyond the region", 3, 2, 7, 4, 4, 2};

// Distinct values that each code stores exactly: bytes; floats outside [0, 1] with few mantissa bits;
// finite normal half floats of both signs.
Image KnownPixels(const FormatCase& format)
{
    Image image(kWidth, kHeight, format.nBytesPerPixel, format.element == Element::Float);
    const size_t nBytes = format.element == Element::Byte ? 1 : format.element == Element::Half ? 2 : 4;
    for (size_t i = 0; i < image.bytes.size() / nBytes; ++i)
    {
        unsigned char* p = image.bytes.data() + i * nBytes;
        if (format.element == Element::Byte)
            *p = static_cast<unsigned char>(i * 37 + 11);
        else if (format.element == Element::Float)
        {
            const float value = (static_cast<float>(i) - 40.0f) * 0.375f;
            std::memcpy(p, &value, 4);
        }
        else
        {
            const uint16_t half = static_cast<uint16_t>(((i & 1) << 15) | ((i % 29 + 1) << 10) | (i * 97 % 1024));
            std::memcpy(p, &half, 2);
        }
    }
    return image;
}

enum Channel
{
    kRed,
    kGreen,
    kBlue,
    kAlpha,
};
const char kChannelNames[] = "RGBA";

// One channel of a BGRA image, as a plane of its own.
Image Plane(const Image& bgra, int nChannel)
{
    static const int kOffsetInPixel[] = {2, 1, 0, 3};
    const int nValueBytes = bgra.nBytesPerPixel / 4;
    Image plane(bgra.nWidth, bgra.nHeight, nValueBytes, bgra.bFloat);
    for (int y = 0; y < bgra.nHeight; ++y)
        for (int x = 0; x < bgra.nWidth; ++x)
            std::memcpy(plane.At(x, y), bgra.At(x, y) + kOffsetInPixel[nChannel] * nValueBytes, nValueBytes);
    return plane;
}

// ---- The scene ------------------------------------------------------------------------------------

constexpr int kSceneWidth = 32;
constexpr int kSceneHeight = 16;
const Rect kNearQuad = {2, 3, 14, 11};
const Rect kFarQuad = {8, 6, 22, 14};
// The triangle (23, 2), (32, 2), (32, 11): its long edge runs through pixel centres, so pixels along
// it are partly covered, and resolve to blends when multisampled.
const Rect kTriangleBox = {23, 2, 32, 11};

struct Rgba
{
    float r, g, b, a;
};
// Each value but 1 times 255 lies a quarter away from a whole number: a byte target rounds it one way
// for sure, and a float target that stored bytes would show.
const Rgba kBackground = {0.05f, 0.15f, 0.25f, 0.35f};
const Rgba kNear = {0.85f, 0.35f, 0.05f, 1.0f};
const Rgba kFar = {0.15f, 0.95f, 0.65f, 0.55f};
const Rgba kTriangle = {0.95f, 0.85f, 0.45f, 0.75f};
const Rgba kStale = {0.55f, 0.55f, 0.15f, 0.95f};
const Rgba kWindowColour = {0.75f, 0.05f, 0.95f, 0.15f};

void PutPixel(unsigned char* p, bool bFloat, const Rgba& colour)
{
    const float bgra[] = {colour.b, colour.g, colour.r, colour.a};
    for (int i = 0; i < 4; ++i)
    {
        if (bFloat)
            std::memcpy(p + 4 * i, &bgra[i], 4);
        else
            p[i] = static_cast<unsigned char>(std::lround(bgra[i] * 255.0f));
    }
}

Image SceneImage(bool bFloat) { return Image(kSceneWidth, kSceneHeight, bFloat ? 16 : 4, bFloat); }

Image Filled(bool bFloat, const Rgba& colour)
{
    Image image = SceneImage(bFloat);
    for (size_t i = 0; i < image.bytes.size(); i += image.nBytesPerPixel)
        PutPixel(&image.bytes[i], bFloat, colour);
    return image;
}

// The scene outside the triangle's box: the near quad wins over the far one only with depth.
Image ExpectedScene(bool bFloat, bool bDepth)
{
    Image image = SceneImage(bFloat);
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x)
        {
            const bool bNear = kNearQuad.Contains(x, y);
            const bool bFar = kFarQuad.Contains(x, y);
            PutPixel(image.At(x, y), bFloat, bNear && (bDepth || !bFar) ? kNear : bFar ? kFar : kBackground);
        }
    return image;
}

struct SceneCase
{
    const char* pszName;
    bool bFloat;
    int nSamples;
    bool bDepth;
    bool bRead;
};

struct TriangleBoxCount
{
    int nCovered = 0; // the triangle's colour
    int nBlended = 0; // neither the triangle's colour nor the background
};

TriangleBoxCount CountTriangleBox(const Image& image)
{
    unsigned char triangle[16];
    unsigned char background[16];
    PutPixel(triangle, image.bFloat, kTriangle);
    PutPixel(background, image.bFloat, kBackground);
    TriangleBoxCount count;
    for (int y = kTriangleBox.y0; y < kTriangleBox.y1; ++y)
        for (int x = kTriangleBox.x0; x < kTriangleBox.x1; ++x)
        {
            const bool bCovered = std::memcmp(image.At(x, y), triangle, image.nBytesPerPixel) == 0;
            count.nCovered += bCovered;
            count.nBlended += !bCovered && std::memcmp(image.At(x, y), background, image.nBytesPerPixel) != 0;
        }
    return count;
}

float NdcX(int x) { return 2.0f * x / kSceneWidth - 1.0f; }
float NdcY(int y) { return 2.0f * y / kSceneHeight - 1.0f; }

void Quad(const Rect& rect, float z, const Rgba& colour)
{
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glBegin(GL_QUADS);
    glVertex3f(NdcX(rect.x0), NdcY(rect.y0), z);
    glVertex3f(NdcX(rect.x1), NdcY(rect.y0), z);
    glVertex3f(NdcX(rect.x1), NdcY(rect.y1), z);
    glVertex3f(NdcX(rect.x0), NdcY(rect.y1), z);
    glEnd();
}

// Clears to the background, then draws the near quad, the far one over it and the triangle, with
// the depth test on: without a depth buffer it passes every fragment. Flat colours keep floats exact.
void DrawScene()
{
    glViewport(0, 0, kSceneWidth, kSceneHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearColor(kBackground.r, kBackground.g, kBackground.b, kBackground.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quad(kNearQuad, -0.5f, kNear);
    Quad(kFarQuad, 0.5f, kFar);
    glColor4f(kTriangle.r, kTriangle.g, kTriangle.b, kTriangle.a);
    glBegin(GL_TRIANGLES);
    glVertex2f(NdcX(kTriangleBox.x0), NdcY(kTriangleBox.y0));
    glVertex2f(NdcX(kTriangleBox.x1), NdcY(kTriangleBox.y0));
    glVertex2f(NdcX(kTriangleBox.x1), NdcY(kTriangleBox.y1));
    glEnd();
    glDisable(GL_DEPTH_TEST);
}

GLint Binding(GLenum name)
{
    GLint nValue = -1;
    glGetIntegerv(name, &nValue);
    return nValue;
}

// The most samples the driver takes for a render buffer: none without EXT_framebuffer_multisample,
// whatever GL_MAX_SAMPLES says then.
GLint MaxSamples()
{
    GLint nMaxSamples = 0;
    if (DriverNames("GL_EXT_framebuffer_multisample"))
        glGetIntegerv(GL_MAX_SAMPLES, &nMaxSamples);
    return nMaxSamples;
}

// Float and half-float textures need ARB_texture_float, half-float transfers ARB_half_float_pixel.
const char* MissingExtensionFor(Element element)
{
    if (element != Element::Byte && !DriverNames("GL_ARB_texture_float"))
        return "GL_ARB_texture_float";
    if (element == Element::Half && !DriverNames("GL_ARB_half_float_pixel"))
        return "GL_ARB_half_float_pixel";
    return nullptr;
}
#define SKIP_WITHOUT_STORAGE_OF(format)                                                      \
    if (const char* pszMissing = MissingExtensionFor((format).element))                     \
    GTEST_SKIP() << (format).pszName << " needs " << pszMissing << ", which the driver lacks"

// ---- Fixture --------------------------------------------------------------------------------------

class RenderTargetRealTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PluginTest::SetUp());
        m_pContext = OwnContext();
        ASSERT_NE(m_pContext, nullptr);
    }

    // The textures go back before the context; no render target may keep anything alive.
    void TearDown() override
    {
        if (m_pContext)
            for (TextureHandle& texture : m_textures)
                m_pWarden->ReleaseTexture(&texture);
        PluginTest::TearDown();
    }

    // Stays valid while the test runs; TearDown gives it back.
    TextureHandle& Texture(int nWidth, int nHeight, int nCode, const void* pPixels)
    {
        m_textures.push_back(m_pWarden->CreateTexture(m_pContext, "", nWidth, nHeight, nCode, pPixels, 0, 0, nullptr));
        return m_textures.back();
    }

    static void SetRegion(TextureHandle& texture, const ReadWindow& window)
    {
        texture.nRegionX = window.x;
        texture.nRegionY = window.y;
        texture.nRegionWidth = window.nWidth;
        texture.nRegionHeight = window.nHeight;
    }

    void CheckScene(TextureHandle& target, const SceneCase& c);

    Image DumpScene(TextureHandle& target, bool bFloat)
    {
        Image image = SceneImage(bFloat);
        EXPECT_TRUE(m_pWarden->DumpTexture(m_pContext, &target, kSceneWidth, kSceneHeight,
                                           kSceneWidth * image.nBytesPerPixel, image.bytes.data()));
        return image;
    }

    IGLContext* m_pContext = nullptr;
    std::deque<TextureHandle> m_textures; // deque: references stay valid as it grows
};

// ---- Drawn scenes ---------------------------------------------------------------------------------

// Draws the scene into target, stale pixels before, goes back to the window's framebuffer and checks
// the texture, dumped whole and read as planes. Bound for reading too, the target is read while drawn.
void RenderTargetRealTest::CheckScene(TextureHandle& target, const SceneCase& c)
{
    SCOPED_TRACE(c.pszName);
    ASSERT_NE(target.pTexture, nullptr);
    const Image stale = Filled(c.bFloat, kStale);
    ASSERT_TRUE(target.pTexture->SetData(target.nPixelFormat, stale.bytes.data(), 0));
    // A driver may name the multisample extension and take fewer samples (softpipe takes one): the
    // library refuses such a target rather than answer true for a scene that would not land.
    if (c.nSamples > MaxSamples())
    {
        EXPECT_FALSE(m_pWarden->SetRenderTarget(m_pContext, &target, c.nSamples, c.bDepth, c.bRead));
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
        return;
    }
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, c.nSamples, c.bDepth, c.bRead));
    DrawScene();
    const Image expected = ExpectedScene(c.bFloat, c.bDepth);
    if (c.bRead)
    {
        Image read = SceneImage(c.bFloat);
        glReadPixels(0, 0, kSceneWidth, kSceneHeight, GL_BGRA, c.bFloat ? GL_FLOAT : GL_UNSIGNED_BYTE,
                     read.bytes.data());
        EXPECT_TRUE(SamePixels(read, expected, kTriangleBox)) << "glReadPixels from the target";
    }
    if (c.nSamples)
    {
        EXPECT_TRUE(SamePixels(DumpScene(target, c.bFloat), stale, kNowhere))
            << "the texture changed before the resolve";
        ASSERT_TRUE(m_pWarden->DumpMultisampledRT(m_pContext, &target));
    }
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
    EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // The window's framebuffer is drawn into now, not the texture.
    glClearColor(kWindowColour.r, kWindowColour.g, kWindowColour.b, kWindowColour.a);
    glClear(GL_COLOR_BUFFER_BIT);

    const Image drawn = DumpScene(target, c.bFloat);
    EXPECT_TRUE(SamePixels(drawn, expected, kTriangleBox));
    const TriangleBoxCount triangle = CountTriangleBox(drawn);
    EXPECT_GT(triangle.nCovered, 0);
    if (c.nSamples)
    {
        EXPECT_GT(triangle.nBlended, 0) << "no blend of samples along the triangle's edge";
    }
    else
    {
        EXPECT_EQ(triangle.nBlended, 0);
    }

    std::vector<Image> planes(4, Image(kSceneWidth, kSceneHeight, drawn.nBytesPerPixel / 4, c.bFloat));
    ASSERT_TRUE(m_pWarden->ReadRenderTargetChannels(m_pContext, &target, kSceneWidth, kSceneHeight,
                                                    kSceneWidth * planes[0].nBytesPerPixel, planes[kRed].bytes.data(),
                                                    planes[kGreen].bytes.data(), planes[kBlue].bytes.data(),
                                                    planes[kAlpha].bytes.data()));
    for (int nChannel = kRed; nChannel <= kAlpha; ++nChannel)
        EXPECT_TRUE(SamePixels(planes[nChannel], Plane(expected, nChannel), kTriangleBox))
            << "plane " << kChannelNames[nChannel];
}

// In this order on one context: each case takes the framebuffer and render buffers the case before
// left, so a depth buffer left attached or a sample count left unchanged shows in the pixels.
const SceneCase kSceneCases[] = {
    {"bytes with depth", false, 0, true, false},
    {"bytes without depth", false, 0, false, false},
    {"bytes, 4 samples with depth", false, 4, true, false},
    {"bytes, 4 samples without depth", false, 4, false, false},
    {"bytes, single-sampled with depth again", false, 0, true, false},
    {"floats with depth", true, 0, true, false},
    {"floats without depth", true, 0, false, false},
};

TEST_F(RenderTargetRealTest, DrawnSceneComesBackFromTheTexture)
{
    TextureHandle* const apTargets[] = {&Texture(kSceneWidth, kSceneHeight, PF_BGRA8, nullptr),
                                        &Texture(kSceneWidth, kSceneHeight, PF_BGRA32F, nullptr)};
    const bool bFloats = MissingExtensionFor(Element::Float) == nullptr;
    for (const SceneCase& c : kSceneCases)
        if (bFloats || !c.bFloat)
            CheckScene(*apTargets[c.bFloat], c);
    if (!bFloats)
        GTEST_SKIP() << "the float cases need GL_ARB_texture_float, which the driver lacks";
}

// A texture given back while it is the render target is detached from the framebuffer: handed out
// again by the cache, it keeps its new pixels while that framebuffer is drawn into. Given back on a
// thread of its own while this one keeps the context current, where WGL refuses that thread the
// context, it is detached by this thread's next request, before that request is served.
TEST_F(RenderTargetRealTest, TargetGivenBackWhileBoundIsNoLongerDrawnInto)
{
    TextureHandle* pAgain = nullptr;
    for (bool bOtherThread : {false, true})
    {
        SCOPED_TRACE(bOtherThread ? "given back on another thread" : "given back on its context's thread");
        TextureHandle& target = Texture(kSceneWidth, kSceneHeight, PF_BGRA8, nullptr);
        IGLTexture2* const pTexture = target.pTexture;
        ASSERT_NE(pTexture, nullptr);
        ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &target, 0, true, false));
        if (bOtherThread)
            std::thread([&] { m_pWarden->ReleaseTexture(&target); }).join();
        else
            m_pWarden->ReleaseTexture(&target);

        const Image fresh = Filled(false, kStale);
        TextureHandle& again = Texture(kSceneWidth, kSceneHeight, PF_BGRA8, fresh.bytes.data());
        ASSERT_EQ(again.pTexture, pTexture) << "the idle texture of this size and code is handed out again";
        glClearColor(kWindowColour.r, kWindowColour.g, kWindowColour.b, kWindowColour.a);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(SamePixels(DumpScene(again, false), fresh, kNowhere));
        pAgain = &again;
    }
    TextureHandle& again = *pAgain;

    // The road ends with a multisampled target (as many samples as the driver takes, up to 4) and its
    // depth buffer still bound, for TearDown to give back; without multisampling the scene lands in the
    // texture itself, and there is nothing to resolve.
    const GLint nSamples = std::min(MaxSamples(), 4);
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &again, nSamples, true, false));
    DrawScene();
    ASSERT_EQ(m_pWarden->DumpMultisampledRT(m_pContext, &again), nSamples > 0);
    EXPECT_TRUE(SamePixels(DumpScene(again, false), ExpectedScene(false, true), kTriangleBox));
}

// A target for reading is read from, while drawing goes on where it went: from the window, and from a
// framebuffer that rendered into a texture of another kind.
TEST_F(RenderTargetRealTest, TargetForReadingIsReadWhileDrawingStaysWhereItWas)
{
    SKIP_WITHOUT_STORAGE_OF(kBGRA32F);
    const Image bytes = Filled(false, kStale);
    const Image floats = Filled(true, kWindowColour);
    TextureHandle& byteSource = Texture(kSceneWidth, kSceneHeight, PF_BGRA8, bytes.bytes.data());
    TextureHandle& floatSource = Texture(kSceneWidth, kSceneHeight, PF_BGRA32F, floats.bytes.data());
    TextureHandle& drawn = Texture(kSceneWidth, kSceneHeight, PF_BGRA8, nullptr);

    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &byteSource, 0, false, true));
    EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING), 0) << "the window is still drawn into";
    Image read = SceneImage(false);
    glReadPixels(0, 0, kSceneWidth, kSceneHeight, GL_BGRA, GL_UNSIGNED_BYTE, read.bytes.data());
    EXPECT_TRUE(SamePixels(read, bytes, kNowhere));

    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &drawn, 0, false, false));
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, &floatSource, 0, false, true));
    Image readFloats = SceneImage(true);
    glReadPixels(0, 0, kSceneWidth, kSceneHeight, GL_BGRA, GL_FLOAT, readFloats.bytes.data());
    EXPECT_TRUE(SamePixels(readFloats, floats, kNowhere));
    // The byte target is still attached for drawing: a scene drawn now lands in it.
    DrawScene();
    ASSERT_TRUE(m_pWarden->SetRenderTarget(m_pContext, nullptr, 0, false, false));
    EXPECT_TRUE(SamePixels(DumpScene(drawn, false), ExpectedScene(false, false), kTriangleBox));
}

// ---- Read-backs of uploaded pixels ---------------------------------------------------------------

class DumpTextureRealTest : public RenderTargetRealTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(DumpTextureRealTest, RegionLandsInTheCallersRowsAndNothingElse)
{
    const FormatCase& format = GetParam();
    SKIP_WITHOUT_STORAGE_OF(format);
    const Image known = KnownPixels(format);
    TextureHandle& texture = Texture(kWidth, kHeight, format.nCode, known.bytes.data());
    ASSERT_NE(texture.pTexture, nullptr);
    for (const ReadWindow& window : {kWholeTexture, kOffsetRegion, kBeyondRegion})
        for (const RowLayout& layout : kLayouts)
        {
            SCOPED_TRACE(std::string(window.pszName) + ", " + layout.pszName);
            SetRegion(texture, window);
            const int nWidth = window.nWidth + window.nExtraWidth;
            const int nHeight = window.nHeight + window.nExtraHeight;
            CallerRows rows(nWidth, nHeight, format.nBytesPerPixel, layout);
            EXPECT_TRUE(m_pWarden->DumpTexture(m_pContext, &texture, nWidth, nHeight, rows.RowBytes(), rows.Pointer()));
            EXPECT_TRUE(SameBytes(rows.Bytes(), rows.After(known, window.x, window.y, window.nWidth, window.nHeight)));
        }
}

// A host that left every pack and unpack parameter at a value of its own changes neither what an
// upload reads nor what a read-back writes, and finds its values again afterwards: uploads ask GL every
// time, and so does the first read-back on a context the manager made (later ones take the holder's
// record of what it found, which assumes that nothing but the library changes it).
TEST_P(DumpTextureRealTest, HostPixelStoreChangesNeitherUploadNorReadBackAndIsKept)
{
    const FormatCase& format = GetParam();
    SKIP_WITHOUT_STORAGE_OF(format);
    const struct
    {
        GLenum name;
        GLint nHost;
        GLint nDefault;
    } kHost[] = {
        {GL_PACK_ALIGNMENT, 8, 4},      {GL_PACK_ROW_LENGTH, 13, 0},     {GL_PACK_SKIP_ROWS, 2, 0},
        {GL_PACK_SKIP_PIXELS, 3, 0},    {GL_PACK_SWAP_BYTES, 1, 0},      {GL_PACK_LSB_FIRST, 1, 0},
        {GL_UNPACK_ALIGNMENT, 8, 4},    {GL_UNPACK_ROW_LENGTH, 11, 0},   {GL_UNPACK_SKIP_ROWS, 2, 0},
        {GL_UNPACK_SKIP_PIXELS, 1, 0},  {GL_UNPACK_SWAP_BYTES, 1, 0},    {GL_UNPACK_LSB_FIRST, 1, 0},
    };
    for (const auto& entry : kHost)
        glPixelStorei(entry.name, entry.nHost);
    const Image known = KnownPixels(format);
    TextureHandle& texture = Texture(kWidth, kHeight, format.nCode, known.bytes.data());
    ASSERT_NE(texture.pTexture, nullptr);
    SetRegion(texture, kWholeTexture);
    CallerRows rows(kWidth, kHeight, format.nBytesPerPixel, kLayouts[1]);
    EXPECT_TRUE(m_pWarden->DumpTexture(m_pContext, &texture, kWidth, kHeight, rows.RowBytes(), rows.Pointer()));
    for (const auto& entry : kHost)
    {
        EXPECT_EQ(Binding(entry.name), entry.nHost) << std::hex << entry.name;
        glPixelStorei(entry.name, entry.nDefault);
    }
    EXPECT_TRUE(SameBytes(rows.Bytes(), rows.After(known, 0, 0, kWidth, kHeight)));
}

INSTANTIATE_TEST_SUITE_P(EveryAcceptedCode, DumpTextureRealTest, ::testing::ValuesIn(kDumpFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.pszName; });

class ChannelsRealTest : public RenderTargetRealTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(ChannelsRealTest, EverySubsetOfPlanesGetsItsChannels)
{
    const FormatCase& format = GetParam();
    SKIP_WITHOUT_STORAGE_OF(format);
    const Image known = KnownPixels(format);
    TextureHandle& texture = Texture(kWidth, kHeight, format.nCode, known.bytes.data());
    ASSERT_NE(texture.pTexture, nullptr);
    const int nValueBytes = format.nBytesPerPixel / 4;
    for (int nPlanes = 1; nPlanes < 16; ++nPlanes)
        for (const ReadWindow& window : {kWholeTexture, kBeyondRegion})
            for (const RowLayout& layout : {kLayouts[1], kLayouts[3], kLayouts[4]})
            {
                std::string asked;
                for (int nChannel = kRed; nChannel <= kAlpha; ++nChannel)
                    if (nPlanes & (1 << nChannel))
                        asked += kChannelNames[nChannel];
                SCOPED_TRACE("planes " + asked + ", " + window.pszName + ", " + layout.pszName);
                SetRegion(texture, window);
                const int nWidth = window.nWidth + window.nExtraWidth;
                const int nHeight = window.nHeight + window.nExtraHeight;
                std::vector<CallerRows> planes(4, CallerRows(nWidth, nHeight, nValueBytes, layout));
                void* apPlanes[4];
                for (int nChannel = kRed; nChannel <= kAlpha; ++nChannel)
                    apPlanes[nChannel] = nPlanes & (1 << nChannel) ? planes[nChannel].Pointer() : nullptr;
                EXPECT_TRUE(m_pWarden->ReadRenderTargetChannels(m_pContext, &texture, nWidth, nHeight,
                                                                planes[0].RowBytes(), apPlanes[kRed], apPlanes[kGreen],
                                                                apPlanes[kBlue], apPlanes[kAlpha]));
                for (int nChannel = kRed; nChannel <= kAlpha; ++nChannel)
                {
                    if (apPlanes[nChannel])
                    {
                        EXPECT_TRUE(SameBytes(planes[nChannel].Bytes(),
                                              planes[nChannel].After(Plane(known, nChannel), window.x, window.y,
                                                                     window.nWidth, window.nHeight)))
                            << "plane " << kChannelNames[nChannel];
                    }
                }
            }
}

INSTANTIATE_TEST_SUITE_P(BytesAndFloats, ChannelsRealTest, ::testing::Values(kBGRA8, kBGRA32F),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.pszName; });

TEST_F(RenderTargetRealTest, ChannelsOfTheAlternativeByteCodeAreRefused)
{
    const Image known = KnownPixels(kBGRA8Alt);
    TextureHandle& texture = Texture(kWidth, kHeight, PF_BGRA8_ALT, known.bytes.data());
    ASSERT_NE(texture.pTexture, nullptr);
    std::vector<CallerRows> planes(4, CallerRows(kWidth, kHeight, 1, kLayouts[0]));
    EXPECT_FALSE(m_pWarden->ReadRenderTargetChannels(m_pContext, &texture, kWidth, kHeight, planes[0].RowBytes(),
                                                     planes[kRed].Pointer(), planes[kGreen].Pointer(),
                                                     planes[kBlue].Pointer(), planes[kAlpha].Pointer()));
    for (int nChannel = kRed; nChannel <= kAlpha; ++nChannel)
        EXPECT_TRUE(SameBytes(planes[nChannel].Bytes(), planes[nChannel].Untouched()))
            << "plane " << kChannelNames[nChannel];
}
// A host's pixel buffers, bound with its own GL calls on the plug-in's context, are no place for the
// library's pixels: new storage is not filled from the unpack buffer, an upload reads the caller's
// memory and a read-back writes it, not offsets into the buffers. Each buffer, smaller than the
// texture's pixels, would make GL refuse those uses; the host finds both bound again, and no error.
TEST_F(RenderTargetRealTest, HostPixelBuffersAreSetAsideAndBoundAgain)
{
    if (!DriverTakesPixelBuffers())
        GTEST_SKIP() << "this driver has no pixel buffer bindings (ARB_pixel_buffer_object or GL 2.1)";
    GLEntryPoints gl;
    ASSERT_TRUE(gl.Load());
    const GLenum kTargets[] = {GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER};
    const GLenum kBindings[] = {GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER_BINDING};
    GLuint anBuffers[2] = {};
    gl.glGenBuffersARB(2, anBuffers);
    for (int i = 0; i < 2; ++i)
    {
        gl.glBindBufferARB(kTargets[i], anBuffers[i]);
        gl.glBufferDataARB(kTargets[i], 16, nullptr, GL_STREAM_DRAW);
    }

    const Image known = KnownPixels(kBGRA8);
    TextureHandle& texture = Texture(kWidth, kHeight, PF_BGRA8, known.bytes.data());
    ASSERT_NE(texture.pTexture, nullptr) << "CreateTexture";
    CallerRows rows(kWidth, kHeight, kBGRA8.nBytesPerPixel, kLayouts[0]);
    EXPECT_TRUE(m_pWarden->DumpTexture(m_pContext, &texture, kWidth, kHeight, rows.RowBytes(), rows.Pointer()));
    EXPECT_TRUE(SameBytes(rows.Bytes(), rows.After(known, 0, 0, kWidth, kHeight))) << "CreateTexture, DumpTexture";

    Image changed = known;
    for (unsigned char& byte : changed.bytes)
        byte = static_cast<unsigned char>(~byte);
    EXPECT_TRUE(texture.pTexture->SetData(PF_BGRA8, changed.bytes.data(), 0));
    std::vector<CallerRows> planes(4, CallerRows(kWidth, kHeight, 1, kLayouts[0]));
    EXPECT_TRUE(m_pWarden->ReadRenderTargetChannels(m_pContext, &texture, kWidth, kHeight, planes[0].RowBytes(),
                                                    planes[kRed].Pointer(), planes[kGreen].Pointer(),
                                                    planes[kBlue].Pointer(), planes[kAlpha].Pointer()));
    for (int nChannel = kRed; nChannel <= kAlpha; ++nChannel)
        EXPECT_TRUE(SameBytes(planes[nChannel].Bytes(),
                              planes[nChannel].After(Plane(changed, nChannel), 0, 0, kWidth, kHeight)))
            << "SetData, ReadRenderTargetChannels: plane " << kChannelNames[nChannel];

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Binding(kBindings[i]), static_cast<GLint>(anBuffers[i])) << std::hex << kBindings[i];
        gl.glBindBufferARB(kTargets[i], 0);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.glDeleteBuffersARB(2, anBuffers);
}

// A pack buffer the plug-in bound through its context stays bound for a read-back, which then writes
// the buffer at the pointer's value taken as an offset: the region's rows when they fit, and when they
// do not (64 bytes, all before the offset), a failure with nothing written and no error left over.
TEST_F(RenderTargetRealTest, ReadBackIntoThePluginsPackBufferFailsUnlessItFits)
{
    if (!DriverNames("GL_ARB_pixel_buffer_object"))
        GTEST_SKIP() << "the holder binds pixel buffers only where GL_ARB_pixel_buffer_object is named";
    // The buffer's bytes are written and read with GL calls of the test's own, as the read-back left them.
    GLEntryPoints gl;
    ASSERT_TRUE(gl.Load());
    const Image known = KnownPixels(kBGRA8);
    TextureHandle& texture = Texture(kWidth, kHeight, PF_BGRA8, known.bytes.data());
    ASSERT_NE(texture.pTexture, nullptr);
    SetRegion(texture, kOffsetRegion);
    const int nWidth = kOffsetRegion.nWidth;
    const int nHeight = kOffsetRegion.nHeight;
    for (const bool bPlane : {false, true})
        for (const bool bFits : {true, false})
        {
            SCOPED_TRACE(std::string(bPlane ? "ReadRenderTargetChannels, green plane" : "DumpTexture") +
                         (bFits ? ", buffer that fits" : ", 64-byte buffer"));
            const Image source = bPlane ? Plane(known, kGreen) : known;
            CallerRows rows(nWidth, nHeight, source.nBytesPerPixel, kLayouts[1]);
            const int nBytes = bFits ? static_cast<int>(rows.Bytes().size()) : kMargin;
            const std::vector<unsigned char> untouched(nBytes, kSentinel);
            IGLBuffer2* pBuffer = m_pWarden->CreateBuffer(m_pContext, "", nBytes, GL_STREAM_READ, 0, nullptr);
            ASSERT_NE(pBuffer, nullptr);
            EXPECT_TRUE(m_pContext->BindBuffer(GL_PIXEL_PACK_BUFFER, pBuffer));
            gl.glBufferSubDataARB(GL_PIXEL_PACK_BUFFER, 0, nBytes, untouched.data());

            void* const pOffset = reinterpret_cast<void*>(
                static_cast<unsigned char*>(rows.Pointer()) - rows.Bytes().data());
            const bool bRead =
                bPlane ? m_pWarden->ReadRenderTargetChannels(m_pContext, &texture, nWidth, nHeight, rows.RowBytes(),
                                                             nullptr, pOffset, nullptr, nullptr)
                       : m_pWarden->DumpTexture(m_pContext, &texture, nWidth, nHeight, rows.RowBytes(), pOffset);
            EXPECT_EQ(bRead, bFits);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_EQ(Binding(GL_PIXEL_PACK_BUFFER_BINDING), static_cast<GLint>(pBuffer->GetId()));
            std::vector<unsigned char> content(nBytes);
            gl.glGetBufferSubDataARB(GL_PIXEL_PACK_BUFFER, 0, nBytes, content.data());
            const std::vector<unsigned char> expected =
                bFits ? rows.After(source, kOffsetRegion.x, kOffsetRegion.y, nWidth, nHeight) : untouched;
            EXPECT_TRUE(SameBytes(content, expected));

            EXPECT_TRUE(m_pContext->BindBuffer(GL_PIXEL_PACK_BUFFER, nullptr));
            EXPECT_TRUE(m_pWarden->ReleaseBuffer(pBuffer));
        }
}
} // namespace
