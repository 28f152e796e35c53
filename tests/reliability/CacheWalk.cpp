// A walk through the cache's operations, one step at a time.
#include "CacheWalk.h"

#include "PixelFormatCode.h"
#include "ReliabilityShared.h"

#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{
const char kLongName[] = "a name of forty characters, too long...";
const char kFailingFragment[] = "#error this program does not build\nvoid main() { gl_FragColor = vec4(1.0); }\n";
// So few names make requests under the same name, with differing sizes and descriptions, meet
// often within one walk. The null entry is a name not given at all, as distinct from the empty
// one.
const char* const kNames[] = {"", "one", "two", kLongName, nullptr};
// 9000 is past the driver's largest texture; INT_MAX sizes no buffer could hold.
const int kSides[] = {-1, 0, 1, 3, 16, 64, 257, 9000, INT_MAX};
// The four bare numbers go to the library as they stand; BytesPerPixel counts each of them as 4
// bytes.
const int kCodes[] = {PF_BGRA8, PF_BGRA8_ALT, PF_BGRA32F, PF_BGRA32F_ALT, PF_R8, PF_R32F, PF_BGRA16, PF_BGRA16_ALT,
                      2, 5, -1, 100};
const int kBufferBytes[] = {-5, 0, 1, 256, 65536, INT_MAX};
const GLenum kUsages[] = {GL_STATIC_DRAW_ARB, GL_STREAM_READ_ARB, GL_DYNAMIC_COPY_ARB, 0x1234};
const int kSamples[] = {-1, 0, 1, 2, 4, 8, 64};
const int kKinds[] = {0, RESOURCE_KIND_TEXTURES, RESOURCE_KIND_RENDER_BUFFERS, RESOURCE_KIND_BUFFERS, 7, -1, 0x100};

// N comes from the table itself, so an added entry is drawn without any count to update. It does
// change which walk a given seed replays.
template <typename T, size_t N>
const T& Pick(ChoiceSource& choices, const T (&values)[N])
{
    return values[choices.Below(static_cast<int>(N))];
}

// A std::string must not be built from a null pointer, and kNames holds one.
std::string NameText(const char* pszName)
{
    return pszName ? pszName : "(null)";
}

// The bytes a pixel of the code takes when it is one the library reads and writes.
int BytesPerPixel(int nCode)
{
    switch (nCode)
    {
    case PF_BGRA32F:
    case PF_BGRA32F_ALT:
        return 16;
    case PF_BGRA16:
    case PF_BGRA16_ALT:
        return 8;
    case PF_R8:
        return 1;
    case PF_R32F:
        return 4;
    // Covers both PF_BGRA8 codes and every code without a case of its own. For the latter, 4 only
    // gives the walk's buffers a definite size.
    default:
        return 4;
    }
}

// The limit keeps the int products in CreateTexture small: at 257 by 257 with 16 bytes a pixel, a
// padded row is 4116 bytes and the whole about one megabyte. It also turns away INT_MAX, which
// would overflow them.
bool IsSmall(int nSide)
{
    return nSide >= 0 && nSide <= 257;
}
} // namespace

void CacheWalk::AddContext(IGLContext* pContext)
{
    m_held.emplace_back();
    m_held.back().pContext = pContext;
}

// Needs at least one context added before, because Index draws below the number held and a
// ChoiceSource has no value below 0.
std::string CacheWalk::Step(bool bDriverMayFail)
{
    m_bDriverMayFail = bDriverMayFail;
    Held& held = m_held[Index(m_held.size())];
    held.pContext->MakeCurrent();
    // Of the twelve draws five ask for an object and two give back, so held objects tend to pile
    // up as the walk goes on. The default is reached by 11 alone.
    switch (m_choices.Below(12))
    {
    case 0:
    case 1:
        return CreateTexture(held);
    case 2:
        return CreateBuffer(held);
    case 3:
        return CreateQuery(held);
    case 4:
        return CreateShader(held);
    case 5:
    case 6:
        return GiveBackOne(held);
    case 7:
        return Evict(held);
    case 8:
    case 9:
        return RenderTarget(held);
    case 10:
        return DumpTexture(held);
    default:
        return DumpMultisampled(held);
    }
}

