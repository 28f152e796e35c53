// Creation and reuse on the simulated driver: first fit by context, description and name for every
// kind, the needs-data flag and the uploads it saves, the sizes charged per kind, the internal format
// per pixel-format code, the retry after a failed creation, shader programs from plain and scrambled
// sources, host textures, and releases of objects the cache does not hold.
#include "CacheFixture.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/wrappers/GLFrameBufferObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "support/PackedShaderSource.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>

namespace
{
// Adds a shorthand for shader requests to the CacheTest fixture. The tests clear the simulated
// driver's call log right before the step they measure, so a call count covers everything since
// the last ClearCalls() and nothing earlier. Moving or adding a ClearCalls() changes what the
// counts below it mean.
class CacheReuseTest : public CacheTest
{
protected:
    // Asks for a program from plain text. With nVertexBytes at 0 the vertex text is taken up to
    // its terminator; a positive value gives its length in bytes. The fragment length, the text
    // lengths and the checksums stay 0, which is how an unscrambled source is passed.
    IGLShader* Shader(IGLContext* pContext, const char* pVertex, const char* pFragment, int nVertexBytes = 0)
    {
        return m_pWarden->CreateShader(pContext, pVertex, pFragment, nullptr, nVertexBytes, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0);
    }
};

// One kind of cached object as a plug-in or the render targets ask for it.
struct KindCase
{
    const char* pszKind;
    const char* pszCreateCall; // the GL call that makes a new object of the kind
    bool bNamed;               // reused by content name, with the needs-data flag
    // Kinds without a name ignore the bool pointer, so the caller's flag then keeps whatever value
    // it had before the call.
    std::function<void*(ResourceWarden&, IGLContext*, bool*)> create;
    // Must cast the void* back to the very pointer type that create cast from: a round trip
    // through void* by way of another base class need not give the same address. The context is
    // passed because a framebuffer goes back through its context and not through a release call of
    // its own.
    std::function<void(ResourceWarden&, IGLContext*, void*)> release;
};

// Builds the table that drives the first-fit test. Each create uses fixed arguments, so two calls
// on one context describe the same object and the second may be served by what the first one
// released.
std::vector<KindCase> Kinds()
{
    // A captureless lambda turned into a plain function pointer. The entries below capture it by
    // value, so they stay usable after this function has returned.
    GLContextHolder* (*holder)(IGLContext*) = [](IGLContext* p) { return static_cast<GLContextHolder*>(p); };
    return {
        {"texture", "glGenTextures", true,
         [](ResourceWarden& w, IGLContext* p, bool* pb) {
             return static_cast<void*>(w.CreateTexture(p, "cached", 16, 8, PF_BGRA8, nullptr, 0, 0, pb).pTexture);
         },
         [](ResourceWarden& w, IGLContext*, void* p) {
             // The handle is rebuilt from the bare pointer with the format and the 16 x 8 size
             // that create asked for, since the table carries just the pointer between the two
             // calls.
             TextureHandle handle = {static_cast<IGLTexture2*>(p), PF_BGRA8, 16, 8, 16, 8, 0, 0, 0, 0};
             w.ReleaseTexture(&handle);
         }},
        {"buffer", "glGenBuffersARB", true,
         [](ResourceWarden& w, IGLContext* p, bool* pb) {
             return static_cast<void*>(w.CreateBuffer(p, "cached", 4096, GL_STATIC_DRAW, 0, pb));
         },
         [](ResourceWarden& w, IGLContext*, void* p) { w.ReleaseBuffer(static_cast<IGLBuffer2*>(p)); }},
        {"query", "glGenQueriesARB", true,
         [](ResourceWarden& w, IGLContext* p, bool* pb) {
             return static_cast<void*>(w.CreateQueryObject(p, "cached", pb));
         },
         [](ResourceWarden& w, IGLContext*, void* p) { w.ReleaseQueryObject(static_cast<IGLQueryObject*>(p)); }},
        {"shader", "glCreateProgramObjectARB", false,
         [](ResourceWarden& w, IGLContext* p, bool*) {
             return static_cast<void*>(
                 w.CreateShader(p, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
         },
         [](ResourceWarden& w, IGLContext*, void* p) { w.ReleaseShader(static_cast<IGLShader*>(p)); }},
        {"render buffer", "glGenRenderbuffersEXT", false,
         [holder](ResourceWarden& w, IGLContext* p, bool*) {
             return static_cast<void*>(w.CreateRenderBuffer(holder(p), GL_DEPTH_COMPONENT, 32, 32, 0));
         },
         [](ResourceWarden& w, IGLContext*, void* p) { w.ReleaseRenderBuffer(static_cast<GLRenderBufferImage*>(p)); }},
        {"framebuffer", "glGenFramebuffersEXT", false,
         [holder](ResourceWarden& w, IGLContext* p, bool*) {
             return static_cast<void*>(w.CreateFrameBufferObject(holder(p), 32, 32, PF_BGRA8));
         },
         [holder](ResourceWarden& w, IGLContext* pContext, void* p) {
             // The context code gives back the framebuffers still bound when a context is released.
             holder(pContext)->BindFramebuffer(static_cast<GLFrameBufferObject*>(p), GL_FRAMEBUFFER);
             w.ReleaseSharedContext(pContext);
         }},
    };
}

// Runs every kind through the same three steps: two requests while the first object is out, a
// request after the first object came back, and a request from a sharing context while an idle
// object waits on the original one.
TEST_F(CacheReuseTest, ReleasedObjectIsTheFirstFitOnItsOwnContextOnly)
{
    for (const KindCase& kind : Kinds())
    {
        SCOPED_TRACE(kind.pszKind);
        IGLContext* pContext = NewContext();
        void* pFirst = kind.create(*m_pWarden, pContext, nullptr);
        ASSERT_NE(pFirst, nullptr);
        void* pSecond = kind.create(*m_pWarden, pContext, nullptr);
        EXPECT_NE(pSecond, pFirst) << "a handed-out object is never handed out twice";

        // Just the first object goes back. The second stays handed out, so the next request has a
        // single idle candidate and the pointer comparison is exact.
        kind.release(*m_pWarden, pContext, pFirst);
        m_sim.ClearCalls();
        // Starts as true so that both outcomes show: a named kind has to write false into it,
        // while an unnamed kind leaves it alone and it still reads true, which is what !bNamed
        // gives.
        bool bNeedsData = true;
        EXPECT_EQ(kind.create(*m_pWarden, pContext, &bNeedsData), pFirst);
        EXPECT_EQ(m_sim.CallCount(kind.pszCreateCall), 0);
        EXPECT_EQ(bNeedsData, !kind.bNamed) << "content kept under its name";

        kind.release(*m_pWarden, pContext, pFirst);
        // Sharing with pContext puts the two contexts in one group, the case in which GL itself
        // would let most objects be used from either side.
        IGLContext* pSharing = NewContext(pContext);
        void* pOnOther = kind.create(*m_pWarden, pSharing, nullptr);
        EXPECT_NE(pOnOther, pFirst) << "not across contexts, even sharing ones";
        // The log was last cleared before the reuse above, so the single call counted here is the
        // one made for the sharing context.
        EXPECT_EQ(m_sim.CallCount(kind.pszCreateCall), 1);
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    }
}

// The same request is made twice for a real name, an empty one and a null one. The pixels are
// passed both times, so the difference in uploads comes from the name and not from the arguments.
TEST_F(CacheReuseTest, NamedContentIsKeptAndAnonymousContentUploadedAgain)
{
    IGLContext* pContext = NewContext();
    // Two rows of 100 pixels at 4 bytes each, which gives rows of 400 bytes.
    const std::vector<GLuint> pixels(100 * 2, 0xFF00FF00u);
    const struct
    {
        const char* pszName;
        bool bNeedsDataOnReuse;
        long nUploadsOnReuse;
    } cases[] = {{"photo", false, 0}, {"", true, 1}, {nullptr, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName ? c.pszName : "null name");
        // Starts as false, so the true expected after the first request must have been written by
        // it.
        bool bNeedsData = false;
        m_sim.ClearCalls();
        const TextureHandle first = Texture(pContext, c.pszName, 100, 2, PF_BGRA8, pixels.data(), &bNeedsData);
        EXPECT_TRUE(bNeedsData) << "a new texture";
        EXPECT_EQ(m_sim.CallCount("glTexSubImage2D"), 1);
        const std::vector<std::string> log = m_sim.CallLog();
        // The search is for the exact text the simulator logs, so a change in how the log prints
        // numbers would make this check pass without testing anything.
        EXPECT_EQ(std::find(log.begin(), log.end(), "glPixelStorei(0x0cf2, 100)"), log.end())
            << "tightly packed rows of 400 bytes need no row length of their own";
        Release(first);

        m_sim.ClearCalls();
        // bNeedsData still holds true from the first request. For "photo" the reuse has to write
        // false into it, and the upload is skipped although pixel data is passed again.
        const TextureHandle again = Texture(pContext, c.pszName, 100, 2, PF_BGRA8, pixels.data(), &bNeedsData);
        EXPECT_EQ(again.pTexture, first.pTexture);
        EXPECT_EQ(bNeedsData, c.bNeedsDataOnReuse);
        EXPECT_EQ(m_sim.CallCount("glTexSubImage2D"), c.nUploadsOnReuse);
        EXPECT_EQ(HolderOf(pContext)->GetActiveTextureId(-1), NameOf(again)) << "bound on the active stage";
        Release(again);
    }
}

// Sizes are in kilobytes. The 64 x 64 textures have 4096 texels: 4 bytes each make 16 KB, 8 bytes
// make 32 KB and 16 bytes make 64 KB. One-channel codes cost as much as four-channel ones because
// they are stored in a four-channel internal format, as the second table shows.
TEST_F(CacheReuseTest, EachKindIsChargedItsSizeAndFloatCodesKeepFloats)
{
    IGLContext* pContext = NewContext();
    GLContextHolder* pHolder = HolderOf(pContext);
    const struct
    {
        const char* pszCase;
        // Captures the locals by reference, so the entries may run only while this test body is
        // active. Their results are dropped on purpose of the measurement: an object that stays
        // handed out cannot serve a later entry and turn its charge into 0.
        std::function<void()> create;
        int nChargedKB;
    } cases[] = {
        {"BGRA8 texture", [&] { Texture(pContext, "", 64, 64, PF_BGRA8); }, 16},
        {"BGRA8 alternative", [&] { Texture(pContext, "", 64, 64, PF_BGRA8_ALT); }, 16},
        {"one 8-bit channel", [&] { Texture(pContext, "", 64, 64, PF_R8); }, 16},
        {"BGRA32F texture", [&] { Texture(pContext, "", 64, 64, PF_BGRA32F); }, 64},
        {"one float channel", [&] { Texture(pContext, "", 64, 64, PF_R32F); }, 64},
        {"BGRA16 texture", [&] { Texture(pContext, "", 64, 64, PF_BGRA16); }, 32},
        {"BGRA16 alternative", [&] { Texture(pContext, "", 64, 64, PF_BGRA16_ALT); }, 32},
        {"buffer of 2047 bytes", [&] { m_pWarden->CreateBuffer(pContext, "", 2047, GL_STATIC_DRAW, 0, nullptr); }, 1},
        {"single-sampled render buffer",
         [&] { m_pWarden->CreateRenderBuffer(pHolder, GL_RGBA, 64, 64, 0); }, 0},
        {"render buffer of 4 samples", [&] { m_pWarden->CreateRenderBuffer(pHolder, GL_RGBA, 64, 64, 4); }, 64},
        {"framebuffer", [&] { m_pWarden->CreateFrameBufferObject(pHolder, 64, 64, PF_BGRA32F); }, 0},
        {"query", [&] { m_pWarden->CreateQueryObject(pContext, "", nullptr); }, 0},
        {"shader", [&] { Shader(pContext, kVertexSource, kFragmentSource); }, 0},
    };
    // The charge is taken as a difference, because the objects of the earlier rows are still out
    // and counted. The buffer of 2047 bytes shows the rounding: 2047 / 1024 is cut down to 1. The
    // render buffer with 4 samples costs 64 * 64 * 4 bytes * 4 samples, or 64 KB, while the
    // single-sampled one is charged nothing.
    for (const auto& c : cases)
    {
        const int nBefore = m_pWarden->GetCacheSize();
        c.create();
        EXPECT_EQ(m_pWarden->GetCacheSize() - nBefore, c.nChargedKB) << c.pszCase;
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden)) << c.pszCase;
    }

    // Eight format codes fall into three internal formats, and each code has to agree with the
    // charge measured above: 4, 8 or 16 bytes per texel.
    const struct
    {
        int nPixelFormat;
        GLint internalFormat;
    } formats[] = {{PF_BGRA8, GL_RGBA8},         {PF_BGRA8_ALT, GL_RGBA8},       {PF_R8, GL_RGBA8},
                   {PF_BGRA32F, GL_RGBA32F_ARB}, {PF_BGRA32F_ALT, GL_RGBA32F_ARB}, {PF_R32F, GL_RGBA32F_ARB},
                   {PF_BGRA16, GL_RGBA16F_ARB},  {PF_BGRA16_ALT, GL_RGBA16F_ARB}};
    for (const auto& f : formats)
        EXPECT_EQ(Texture(pContext, "", 4, 4, f.nPixelFormat).pTexture->GetFormat(), f.internalFormat)
            << f.nPixelFormat;

    // Values outside [0, 1] and finer than 1/255 survive only in a float format.
    const GLfloat afValues[] = {2.5f, -1.0f, 0.1234f, 1000.0f};
    // One float per texel, so the four values fill the 2 x 2 texture exactly.
    const TextureHandle single = Texture(pContext, "", 2, 2, PF_R32F, afValues);
    // glGetTexImage reads from the active unit, so the unit that EnsureBound() reports has to be
    // made active first. Without this the read could come from another texture.
    pHolder->SetActiveTextureStage(static_cast<GLTexture*>(single.pTexture)->EnsureBound());
    GLfloat afRead[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, afRead);
    // Exact comparison is possible because the values are stored as 32-bit floats. In an 8-bit
    // format 2.5 would be clamped to 1, -1 to 0, and 0.1234 would come back as 31 / 255, about
    // 0.1216.
    EXPECT_EQ(std::vector<GLfloat>(afRead, afRead + 4), std::vector<GLfloat>(afValues, afValues + 4));
}

// Sizes are charged in 64 bits, and sizes the context cannot take are refused before any GL call: a
// driver may abort the process on them rather than raise an error.
TEST_F(CacheReuseTest, HugeSizesAreChargedWholeOrRefusedBeforeAnyGLCall)
{
    // The limits are set before the context is made, so it comes into being under them. The two
    // differ so that the texture limit and the render buffer limit can be told apart further down.
    ASSERT_TRUE(m_sim.SetLimit(GL_MAX_TEXTURE_SIZE, 32768));
    ASSERT_TRUE(m_sim.SetLimit(GL_MAX_RENDERBUFFER_SIZE_EXT, 16384));
    IGLContext* pContext = NewContext();
    // Both rows come to exactly 2^32 bytes: 32768 * 32768 * 4 and 16384 * 16384 * 16. That is
    // 4194304 KB, whereas a product kept in 32 bits would wrap to 0.
    const struct
    {
        int nWidth;
        int nHeight;
        int nCode;
        long long nChargedKB;
    } charged[] = {{32768, 32768, PF_BGRA8, 4194304}, {16384, 16384, PF_BGRA32F, 4194304}};
    for (const auto& c : charged)
    {
        // Read anew in each round, so whatever the texture of the round before leaves charged
        // after its release drops out of the difference.
        const long long nBefore = m_pWarden->GetCacheSize();
        TextureHandle texture = Texture(pContext, "", c.nWidth, c.nHeight, c.nCode);
        ASSERT_NE(texture.pTexture, nullptr) << c.nWidth;
        EXPECT_EQ(m_pWarden->GetCacheSize() - nBefore, c.nChargedKB) << c.nWidth;
        Release(texture);
    }
    // Each row breaks the limit of 32768 in at least one direction. The size 32769 is the smallest
    // that is too large, and INT_MAX in both directions is the product most likely to overflow in
    // a size calculation.
    const struct
    {
        int nWidth;
        int nHeight;
    } refused[] = {{INT_MAX, 1}, {1, INT_MAX}, {32769, 1}, {INT_MAX, INT_MAX}};
    for (const auto& c : refused)
    {
        m_sim.ClearCalls();
        EXPECT_EQ(Texture(pContext, "", c.nWidth, c.nHeight).pTexture, nullptr) << c.nWidth << " x " << c.nHeight;
        // The two counts are added, so a refusal that comes after a name was generated fails here
        // as well as one that comes after storage was asked for.
        EXPECT_EQ(m_sim.CallCount("glGenTextures") + m_sim.CallCount("glTexImage2D"), 0);
    }
    m_sim.ClearCalls();
    // 16385 is one past the render buffer limit but well within the texture limit of 32768, so the
    // refusal has to come from the limit that belongs to render buffers.
    EXPECT_EQ(m_pWarden->CreateRenderBuffer(HolderOf(pContext), GL_RGBA, 16385, 16, 0), nullptr);
    EXPECT_EQ(m_sim.CallCount("glGenRenderbuffersEXT"), 0);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// A texture used while another context of its share group is current goes through that context's
// holder, whose record then tells the truth; with a context of another group current it is refused.
TEST_F(CacheReuseTest, TextureWorksThroughTheHolderOfTheCurrentContextOfItsGroup)
{
    IGLContext* pOwner = NewContext();
    IGLContext* pShared = NewContext(pOwner);
    IGLContext* pStranger = NewContext();
    ASSERT_TRUE(pOwner->MakeCurrent());
    TextureHandle texture = Texture(pOwner, "", 4, 4);
    ASSERT_NE(texture.pTexture, nullptr);
    // Taken while the owner is current. It is compared again after the upload on the shared
    // context, to show that the owner's record was not moved along.
    const int nOwnerStage = static_cast<GLTexture*>(texture.pTexture)->GetStage();

    ASSERT_TRUE(pShared->MakeCurrent());
    const std::vector<GLuint> pixels(16, 0x11223344u);
    m_sim.ClearCalls();
    EXPECT_TRUE(texture.pTexture->SetData(PF_BGRA8, pixels.data(), 0));
    EXPECT_EQ(m_sim.CallCount("glBindTexture"), 1) << "bound in the shared context, whose record had nothing";
    EXPECT_EQ(HolderOf(pShared)->GetActiveTextureId(-1), NameOf(texture));
    EXPECT_EQ(HolderOf(pOwner)->GetActiveTextureId(nOwnerStage), NameOf(texture)) << "the owner's record stays";
    std::vector<GLuint> read(16);
    // Reads whatever is bound on the shared context's active unit, so matching pixels prove that
    // the upload reached this texture and that it was left bound there.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read, pixels);

    // The third context was made without a partner, so the same number there would name a
    // different texture or none. Both calls have to fail before they bind or upload anything.
    ASSERT_TRUE(pStranger->MakeCurrent());
    m_sim.ClearCalls();
    EXPECT_FALSE(texture.pTexture->SetData(PF_BGRA8, pixels.data(), 0)) << "another group's names";
    EXPECT_FALSE(texture.pTexture->SetFilter(GL_LINEAR));
    EXPECT_EQ(m_sim.CallCount("glBindTexture") + m_sim.CallCount("glTexSubImage2D"), 0);

    // Back to the owner before the release, so that it does not run while a context of a foreign
    // group is current.
    ASSERT_TRUE(pOwner->MakeCurrent());
    Release(texture);
}

// A buffer bound and a program used on another context of their share group are recorded as such in
// that context's holder, and on their own context nothing of it is believed: there another buffer is
// bound and another program in use, and a copy or a uniform would land in those.
TEST_F(CacheReuseTest, BufferAndProgramActOnTheCurrentContextOfTheirGroup)
{
    IGLContext* pOwner = NewContext();
    IGLContext* pShared = NewContext(pOwner);
    // The two buffers are requested with the same description but are both out at once, so they
    // are different objects. The first stays bound on the owner's context and the second is moved
    // to the shared one.
    IGLBuffer2* pOwners = m_pWarden->CreateBuffer(pOwner, "", 16, GL_STATIC_DRAW, 0, nullptr);
    IGLBuffer2* pMoved = m_pWarden->CreateBuffer(pOwner, "", 16, GL_STATIC_DRAW, 0, nullptr);
    IGLShader* pProgram = m_pWarden->CreateShader(pOwner, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0);
    ASSERT_TRUE(pOwners && pMoved && pProgram);
    ASSERT_TRUE(pOwner->MakeCurrent());
    ASSERT_TRUE(pOwners->Bind(GL_ARRAY_BUFFER));
    // Leaves the owner's context with no program in use, which is the state that the refused
    // uniform further down depends on.
    ASSERT_TRUE(HolderOf(pOwner)->UseShader(static_cast<GLShader*>(nullptr)));

    ASSERT_TRUE(pShared->MakeCurrent());
    EXPECT_TRUE(pMoved->Bind(GL_ARRAY_BUFFER));
    EXPECT_TRUE(pProgram->Use());
    EXPECT_EQ(HolderOf(pShared)->GetCurrentBuffer(GL_ARRAY_BUFFER), static_cast<GLBuffer*>(pMoved));
    EXPECT_EQ(HolderOf(pShared)->GetCurrentShader(), static_cast<GLShader*>(pProgram));
    // The first byte, 1, is the mark looked for later in the owner's buffer.
    const unsigned char abData[4] = {1, 2, 3, 4};
    EXPECT_TRUE(pMoved->SetSubData(0, 4, abData)) << "bound here";
    EXPECT_TRUE(pProgram->SetUniform4f("color", 1, 0, 0, 1)) << "in use here";

    // From here on the shared context still has pMoved bound and pProgram in use. The calls below
    // fail because they are judged by the record of the context that is current now, not by the
    // last successful Bind() or Use() on the object.
    ASSERT_TRUE(pOwner->MakeCurrent());
    EXPECT_EQ(HolderOf(pOwner)->GetCurrentBuffer(GL_ARRAY_BUFFER), static_cast<GLBuffer*>(pOwners))
        << "the owner's record stays";
    EXPECT_FALSE(pMoved->SetSubData(0, 4, abData)) << "the owner's context binds the other buffer";
    EXPECT_FALSE(pProgram->SetUniform4f("color", 0, 1, 0, 1)) << "no program in use on the owner's context";
    // Filled with a value other than the mark. The read itself is asserted, so the check that
    // follows looks at bytes that came from the buffer.
    unsigned char abRead[4] = {9, 9, 9, 9};
    ASSERT_TRUE(pOwners->GetSubData(0, 4, abRead));
    EXPECT_NE(abRead[0], 1) << "nothing was written into the buffer bound here";
    // The same uniform call that was refused a moment ago has to work after Use() on this context,
    // so the refusal came from the missing program and not from the name or the values.
    EXPECT_TRUE(pProgram->Use());
    EXPECT_TRUE(pProgram->SetUniform4f("color", 0, 1, 0, 1)) << "in use on the owner's context now";

    EXPECT_TRUE(m_pWarden->ReleaseBuffer(pOwners));
    EXPECT_TRUE(m_pWarden->ReleaseBuffer(pMoved));
    EXPECT_TRUE(m_pWarden->ReleaseShader(pProgram));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// A sampler set on another context of the group names a unit of that context, on which the texture is
// bound there: the owner's stage number means nothing on it.
TEST_F(CacheReuseTest, SamplerSetOnAnotherContextOfTheGroupNamesItsOwnUnit)
{
    // The program needs a sampler that GL keeps, so the fragment text reads from it. The sampler's
    // location is expected to be 0 in the logged call below.
    static const char kSampling[] = "uniform sampler2D image;\nvoid main() { gl_FragColor = texture2D(image, vec2(0.0)); }\n";
    IGLContext* pOwner = NewContext();
    IGLContext* pShared = NewContext(pOwner);
    TextureHandle texture = Texture(pOwner, "", 4, 4);
    IGLShader* pProgram =
        m_pWarden->CreateShader(pOwner, kVertexSource, kSampling, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(texture.pTexture && pProgram);
    const int nOwnerStage = static_cast<GLTexture*>(texture.pTexture)->GetStage();
    ASSERT_GE(nOwnerStage, 0);
    GLContextHolder* pHolder = HolderOf(pShared);
    ASSERT_TRUE(pShared->MakeCurrent());
    // The shared context's first units are taken, so its free unit is neither 0 (the sampler's
    // default) nor the owner's stage.
    GLuint aFillers[3] = {};
    // Three names occupy stages 0 to 2 of the shared context, which pushes its first free stage
    // past them.
    glGenTextures(3, aFillers);
    for (int nStage = 0; nStage < 3; ++nStage)
        ASSERT_TRUE(pHolder->BindTexture(nStage, aFillers[nStage]));
    // Asked for before SetUniformTexture(), so it is the stage that call is expected to pick. It
    // must differ from the owner's stage: if the two were equal, a sampler given the wrong
    // context's number would still pass.
    const int nSharedStage = pHolder->GetUnusedTextureStage();
    ASSERT_NE(nSharedStage, nOwnerStage);

    ASSERT_TRUE(pProgram->Use());
    m_sim.ClearCalls();
    EXPECT_TRUE(pProgram->SetUniformTexture("image", texture.pTexture));
    EXPECT_EQ(pHolder->GetActiveTextureId(nSharedStage), NameOf(texture)) << "bound on the shared context";
    char szCall[64];
    std::snprintf(szCall, sizeof szCall, "glUniform1iARB(%d, %d)", 0, nSharedStage);
    const std::vector<std::string> log = m_sim.CallLog();
    // rfind with position 0 matches a prefix only. Exactly one uniform call may appear, so a wrong
    // unit sent first and corrected afterwards would be caught too.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("glUniform1iARB(", 0) == 0; }),
              1);
    EXPECT_NE(std::find(log.begin(), log.end(), szCall), log.end()) << "the sampler names " << nSharedStage;

    // The fillers were generated by the test and not by the cache, so the test has to delete them,
    // and it does so while the context that binds them is still current.
    for (GLuint filler : aFillers)
        pHolder->DeleteTexture(filler, -1);
    ASSERT_TRUE(pOwner->MakeCurrent());
    Release(texture);
    EXPECT_TRUE(m_pWarden->ReleaseShader(pProgram));
}

// Only the card running out of memory is mended by freeing idle objects: a request that fails for
// any other reason (a usage GL does not know, a query kind the driver lacks) fails at once and leaves
// every idle object in place.
TEST_F(CacheReuseTest, CreationThatFailsForAnotherReasonLeavesTheIdleObjects)
{
    // Each entry reports just whether an object came back. A null extension name means the driver
    // keeps all it offers and the request itself is at fault.
    const struct
    {
        const char* pszCase;
        const char* pszMissingExtension;
        std::function<bool(ResourceWarden&, IGLContext*)> create; // true when an object came back
    } cases[] = {
        {"bad usage", nullptr,
         [](ResourceWarden& w, IGLContext* p) { return w.CreateBuffer(p, "", 64, 0x1234, 0, nullptr) != nullptr; }},
        {"no occlusion queries", "GL_ARB_occlusion_query",
         [](ResourceWarden& w, IGLContext* p) { return w.CreateQueryObject(p, "", nullptr) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        // A fresh manager for each case, and the extension is taken away before the context is
        // made, so the context is set up without it.
        NewManager();
        if (c.pszMissingExtension)
            m_sim.RemoveExtension(c.pszMissingExtension);
        IGLContext* pContext = NewContext();
        // Puts one idle, named texture in the cache. It is what a needless clearing would destroy,
        // and its name lets the last check prove that its content is still there.
        Release(Texture(pContext, "kept", 16, 16));
        const int nTextures = m_sim.LiveObjects(SimGLObject::Textures);
        m_sim.ClearCalls();
        EXPECT_FALSE(c.create(*m_pWarden, pContext)) << c.pszCase;
        EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Textures), nTextures) << c.pszCase;
        EXPECT_EQ(m_sim.CallCount("glDeleteTextures"), 0) << c.pszCase;
        // Starts as true, so false has to be written by a request that found the kept texture.
        // Live counts alone would not show whether the texture can still be found under its name.
        bool bNeedsData = true;
        Release(Texture(pContext, "kept", 16, 16, PF_BGRA8, nullptr, &bNeedsData));
        EXPECT_FALSE(bNeedsData) << c.pszCase << ": the named texture is served from the cache";
    }
}

// A query served again starts afresh: no result of its last user's before its own begin, and a begin
// on the other target (GL fixes a name's target at its first begin) that works and can be read.
// Without EXT_timer_query a timer query is refused at its begin.
TEST_F(CacheReuseTest, QueryServedAgainStartsAfreshOnEitherTarget)
{
    IGLContext* pContext = NewContext();
    // Named, so that the second request with the same name on the same context is served with this
    // very object.
    IGLQueryObject* pQuery = m_pWarden->CreateQueryObject(pContext, "probe", nullptr);
    ASSERT_NE(pQuery, nullptr);
    INT64 nResult = 0;
    ASSERT_TRUE(pQuery->Begin(GL_SAMPLES_PASSED));
    ASSERT_TRUE(pQuery->End());
    ASSERT_TRUE(pQuery->GetResult(&nResult, true));
    EXPECT_TRUE(m_pWarden->ReleaseQueryObject(pQuery));

    IGLQueryObject* pAgain = m_pWarden->CreateQueryObject(pContext, "probe", nullptr);
    ASSERT_EQ(pAgain, pQuery) << "served from the cache";
    // The call succeeds without waiting and reports -1. nResult still holds the first user's count
    // at this point, so the -1 must have been written by this call.
    ASSERT_TRUE(pAgain->GetResult(&nResult, false));
    EXPECT_EQ(nResult, -1) << "no result before its own begin";
    // The earlier user began the query on GL_SAMPLES_PASSED. Beginning the same GL name on another
    // target is an error in GL, which the glGetError() check below would show.
    EXPECT_TRUE(pAgain->Begin(GL_TIME_ELAPSED));
    EXPECT_TRUE(pAgain->End());
    EXPECT_TRUE(pAgain->GetResult(&nResult, true)) << "a query begun and ended has a result when waited for";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(m_pWarden->ReleaseQueryObject(pAgain));

    // A second manager and a new context are needed because the extension has to be missing when
    // the context is made.
    NewManager();
    m_sim.RemoveExtension("GL_EXT_timer_query");
    pContext = NewContext();
    IGLQueryObject* pTimer = m_pWarden->CreateQueryObject(pContext, "", nullptr);
    // Creation takes no target, so it cannot tell a timer query from a sample count. The refusal
    // is therefore due at Begin(), and the same object must remain usable for the other target.
    ASSERT_NE(pTimer, nullptr);
    m_sim.ClearCalls();
    EXPECT_FALSE(pTimer->Begin(GL_TIME_ELAPSED));
    EXPECT_EQ(m_sim.CallCount("glBeginQueryARB"), 0);
    EXPECT_TRUE(pTimer->Begin(GL_SAMPLES_PASSED)) << "samples are still counted";
    EXPECT_TRUE(pTimer->End());
    EXPECT_TRUE(m_pWarden->ReleaseQueryObject(pTimer));
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// One failure means the first attempt fails and the retry succeeds; two failures use up the retry
// as well. In both cases the idle texture has to go.
TEST_F(CacheReuseTest, FailedCreationFreesIdleObjectsAndTriesOnceMore)
{
    const struct
    {
        const char* pszKind;
        int nFailures;
        std::function<bool(ResourceWarden&, IGLContext*)> create; // true when an object came back
        // Selects which of the simulator's live counts is compared before and after the request.
        SimGLObject kind;
    } cases[] = {
        {"texture", 1,
         [](ResourceWarden& w, IGLContext* p) {
             return w.CreateTexture(p, "", 8, 8, PF_BGRA8, nullptr, 0, 0, nullptr).pTexture != nullptr;
         },
         SimGLObject::Textures},
        {"buffer", 1,
         [](ResourceWarden& w, IGLContext* p) {
             return w.CreateBuffer(p, "", 64, GL_STATIC_DRAW, 0, nullptr) != nullptr;
         },
         SimGLObject::Buffers},
        {"render buffer", 1,
         [](ResourceWarden& w, IGLContext* p) {
             return w.CreateRenderBuffer(static_cast<GLContextHolder*>(p), GL_RGBA, 8, 8, 0) != nullptr;
         },
         SimGLObject::Renderbuffers},
        {"texture failing twice", 2,
         [](ResourceWarden& w, IGLContext* p) {
             // 64 x 64 would be charged 16 KB, so a charge left behind by the failed attempt would
             // be plain to see in the cache size.
             return w.CreateTexture(p, "", 64, 64, PF_BGRA8, nullptr, 0, 0, nullptr).pTexture != nullptr;
         },
         SimGLObject::Textures},
    };
    IGLContext* pContext = NewContext();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszKind);
        // An idle texture on another context: the retry's clear reaches every context free to be made
        // current, and comes back to the requesting one.
        IGLContext* pOther = NewContext();
        // 16 x 16 at 4 bytes is 1024 bytes, exactly the one kilobyte that the last case expects to
        // disappear.
        const TextureHandle idle = Texture(pOther, "", 16, 16);
        const GLuint idleName = NameOf(idle);
        Release(idle);
        // Handing the context back is what makes it free to be made current by the clearing. The
        // idle texture stays behind in it.
        m_pWarden->ReleaseSharedContext(pOther);
        ASSERT_TRUE(pContext->MakeCurrent());
        const int nLiveBefore = m_sim.LiveObjects(c.kind);
        const int nChargedBefore = m_pWarden->GetCacheSize();

        // Set after the idle texture was made, since that allocation would otherwise use up one of
        // the failures.
        m_sim.FailAllocations(c.nFailures);
        m_sim.ClearCalls();
        const bool bCreated = c.create(*m_pWarden, pContext);
        const std::vector<std::string> deletions = Deletions();
        EXPECT_NE(std::find(deletions.begin(), deletions.end(), TextureDeletion(idleName)), deletions.end())
            << "the idle texture was freed for the retry";
        // The idle texture lives on the other context, so deleting it involves a switch. The
        // caller must find its own context current again afterwards.
        EXPECT_EQ(wglGetCurrentContext(), ContextOf(pContext));
        if (c.nFailures == 1)
        {
            EXPECT_TRUE(bCreated);
            // For a texture the count stays level: the new one adds 1 and the idle one takes 1
            // away. For a buffer or render buffer the idle texture is not in the count, so it
            // rises by 1.
            EXPECT_EQ(m_sim.LiveObjects(c.kind), nLiveBefore + (c.kind == SimGLObject::Textures ? 0 : 1));
        }
        else
        {
            EXPECT_FALSE(bCreated) << "an object without storage is not handed out as if it had some";
            // The idle texture is gone and the name generated for the failed texture must be gone
            // too. If that name were left behind, the count would equal nLiveBefore.
            EXPECT_EQ(m_sim.LiveObjects(c.kind), nLiveBefore - 1);
            EXPECT_EQ(m_pWarden->GetCacheSize(), nChargedBefore - 1) << "only the idle texture's kilobyte went";
        }
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    }
}

TEST_F(CacheReuseTest, ShaderProgramsAreReusedByTheirSourceBytesAsPassed)
{
    IGLContext* pContext = NewContext();
    const PackedShaderSource vertex(kVertexSource);
    const PackedShaderSource fragment(kFragmentSource);
    ASSERT_TRUE(vertex.bEncoded && fragment.bEncoded);
    // Passes the scrambled bytes along with their byte lengths, the text lengths and the checksums
    // of both stages. Only the fragment checksum can be varied by the caller, so a failed decode
    // can be provoked without touching the bytes.
    const auto packed = [&](UINT64 nFragmentChecksum) {
        return m_pWarden->CreateShader(pContext, vertex.image.data(), fragment.image.data(), nullptr, vertex.Bytes(),
                                       fragment.Bytes(), 0, vertex.nTextLength, fragment.nTextLength, 0,
                                       vertex.nChecksum, nFragmentChecksum, 0, 0, 0);
    };

    IGLShader* pPlain = Shader(pContext, kVertexSource, kFragmentSource);
    IGLShader* pPacked = packed(fragment.nChecksum);
    ASSERT_TRUE(pPlain && pPacked);
    EXPECT_TRUE(pPacked->IsValid()) << "the decoded text compiles and links";
    EXPECT_NE(pPlain, pPacked) << "ids come from the bytes as passed, not from the decoded text";
    m_pWarden->ReleaseShader(pPlain);
    m_pWarden->ReleaseShader(pPacked);

    // Cleared once for the rest of the test. The link count further down covers every reuse, and
    // the count of shader objects at the end covers the reuses and the refused requests together.
    m_sim.ClearCalls();
    EXPECT_EQ(Shader(pContext, kVertexSource, kFragmentSource, static_cast<int>(std::strlen(kVertexSource))), pPlain)
        << "an explicit length names the same bytes as the terminated string";
    EXPECT_EQ(packed(fragment.nChecksum), pPacked);
    // The program has to go back before it is asked for again; while it is out, the same bytes
    // would call for a second program.
    m_pWarden->ReleaseShader(pPlain);
    const std::string vertexCopy(kVertexSource);
    EXPECT_EQ(Shader(pContext, vertexCopy.c_str(), kFragmentSource), pPlain)
        << "the bytes name a source, not their address";
    EXPECT_EQ(m_sim.CallCount("glLinkProgramARB"), 0);

    // Counted with both programs still handed out, so a program object left over from any of the
    // four refused requests shows as a rise.
    const int nPrograms = m_sim.LiveObjects(SimGLObject::Programs);
    // One off from the right checksum, with the bytes and lengths unchanged.
    EXPECT_EQ(packed(fragment.nChecksum + 1), nullptr) << "a stage that does not decode fails the build";
    EXPECT_EQ(Shader(pContext, nullptr, kFragmentSource), nullptr);
    EXPECT_EQ(Shader(pContext, "", kFragmentSource), nullptr);
    EXPECT_EQ(Shader(pContext, "#error broken\n", kFragmentSource), nullptr);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Programs), nPrograms);
    // The broken text is in the vertex stage, and a single shader object was made. So the fragment
    // stage was not started after the failure, and the undecodable, null and empty sources were
    // stopped before GL.
    EXPECT_EQ(m_sim.CallCount("glCreateShaderObjectARB"), 1) << "only the broken source reached GL";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// A plug-in asks from the same place frame after frame, and the place is only compared with the bytes
// found there last: what it holds now decides, whether it changed in place, got shorter or longer, or
// is asked with its length given.
TEST_F(CacheReuseTest, ASourceRewrittenInPlaceNamesTheProgramOfItsBytes)
{
    IGLContext* pContext = NewContext();
    // One fixed place that every request points to. It has to hold kVertexSource, the comment and
    // the terminator; snprintf would cut a longer text short, and two different comments could
    // then end up as the same bytes.
    char aVertex[160];
    // Adds a comment line behind the vertex text. The program means the same each time, but its
    // bytes differ, so a new pointer can only be explained by the bytes.
    const auto write = [&aVertex](const char* pszComment) {
        std::snprintf(aVertex, sizeof aVertex, "%s// %s\n", kVertexSource, pszComment);
    };
    // Releases the program before returning it, so it is idle and can be served to the next
    // request. The pointer that comes back is meant for comparing, not for use.
    const auto take = [&](int nBytes = 0) {
        IGLShader* pShader = Shader(pContext, aVertex, kFragmentSource, nBytes);
        m_pWarden->ReleaseShader(pShader);
        return pShader;
    };
    write("a");
    IGLShader* const pFirst = take();
    ASSERT_NE(pFirst, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(take(), pFirst) << "asked again from the same place";

    struct Case
    {
        const char* pszComment;
        bool bSameBytes;
    };
    // Starting from "a", the steps change one byte at equal length, go back, grow by one byte,
    // shrink by two and go back again. Each return to "a" has to find the first program, although
    // other programs were asked for from the same address in between.
    const Case aCases[] = {{"b", false}, {"a", true}, {"ab", false}, {"", false}, {"a", true}};
    for (const Case& c : aCases)
    {
        write(c.pszComment);
        IGLShader* pShader = take();
        ASSERT_NE(pShader, nullptr) << c.pszComment;
        EXPECT_EQ(pShader == pFirst, c.bSameBytes) << "comment \"" << c.pszComment << "\"";
        // The second request finds the place unchanged, so it takes the path in which the
        // comparison with the last bytes succeeds. It has to lead to the program just named and
        // not to an older one.
        EXPECT_EQ(take(), pShader) << "the place now names this one";
    }
    // Writes a terminator where the comment began. The bytes behind it are still in the array, so
    // a comparison that ran on past the terminator would be misled by them.
    aVertex[std::strlen(kVertexSource)] = '\0';
    EXPECT_NE(take(), pFirst) << "cut short before the comment";
    write("a");
    EXPECT_EQ(take(static_cast<int>(std::strlen(aVertex))), pFirst) << "the same bytes with their length given";
    // Leaves out the final newline. The order in which the two calls run does not matter: one has
    // released its program before the other asks.
    EXPECT_EQ(take(static_cast<int>(std::strlen(aVertex)) - 1), take(static_cast<int>(std::strlen(aVertex)) - 1));
    EXPECT_NE(take(static_cast<int>(std::strlen(aVertex)) - 1), pFirst) << "a length that leaves the last byte out";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// The host's texture is made with plain GL calls, so the manager learns of it through
// WrapTexture() alone.
TEST_F(CacheReuseTest, HostTextureIsWrappedUncachedAndGivenBackOnce)
{
    IGLContext* pContext = NewContext();
    GLuint host = 0;
    glGenTextures(1, &host);
    glBindTexture(GL_TEXTURE_2D, host);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // 0 is GL's name for no texture, so there is nothing to wrap.
    EXPECT_EQ(m_pWarden->WrapTexture(pContext, 0), nullptr);

    IGLTexture2* pWrapped = m_pWarden->WrapTexture(pContext, host);
    ASSERT_NE(pWrapped, nullptr);
    // At 32 x 32 with 4 bytes per texel a cached texture would add 4 KB here.
    EXPECT_EQ(m_pWarden->GetCacheSize(), 0) << "not charged";
    TextureHandle handle = {pWrapped, PF_BGRA8, 32, 32, 32, 32, 0, 0, 0, 0};
    // The release clears the pointer in the handle it is given. The copy keeps it, so that the
    // second release can ask with a pointer the manager has already let go.
    const TextureHandle copy = handle;
    m_pWarden->ReleaseTexture(&handle);
    EXPECT_EQ(handle.pTexture, nullptr);
    EXPECT_TRUE(glIsTexture(host)) << "the host's texture is not deleted";

    Release(copy);
    m_pWarden->ReleaseTexture(nullptr);
    // The deletions logged so far must be none at all, which covers the first release and the null
    // one as well as the repeated one.
    EXPECT_EQ(Deletions(), std::vector<std::string>()) << "a second release finds nothing to delete";
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

TEST_F(CacheReuseTest, ObjectsTheCacheDoesNotHoldAreLeftAlone)
{
    IGLContext* pContext = NewContext();
    GLBuffer foreign;
    // Made by the test itself with the same usage and size as the cached buffer, so that only its
    // identity tells it apart.
    ASSERT_TRUE(foreign.Create(HolderOf(pContext), GL_STATIC_DRAW, 64));
    // Bound first, so that a release which unbinds before it looks the object up would leave a
    // visible trace in its target.
    ASSERT_TRUE(foreign.Bind(GL_ARRAY_BUFFER));
    IGLBuffer2* pCached = m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr);

    EXPECT_FALSE(m_pWarden->ReleaseBuffer(&foreign)) << "a release that matches no request fails";
    EXPECT_EQ(foreign.GetTarget(), static_cast<GLenum>(GL_ARRAY_BUFFER)) << "not unbound: it is not the cache's";
    // The cached buffer was not released, so the same request has to yield another one. Had the
    // failed release been charged to the cached buffer by mistake, that buffer would come back
    // here.
    EXPECT_EQ(m_pWarden->CreateBuffer(pContext, "", 64, GL_STATIC_DRAW, 0, nullptr) == pCached, false)
        << "the cached buffer is still handed out";
    // The cache refused the buffer, so its GL object is still the test's to delete.
    foreign.DeleteGLObject();

    // 49 characters. The name is refused and not cut to fit, because two long names with the same
    // beginning would otherwise share their content.
    const char szLong[] = "a content name of more than thirty-two characters";
    bool bNeedsData = false;
    EXPECT_EQ(Texture(pContext, szLong, 8, 8, PF_BGRA8, nullptr, &bNeedsData).pTexture, nullptr);
    EXPECT_EQ(m_pWarden->CreateBuffer(pContext, szLong, 64, GL_STATIC_DRAW, 0, nullptr), nullptr);
    // Negative sizes and a null context have to end in a null result as well, with the cache still
    // consistent after all of them.
    EXPECT_EQ(m_pWarden->CreateBuffer(pContext, "", -1, GL_STATIC_DRAW, 0, nullptr), nullptr);
    EXPECT_EQ(Texture(pContext, "", -8, 8).pTexture, nullptr);
    EXPECT_EQ(Texture(nullptr, "", 8, 8).pTexture, nullptr);
    EXPECT_EQ(m_pWarden->CreateShader(nullptr, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0),
              nullptr);
    EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
}

// Attaches a colour texture and a depth buffer to a bound framebuffer, then releases the texture
// alone. The depth buffer must be detached and given back along with it, and the framebuffer
// follows when the context is released.
TEST_F(CacheReuseTest, ReleasedTextureLeavesTheFramebufferItIsBoundThrough)
{
    IGLContext* pPrevious = nullptr;
    // The round with blitting has to run first, because the extension removed for the second round
    // is not put back.
    for (const bool bBlit : {true, false})
    {
        SCOPED_TRACE(bBlit ? "separate draw and read framebuffers" : "one framebuffer target");
        if (!bBlit)
            m_sim.RemoveExtension("GL_EXT_framebuffer_blit");
        // Sharing with the previous one, so that a new context is made rather than the released one reused.
        IGLContext* pContext = NewContext(pPrevious);
        pPrevious = pContext;
        GLContextHolder* pHolder = HolderOf(pContext);
        // Confirms that the context was really set up for this round's case; otherwise both rounds
        // could run through the same branch unnoticed.
        ASSERT_EQ(pHolder->m_bFramebufferBlit, bBlit);
        const TextureHandle target = Texture(pContext, "", 32, 32);
        GLFrameBufferObject* pFramebuffer = m_pWarden->CreateFrameBufferObject(pHolder, 32, 32, PF_BGRA8);
        GLRenderBufferImage* pDepth = m_pWarden->CreateRenderBuffer(pHolder, GL_DEPTH_COMPONENT, 32, 32, 0);
        ASSERT_TRUE(pFramebuffer && pDepth);
        ASSERT_TRUE(pHolder->BindFramebuffer(pFramebuffer, bBlit ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER));
        pFramebuffer->AttachTexture(NameOf(target), GL_COLOR_ATTACHMENT0);
        pFramebuffer->AttachRenderBuffer(pDepth, GL_DEPTH_ATTACHMENT);

        Release(target);
        // 0 is GL_NONE, the type GL reports for an attachment point with nothing on it.
        EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_COLOR_ATTACHMENT0), 0u);
        EXPECT_EQ(pFramebuffer->GetAttachmentType(GL_DEPTH_ATTACHMENT), 0u);
        m_sim.ClearCalls();
        // The request repeats the format, size and sample count of pDepth, so getting that pointer
        // back shows that it was idle and was not deleted.
        EXPECT_EQ(m_pWarden->CreateRenderBuffer(pHolder, GL_DEPTH_COMPONENT, 32, 32, 0), pDepth)
            << "the depth buffer went back to the cache";

        // The framebuffer is still bound at this point and was not released by the test, so this
        // call is the one that makes it available again.
        m_pWarden->ReleaseSharedContext(pContext);
        EXPECT_EQ(m_pWarden->CreateFrameBufferObject(pHolder, 32, 32, PF_BGRA8), pFramebuffer)
            << "the context's release gave the framebuffer back";
        // Covers both requests since the log was cleared: the depth buffer and the framebuffer
        // came back without a new GL name.
        EXPECT_EQ(m_sim.CallCount("glGenFramebuffersEXT") + m_sim.CallCount("glGenRenderbuffersEXT"), 0);
        EXPECT_TRUE(CacheIsConsistent(*m_pWarden));
    }
}

// Contexts of one manager may differ in what their driver offers: each request works with the
// extension table of the context it is made on, whichever context was served before it. The driver
// offers blitting to the context that has it (its extension list is the driver's, at each switch).
TEST_F(CacheReuseTest, EachRequestUsesTheFramebufferTargetsOfItsOwnContext)
{
    IGLContext* pWithBlit = NewContext();
    m_sim.RemoveExtension("GL_EXT_framebuffer_blit");
    IGLContext* pWithoutBlit = NewContext();
    ASSERT_NE(HolderOf(pWithBlit)->m_bFramebufferBlit, HolderOf(pWithoutBlit)->m_bFramebufferBlit);
    // The order crosses from one kind of context to the other in both directions, so a target
    // remembered from the context served before would show up in the second or third round.
    for (IGLContext* pContext : {pWithoutBlit, pWithBlit, pWithoutBlit})
    {
        const bool bBlit = HolderOf(pContext)->m_bFramebufferBlit;
        if (bBlit)
            m_sim.AddExtension("GL_EXT_framebuffer_blit");
        else
            m_sim.RemoveExtension("GL_EXT_framebuffer_blit");
        ASSERT_TRUE(pContext->MakeCurrent());
        TextureHandle target = Texture(pContext, "", 8, 8);
        ASSERT_NE(target.pTexture, nullptr);
        m_sim.ClearCalls();
        ASSERT_TRUE(m_pWarden->SetRenderTarget(pContext, &target, 0, false, false));
        const std::vector<std::string> calls = m_sim.CallLog();
        // The prefix ends after the comma, so the target is compared and the framebuffer's name is
        // left open.
        const std::string bind = bBlit ? "glBindFramebufferEXT(0x8ca9, " : "glBindFramebufferEXT(0x8d40, ";
        EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                               [&](const std::string& line) { return line.rfind(bind, 0) == 0; }),
                  calls.end())
            << bind;
        // Takes the texture out of use as a render target before it is released.
        EXPECT_TRUE(m_pWarden->SetRenderTarget(pContext, nullptr, 0, false, false));
        Release(target);
    }
}
} // namespace