std::string CacheWalk::CreateTexture(Held& held)
{
    const char* pszName = Pick(m_choices, kNames);
    // The declarators are initialized from left to right, so width, height and code are drawn in
    // that order.
    const int nWidth = Pick(m_choices, kSides), nHeight = Pick(m_choices, kSides), nCode = Pick(m_choices, kCodes);
    // Pixels only where the caller can have them: a small texture, tightly packed or with a stride of
    // its own.
    std::vector<unsigned char> pixels;
    int nRowBytes = 0;
    // The coin is drawn only when both sides are small, so the number of choices a step takes
    // depends on the values drawn before it.
    if (IsSmall(nWidth) && IsSmall(nHeight) && m_choices.Below(2) == 0)
    {
        // Zero stands for tightly packed rows; otherwise each row has 4 spare bytes. Three pixels
        // of PF_R8 give 3 * 1 + 4 = 7.
        nRowBytes = m_choices.Below(2) ? 0 : nWidth * BytesPerPixel(nCode) + 4;
        // Sized for the padded stride whichever was drawn: 16x3 at 4 bytes a pixel takes (64 + 4)
        // * 3 + 1 = 205 bytes. The last byte keeps the vector non-empty when the height is 0,
        // since an empty vector means below that no pixels are passed.
        pixels.assign(static_cast<size_t>(nWidth * BytesPerPixel(nCode) + 4) * nHeight + 1, 0x5A);
    }
    // In this order, so that a seed replays the walk it made when these were drawn as arguments.
    bool bNeedsData = true;
    bool* pbNeedsData = m_choices.Below(2) ? &bNeedsData : nullptr;
    const BYTE bUserFlag = static_cast<BYTE>(m_choices.Below(256));
    TextureHandle handle = m_warden.CreateTexture(held.pContext, pszName, nWidth, nHeight, nCode,
                                                  pixels.empty() ? nullptr : pixels.data(), nRowBytes, bUserFlag,
                                                  pbNeedsData);
    // A refusal is no broken expectation here, as many of the drawn arguments are invalid; only a
    // handle with a texture is owed a give-back.
    if (handle.pTexture)
        held.textures.push_back(handle);
    return "CreateTexture " + NameText(pszName) + " " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
           " code " + std::to_string(nCode) + " rows " + std::to_string(nRowBytes) +
           (pixels.empty() ? " no pixels" : " pixels");
}

std::string CacheWalk::CreateBuffer(Held& held)
{
    const char* pszName = Pick(m_choices, kNames);
    const int nBytes = Pick(m_choices, kBufferBytes);
    const GLenum usage = Pick(m_choices, kUsages);
    // The only draw in this argument list, so the unspecified order in which arguments are
    // evaluated cannot alter the walk.
    if (IGLBuffer2* pBuffer = m_warden.CreateBuffer(held.pContext, pszName, nBytes, usage, m_choices.Below(2), nullptr))
        held.buffers.push_back(pBuffer);
    return "CreateBuffer " + NameText(pszName) + " " + std::to_string(nBytes) + " usage " + std::to_string(usage);
}

std::string CacheWalk::CreateQuery(Held& held)
{
    const char* pszName = Pick(m_choices, kNames);
    if (IGLQueryObject* pQuery = m_warden.CreateQueryObject(held.pContext, pszName, nullptr))
        held.queries.push_back(pQuery);
    return "CreateQueryObject " + NameText(pszName);
}

std::string CacheWalk::CreateShader(Held& held)
{
    const int nKind = m_choices.Below(3);
    // Kind 0 is a working fragment source, kind 1 stops the compiler with its #error line, and
    // kind 2 passes no fragment source at all.
    const char* pszFragment = nKind == 0 ? kReliabilityFragment : nKind == 1 ? kFailingFragment : nullptr;
    if (IGLShader* pShader = m_warden.CreateShader(held.pContext, kReliabilityVertex, pszFragment, nullptr, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0))
        held.shaders.push_back(pShader);
    return "CreateShader fragment " + std::to_string(nKind);
}

// Gives back a held object of a kind chosen by the source, or asks a give-back of nothing.
std::string CacheWalk::GiveBackOne(Held& held)
{
    // The kind is drawn without regard to what is held. With none of that kind the step does
    // nothing, yet still returns the call's name.
    switch (m_choices.Below(5))
    {
    case 0:
        if (!held.textures.empty())
        {
            const size_t i = Index(held.textures.size());
            m_warden.ReleaseTexture(&held.textures[i]);
            // The release's outcome is read from the handle, which must come back emptied; it is
            // checked in place, before the erase destroys it.
            Expect(held.textures[i].pTexture == nullptr, "ReleaseTexture left the handle filled");
            held.textures.erase(held.textures.begin() + i);
        }
        return "ReleaseTexture";
    case 1:
        GiveBackOneOf(held.buffers, [this](IGLBuffer2* pBuffer) { return m_warden.ReleaseBuffer(pBuffer); },
                      "ReleaseBuffer refused a held buffer");
        return "ReleaseBuffer";
    case 2:
        GiveBackOneOf(held.queries, [this](IGLQueryObject* pQuery) { return m_warden.ReleaseQueryObject(pQuery); },
                      "ReleaseQueryObject refused a held query");
        return "ReleaseQueryObject";
    case 3:
        GiveBackOneOf(held.shaders, [this](IGLShader* pShader) { return m_warden.ReleaseShader(pShader); },
                      "ReleaseShader refused a held program");
        return "ReleaseShader";
    default:
        return GiveBackNothing();
    }
}

std::string CacheWalk::GiveBackNothing()
{
    // Two forms of nothing are tried for a texture: a handle with all its fields zero, and no
    // handle.
    TextureHandle empty = {};
    m_warden.ReleaseTexture(&empty);
    m_warden.ReleaseTexture(nullptr);
    Expect(m_warden.ReleaseBuffer(nullptr), "ReleaseBuffer of null was not a no-op that succeeds");
    Expect(m_warden.ReleaseQueryObject(nullptr), "ReleaseQueryObject of null was not a no-op that succeeds");
    Expect(m_warden.ReleaseShader(nullptr), "ReleaseShader of null was not a no-op that succeeds");
    return "release of nothing";
}

std::string CacheWalk::Evict(Held& held)
{
    const int nKinds = Pick(m_choices, kKinds);
    const bool bNull = m_choices.Below(4) == 0;
    m_warden.ClearUnusedResourcesFromCache(bNull ? nullptr : held.pContext, nKinds);
    // Whatever context the eviction leaves current, the step ends on its own.
    held.pContext->MakeCurrent();
    return "ClearUnusedResourcesFromCache kinds " + std::to_string(nKinds) + (bNull ? " null context" : "");
}

std::string CacheWalk::RenderTarget(Held& held)
{
    const int nSamples = Pick(m_choices, kSamples);
    const bool bDepth = m_choices.Below(2), bRead = m_choices.Below(2);
    TextureHandle empty = {};
    TextureHandle* pHandle = nullptr;
    // 0 is the window, 1 the empty handle, 2 and 3 a held texture. With no texture held, 2 and 3
    // leave the pointer null and so ask for the window too.
    const int nWhich = m_choices.Below(4);
    if (nWhich == 1)
        pHandle = &empty;
    else if (nWhich >= 2 && !held.textures.empty())
        pHandle = &held.textures[Index(held.textures.size())];
    const bool bSet = m_warden.SetRenderTarget(held.pContext, pHandle, nSamples, bDepth, bRead);
    // Only the empty handle has a certain outcome. The other requests may be refused, for instance
    // for a drawn sample count, so their result is not judged.
    if (nWhich == 1)
        Expect(!bSet, "an empty handle became the render target");
    // Half the time back to the window at once; otherwise the target stays for later steps.
    if (m_choices.Below(2))
    {
        const bool bBack = m_warden.SetRenderTarget(held.pContext, nullptr, 0, false, false);
        Expect(bBack || m_bDriverMayFail, "the window could not become the render target again");
    }
    return std::string("SetRenderTarget ") + (pHandle == nullptr ? "window" : pHandle == &empty ? "empty" : "texture") +
           " samples " + std::to_string(nSamples) + (bDepth ? " depth" : "") + (bRead ? " read" : "");
}

// A read-back into a buffer large enough for what the library may write: the request clipped to the
// handle's region, in rows of the caller's stride. The guard bytes around it must stay.
std::string CacheWalk::DumpTexture(Held& held)
{
    if (held.textures.empty())
        return "DumpTexture (none held)";
    TextureHandle& handle = held.textures[Index(held.textures.size())];
    // Two times in three the handle's own size is asked for; otherwise any of kSides, negative and
    // huge ones included.
    const int nWidth = m_choices.Below(3) ? handle.nWidth : Pick(m_choices, kSides);
    const int nHeight = m_choices.Below(3) ? handle.nHeight : Pick(m_choices, kSides);
    const int nBytesPerPixel = BytesPerPixel(handle.nPixelFormat);
    // A width that is not small counts as one pixel, so that INT_MAX times the pixel size cannot
    // overflow.
    const int nRow = nBytesPerPixel * (IsSmall(nWidth) ? nWidth : 1);
    // Tight rows two times in three, else padded or negative ones with equal chance: 3 pixels of 4
    // bytes give 12, 20 or -12.
    const int nRowBytes = m_choices.Below(3) ? nRow : m_choices.Below(2) ? nRow + 8 : -nRow;
    const int nClippedWidth = nWidth < 0 ? 0 : std::min(nWidth, handle.nRegionWidth);
    const int nClippedHeight = nHeight < 0 ? 0 : std::min(nHeight, handle.nRegionHeight);
    // The stride asked for can be shorter than a clipped row. A request 9000 wide has nRow 4 at 4
    // bytes a pixel, but on a region 64 wide up to 256 bytes a row may be written, so 256 is
    // taken.
    const size_t nStride = std::max(std::abs(nRowBytes), nClippedWidth * nBytesPerPixel);
    const size_t nBytes = nStride * nClippedHeight;
    const size_t kGuard = 32;
    std::vector<unsigned char> buffer(nBytes + 2 * kGuard, 0xA5);
    unsigned char* pPixels = buffer.data() + kGuard;
    // With a negative stride the first row lies last in memory. Three rows of 64 bytes start at
    // offset 32 + 128 = 160 and go on at 96 and 32, where the front guard ends. With no rows, the
    // unsigned product would wrap, hence the test of the height.
    if (nRowBytes < 0 && nClippedHeight > 0)
        pPixels += nStride * (nClippedHeight - 1);
    const std::string what = "DumpTexture " + std::to_string(nWidth) + "x" + std::to_string(nHeight) + " rows " +
                             std::to_string(nRowBytes) + " of " + std::to_string(handle.nWidth) + "x" +
                             std::to_string(handle.nHeight) + " code " + std::to_string(handle.nPixelFormat) +
                             " into " + std::to_string(nBytes) + " bytes";
    const bool bRead = m_warden.DumpTexture(held.pContext, &handle, nWidth, nHeight, nRowBytes, pPixels);
    // The guards are checked whether or not the read-back succeeded, since a failed one must not
    // write outside the buffer either.
    size_t nBefore = 0, nAfter = 0;
    for (size_t i = 0; i < kGuard; ++i)
    {
        nBefore += buffer[i] != 0xA5;
        nAfter += buffer[buffer.size() - 1 - i] != 0xA5;
    }
    if (nBefore != 0 || nAfter != 0)
        Fail(what + (bRead ? " succeeded" : " failed") + " and wrote " + std::to_string(nBefore) +
             " guard bytes before the buffer, " + std::to_string(nAfter) + " after it");
    return what;
}

std::string CacheWalk::DumpMultisampled(Held& held)
{
    // With no texture held, the call is made with a null handle.
    TextureHandle* pHandle = held.textures.empty() ? nullptr : &held.textures[Index(held.textures.size())];
    m_warden.DumpMultisampledRT(held.pContext, pHandle);
    return "DumpMultisampledRT";
}

void CacheWalk::GiveBackAll()
{
    m_bDriverMayFail = false;
    for (Held& held : m_held)
        GiveBackAll(held);
}

void CacheWalk::GiveBackAll(Held& held)
{
    held.pContext->MakeCurrent();
    // The window comes first, so that no texture is given back while it is still this context's
    // render target.
    Expect(m_warden.SetRenderTarget(held.pContext, nullptr, 0, false, false),
           "the window could not become the render target again");
    for (TextureHandle& handle : held.textures)
        m_warden.ReleaseTexture(&handle);
    held.textures.clear();
    GiveBackEvery(held.buffers, [this](IGLBuffer2* pBuffer) { return m_warden.ReleaseBuffer(pBuffer); },
                  "ReleaseBuffer refused a held buffer");
    GiveBackEvery(held.queries, [this](IGLQueryObject* pQuery) { return m_warden.ReleaseQueryObject(pQuery); },
                  "ReleaseQueryObject refused a held query");
    GiveBackEvery(held.shaders, [this](IGLShader* pShader) { return m_warden.ReleaseShader(pShader); },
                  "ReleaseShader refused a held program");
}

// Call after GiveBackAll: clearing m_held also drops the lists of held objects, which could then
// no longer be given back. Step and Context need a new AddContext afterwards.
void CacheWalk::ReleaseContexts()
{
    for (Held& held : m_held)
    {
        held.pContext->MakeCurrent();
        m_warden.ReleaseSharedContext(held.pContext);
    }
    m_held.clear();
}

template <typename Object, typename Release>
void CacheWalk::GiveBackOneOf(std::vector<Object*>& objects, Release release, const char* pszFailure)
{
    // Returns before drawing, because Index needs at least one object to choose from.
    if (objects.empty())
        return;
    const size_t i = Index(objects.size());
    Expect(release(objects[i]), pszFailure);
    // The object is dropped even when its give-back was refused, so it is not offered a second
    // time.
    objects.erase(objects.begin() + i);
}

template <typename Object, typename Release>
void CacheWalk::GiveBackEvery(std::vector<Object*>& objects, Release release, const char* pszFailure)
{
    for (Object* pObject : objects)
        Expect(release(pObject), pszFailure);
    objects.clear();
}

void CacheWalk::Expect(bool bHolds, const char* pszFailure)
{
    if (!bHolds)
        Fail(pszFailure);
}

void CacheWalk::Fail(const std::string& failure)
{
    // Later failures may only follow from the first, so they are discarded. The walk itself does
    // not stop; the caller has to look at Failure().
    if (m_failure.empty())
        m_failure = failure;
}
