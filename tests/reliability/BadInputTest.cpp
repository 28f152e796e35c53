// Bad input at every public slot on the simulated driver: nulls, refused codes, sizes that are
// negative, huge or overflow, names too long, lying packed shaders, double and foreign releases,
// pointers of another kind, calls out of order. Each case is one row: the slot answers with its
// failure result (or, where the contract leaves it open, with either), nothing crashes, the cache
// stays consistent, a normal request of every kind still succeeds, and after the last reference
// no GL object, context or window of the manager's is left.
#include "ReliabilityFixture.h"

#include "IGlobalLoggerSink.h"
#include "PixelFormatCode.h"
#include "WardenExports.h"
#include "support/PackedShaderSource.h"

#include <GL/glext.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A sink that reads nothing: the sink cases check the arguments alone.
void CALLBACK IgnoreLine(void*, int, const char*)
{
}

// What a row of the table demands of its slot. The test body turns Fails and Succeeds into an
// expectation on the case's return value and makes none for Either, but the consistency,
// still-works and nothing-left checks run for all three. Choosing Either therefore loosens the
// answer alone, not what the call may leave behind.
enum class Outcome
{
    Fails,    // the slot must report failure (false, null, an empty handle, a failed HRESULT)
    Succeeds, // a boundary that must still be accepted
    Either,   // the contract names no result; only the aftermath is checked
};

// Live objects of every kind, made on the case's context (and one on a second context), that a
// case may pass where another kind is expected or give back more than once.
struct Objects
{
    // Borrowed from the fixture's m_pWarden, which keeps ownership. A case that changes the
    // reference count through this pointer has to restore it before returning, as
    // CallsAfterTheLastRelease does.
    IResourceWardenExternalContext* pWarden = nullptr;
    // The context the helpers below pass along and the one the checks after the case use. A case
    // that makes another context current, or may do so, makes this one current again before it
    // returns.
    IGLContext* pContext = nullptr;
    // A second shared context. Besides owning otherTexture, it supplies a live host context that
    // was not registered as an external one, which the cases for unregistered contexts need.
    IGLContext* pOther = nullptr;
    // GiveBackAll releases this handle without testing it first, so a case that gives the texture
    // back has to leave an empty handle here. Cases that falsify a field work on a copy for the
    // same reason.
    TextureHandle texture = {};
    TextureHandle otherTexture = {}; // made on pOther
    // Created with 256 bytes in MakeObjects; the offset and size cases are worked out against that
    // number.
    IGLBuffer2* pBuffer = nullptr;
    IGLQueryObject* pQuery = nullptr;
    IGLShader* pShader = nullptr;
    GLContextHolder* pStranger = nullptr; // a holder the manager never handed out
    HGLRC hDeleted = nullptr;             // a context of the plug-in's, already deleted
    std::function<GLContext()> MakePluginContext; // a new context of the plug-in's, current
    // Passed to the last check as the number of contexts expected to remain. It starts at 1 in
    // MakeObjects and MakePluginContext adds one per call, so a case that makes one host context
    // ends at 2.
    int nPluginContexts = 0;                      // the plug-in's contexts alive

    // A handle whose texture pointer is a live object of another kind.
    TextureHandle HandleOf(void* pObject) const
    {
        // Starting from the real texture's handle keeps size, region and pixel format believable,
        // so the pointer is the single wrong thing. The static_cast from void* adjusts no address
        // and checks no type: the slot receives exactly the address of the buffer, query or
        // shader.
        TextureHandle handle = texture;
        handle.pTexture = static_cast<IGLTexture2*>(pObject);
        return handle;
    }
    // Gives back what a case leaves out; a case that gives an object back nulls it here.
    void GiveBackTexture() { pWarden->ReleaseTexture(&texture); }
    // The pointer is nulled whatever the release answers. GiveBackAll takes null as "already given
    // back" and skips the object, so a case using this helper can't cause a second release at the
    // end.
    void GiveBackBuffer() { pWarden->ReleaseBuffer(pBuffer), pBuffer = nullptr; }
    void GiveBackQuery() { pWarden->ReleaseQueryObject(pQuery), pQuery = nullptr; }
    void GiveBackShader() { pWarden->ReleaseShader(pShader), pShader = nullptr; }
};

// A case returns whether the slot reported failure.
using Run = std::function<bool(Objects&)>;

// One row of the table, which becomes one test. The lambda makes its calls and judges them; the
// fixture builds the objects before it and checks the cache and the leftovers after it.
struct BadInput
{
    // Also becomes the test's name through the generator at the end of the file, so it has to be
    // unique and made of letters, digits and underscores, with '-' as the one exception that is
    // translated there.
    const char* pszName;
    Outcome expected;
    // True means that the slot refused, also in rows expected to succeed: those return the negated
    // success, and the test body expects false from them. Rows whose slot returns nothing simply
    // return true and are marked Either.
    Run run;
};

// GoogleTest prints a parameter with this operator when it lists or reports a test. Without it the
// struct would appear as a dump of its raw bytes.
std::ostream& operator<<(std::ostream& stream, const BadInput& input)
{
    return stream << input.pszName;
}

// Creation returns a handle by value, so a refusal has no null pointer to show. The texture
// pointer inside the handle is what tells the two results apart.
bool Empty(const TextureHandle& handle)
{
    return handle.pTexture == nullptr;
}

// Always asks on o.pContext, so cases about a null context call the manager directly. The defaults
// describe a plain BGRA8 texture without initial pixels, and row bytes 0 means tightly packed
// rows. The caller owns the returned handle and has to release it.
TextureHandle Texture(Objects& o, const char* pszName, int nWidth, int nHeight, int nCode = PF_BGRA8,
                      const void* pPixels = nullptr, int nRowBytes = 0)
{
    return o.pWarden->CreateTexture(o.pContext, pszName, nWidth, nHeight, nCode, pPixels, nRowBytes, 0, nullptr);
}

// A texture request that must fail; one that unexpectedly succeeds is given back so that only the
// result is reported.
bool TextureFails(Objects& o, const char* pszName, int nWidth, int nHeight, int nCode = PF_BGRA8,
                  const void* pPixels = nullptr, int nRowBytes = 0)
{
    // The release below runs after a refusal too, then with an empty handle, a call that has a row
    // of its own in the table. The verdict is taken beforehand because a release empties the
    // handle, which would make a success look like a failure.
    TextureHandle handle = Texture(o, pszName, nWidth, nHeight, nCode, pPixels, nRowBytes);
    const bool bFailed = Empty(handle);
    o.pWarden->ReleaseTexture(&handle);
    return bFailed;
}

// Takes a size in bytes as int, so that negative values and INT_MIN reach the slot unchanged.
// After an unexpected success the pointer is released but still compared with null afterwards; the
// comparison reads the pointer's value and not the object.
bool BufferFails(Objects& o, const char* pszName, int nBytes, GLenum usage = GL_STATIC_DRAW_ARB)
{
    IGLBuffer2* pBuffer = o.pWarden->CreateBuffer(o.pContext, pszName, nBytes, usage, 0, nullptr);
    if (pBuffer)
        o.pWarden->ReleaseBuffer(pBuffer);
    return pBuffer == nullptr;
}

// A program request with every stage's arguments spelled out: bytes, text length, checksum.
struct Stage
{
    // A value-initialized Stage has a null source and three zeros. ShaderFails uses that as its
    // default for "no geometry stage", and the null-vertex and null-fragment rows pass it as {}.
    const void* pSource;
    int nBytes;
    // Nonzero in the rows that pass a packed image, zero in those that pass plain text. The packed
    // rows pair it with a checksum and falsify one number at a time.
    int nTextLength;
    UINT64 nChecksum;
};

// CreateShader groups its arguments by kind and not by stage: three sources, three byte counts,
// three text lengths, three checksums, each in the order vertex, fragment, geometry. Taking whole
// stages here keeps the rows from mixing up two integers of the same type, which the compiler
// would accept silently.
bool ShaderFails(Objects& o, IGLContext* pContext, Stage vertex, Stage fragment, Stage geometry = {})
{
    IGLShader* pShader = o.pWarden->CreateShader(pContext, vertex.pSource, fragment.pSource, geometry.pSource,
                                                 vertex.nBytes, fragment.nBytes, geometry.nBytes, vertex.nTextLength,
                                                 fragment.nTextLength, geometry.nTextLength, vertex.nChecksum,
                                                 fragment.nChecksum, geometry.nChecksum, 0, 0);
    if (pShader)
        o.pWarden->ReleaseShader(pShader);
    return pShader == nullptr;
}

// A good stage to pair with a bad one, so that a refusal can be put down to the other stage. The
// three zeros pass the source as plain text without a length, just as MakeObjects does for the
// shader it expects to get.
const Stage kVertex = {kReliabilityVertex, 0, 0, 0};
const Stage kFragment = {kReliabilityFragment, 0, 0, 0};

// Built at the first call and kept until the program ends. Packed hands out a raw pointer into its
// image, which a temporary object would leave dangling before CreateShader could read it.
const PackedShaderSource& PackedFragment()
{
    static const PackedShaderSource packed(kReliabilityFragment);
    return packed;
}

// The image is always the real one; the caller supplies the numbers that describe it. Each packed
// row passes true values for all but one of them, so the refusal tests that number and not a pile
// of errors.
Stage Packed(int nBytes, int nTextLength, UINT64 nChecksum)
{
    return {PackedFragment().image.data(), nBytes, nTextLength, nChecksum};
}

// 26 letters and 6 digits make 32 characters, the longest name the table expects to be accepted.
// kName33 adds one digit and has to be refused, so the two pin the limit from both sides. The
// terminating zero is not counted in either.
const char kName32[] = "abcdefghijklmnopqrstuvwxyz012345";
const char kName33[] = "abcdefghijklmnopqrstuvwxyz0123456";
// Two literals of 100 characters that the compiler joins. It is far beyond the limit for cache
// names, and it also serves as a uniform name that the shader does not contain.
const char kName200[] =
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";

// A read-back into a buffer of exactly the texture's 16 x 16 BGRA8 bytes, with guard bytes around it
// that must be left alone.
bool DumpFails(Objects& o, TextureHandle* pHandle, int nWidth, int nHeight, int nRowBytes, bool bPixels = true)
{
    // kBytes is 16 * 16 * 4 = 1024, so with 64 guard bytes at each end the buffer holds 1152
    // bytes. The guards matter most in rows marked Either, where an oversized request may be
    // accepted: the answer is then open, but writing outside the 1024 bytes is not.
    const size_t kGuard = 64, kBytes = 16 * 16 * 4;
    std::vector<unsigned char> buffer(kBytes + 2 * kGuard, 0xA5);
    // The usable part covers indices 64 to 1087. The guards are 0 to 63 and 1088 to 1151, and the
    // loop below checks one byte of each per step.
    unsigned char* pStart = buffer.data() + kGuard;
    // A negative stride writes rows downwards from the last row's start.
    unsigned char* pPixels = nRowBytes < 0 ? pStart + kBytes - 64 : pStart;
    // The row bytes given are sometimes wrong in ways that differ from being too short. A row of
    // 15 pixels needs 60 bytes, so 63 is long enough, yet it is no whole number of 4-byte pixels
    // and has to be refused for that.
    const bool bFailed = !o.pWarden->DumpTexture(o.pContext, pHandle, nWidth, nHeight, nRowBytes,
                                                 bPixels ? pPixels : nullptr);
    // Checked whatever the slot answered, because a call that reports failure may still have
    // written something. EXPECT_TRUE records the damage and lets the function return its verdict,
    // so both findings reach the report.
    for (size_t i = 0; i < kGuard; ++i)
        EXPECT_TRUE(buffer[i] == 0xA5 && buffer[kGuard + kBytes + i] == 0xA5) << "written outside the buffer";
    return bFailed;
}

// Asks for two of the four planes and leaves the middle two null, so optional planes are part of
// each request. With bPlanes false all four are null and nothing is left to read into, which is
// the NoPlane row.
bool ChannelsFail(Objects& o, TextureHandle* pHandle, int nWidth, int nHeight, int nRowBytes, bool bPlanes = true)
{
    // Each plane has 1024 bytes, room for 16 x 16 values of up to four bytes. The texture is
    // BGRA8, where a channel takes one byte, so a request wrongly accepted at the right size still
    // has plenty of room.
    std::vector<unsigned char> red(16 * 16 * 4), alpha(16 * 16 * 4);
    return !o.pWarden->ReadRenderTargetChannels(o.pContext, pHandle, nWidth, nHeight, nRowBytes,
                                                bPlanes ? red.data() : nullptr, nullptr, nullptr,
                                                bPlanes ? alpha.data() : nullptr);
}

// Tests the range check of SetSubData against the 256-byte buffer: offset 250 with size 8 ends at
// 258 and is two bytes too long. With offset INT64_MAX and size 8 the plain sum would overflow a
// signed 64-bit value, so a check written as offset + size <= 256 can't be relied on there.
bool BoundBufferRefuses(Objects& o, INT64 nOffset, INT64 nSize)
{
    unsigned char bytes[16] = {};
    // Bound first because an unbound buffer refuses too, which has its own row. Without this line
    // each range case would pass for the wrong reason.
    o.pBuffer->Bind(GL_ARRAY_BUFFER_ARB);
    const bool bFailed = !o.pBuffer->SetSubData(nOffset, nSize, bytes);
    o.pBuffer->Unbind();
    return bFailed;
}

// Built once, at the first call, which also makes it independent of the order in which the static
// objects of different source files are initialized. The lambdas capture nothing and get
// everything through Objects, so a row holds no state from one test to the next.
const std::vector<BadInput>& Cases()
{
    static const std::vector<BadInput> cases = {
        // ---- IUnknown
        {"QueryInterface_NullOut", Outcome::Fails,
         [](Objects& o) { return FAILED(o.pWarden->QueryInterface(IID_IResourceWarden, nullptr)); }},
        {"QueryInterface_UnknownId", Outcome::Fails,
         [](Objects& o) {
             // Starts out non-null on purpose. COM requires QueryInterface to null the output when
             // it refuses an interface, and that could not be seen on a pointer that was null to
             // begin with.
             void* pOut = &o;
             const HRESULT hr = o.pWarden->QueryInterface(IID_IGLTexture, &pOut);
             EXPECT_EQ(pOut, nullptr);
             return FAILED(hr);
         }},
        {"CallsAfterTheLastRelease", Outcome::Succeeds,
         [](Objects& o) {
             // The count reaches zero and the manager still has to serve: a context and an 8 x 8
             // texture are requested afterwards. The AddRef before the return takes back the
             // reference dropped here, so that the fixture's later use and its own release find
             // the count they expect.
             EXPECT_EQ(o.pWarden->Release(), 0u);
             IGLContext* pContext = o.pWarden->GetSharedContext(GLContext());
             // The request for a shared context may have changed which context is current, while
             // the texture is made on o.pContext. The same call is repeated below before the
             // return.
             o.pContext->MakeCurrent();
             TextureHandle handle = Texture(o, "", 8, 8);
             // The row is expected to succeed, so the two results are gathered as "works" and
             // returned negated, because a case returns true for failure.
             const bool bWorks = pContext && !Empty(handle);
             o.pWarden->ReleaseTexture(&handle);
             o.pContext->MakeCurrent();
             o.pWarden->ReleaseSharedContext(pContext);
             o.pWarden->AddRef();
             return !bWorks;
         }},

        // ---- Contexts
        {"GetSharedContext_DeletedHostContext", Outcome::Fails,
         [](Objects& o) {
             // The handle value is one that wglDeleteContext has already destroyed, and it is
             // passed without a device context. A context handed out regardless is given back, so
             // that the failed expectation is not followed by a leak report as well.
             IGLContext* pContext = o.pWarden->GetSharedContext(GLContext(o.hDeleted, nullptr));
             if (pContext)
                 o.pWarden->ReleaseSharedContext(pContext);
             o.pContext->MakeCurrent();
             return pContext == nullptr;
         }},
        {"ReleaseSharedContext_Null", Outcome::Either,
         [](Objects& o) { return o.pWarden->ReleaseSharedContext(nullptr), true; }},
        {"ReleaseSharedContext_Twice", Outcome::Either,
         [](Objects& o) {
             // One hold is given back twice, so the second call finds nothing of this caller's to
             // release. The context has to survive that in a state in which it can be handed out
             // again, which the lines below verify.
             o.pWarden->ReleaseSharedContext(o.pContext);
             o.pWarden->ReleaseSharedContext(o.pContext);
             // Taken again, so that the fixture's context is held as before.
             IGLContext* pAgain = o.pWarden->GetSharedContext(GLContext());
             EXPECT_EQ(pAgain, o.pContext) << "the context given back is the one handed out next";
             o.pContext = pAgain;
             if (pAgain)
                 pAgain->MakeCurrent();
             return true;
         }},
        {"ReleaseSharedContext_HolderNeverHandedOut", Outcome::Either,
         [](Objects& o) { return o.pWarden->ReleaseSharedContext(o.pStranger), true; }},
        {"ReleaseSharedContext_BufferAsContext", Outcome::Either,
         [](Objects& o) {
             // The cast produces an IGLContext pointer that addresses a buffer. A manager that
             // made a virtual call on it before looking it up among its own contexts would jump
             // through the wrong table, so returning at all is the result that counts.
             return o.pWarden->ReleaseSharedContext(reinterpret_cast<IGLContext*>(o.pBuffer)), true;
         }},

        // ---- CreateTexture
        {"CreateTexture_NullContext", Outcome::Fails,
         [](Objects& o) {
             // The context is the single wrong argument. The handle needs no release here, since
             // the row fails if it is not empty.
             TextureHandle handle = o.pWarden->CreateTexture(nullptr, "", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
             return Empty(handle);
         }},
        {"CreateTexture_NullResult", Outcome::Fails,
         [](Objects& o) {
             // This overload takes the address of the result as its first argument and returns a
             // pointer, so the null here is the missing result and the context after it is good.
             return o.pWarden->CreateTexture(nullptr, o.pContext, "", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr) ==
                    nullptr;
         }},
        {"CreateTexture_NullName", Outcome::Succeeds, [](Objects& o) { return TextureFails(o, nullptr, 16, 16); }},
        // Codes the library does not know are stored as 8-bit RGBA, as they always were; only the
        // aftermath counts.
        {"CreateTexture_Code-1", Outcome::Either, [](Objects& o) { return TextureFails(o, "", 16, 16, -1); }},
        {"CreateTexture_Code2", Outcome::Either, [](Objects& o) { return TextureFails(o, "", 16, 16, 2); }},
        {"CreateTexture_Code5", Outcome::Either, [](Objects& o) { return TextureFails(o, "", 16, 16, 5); }},
        {"CreateTexture_Code10", Outcome::Either, [](Objects& o) { return TextureFails(o, "", 16, 16, 10); }},
        {"CreateTexture_CodeIntMax", Outcome::Either, [](Objects& o) { return TextureFails(o, "", 16, 16, INT_MAX); }},
        {"CreateTexture_NegativeWidth", Outcome::Fails, [](Objects& o) { return TextureFails(o, "", -1, 16); }},
        {"CreateTexture_NegativeHeight", Outcome::Fails, [](Objects& o) { return TextureFails(o, "", 16, -16); }},
        {"CreateTexture_IntMinSides", Outcome::Fails, [](Objects& o) { return TextureFails(o, "", INT_MIN, INT_MIN); }},
        {"CreateTexture_ZeroSize", Outcome::Either, [](Objects& o) { return TextureFails(o, "", 0, 0); }},
        {"CreateTexture_IntMaxBy1", Outcome::Fails, [](Objects& o) { return TextureFails(o, "", INT_MAX, 1); }},
        {"CreateTexture_1ByIntMax", Outcome::Fails, [](Objects& o) { return TextureFails(o, "", 1, INT_MAX); }},
        {"CreateTexture_65536Square", Outcome::Fails, [](Objects& o) { return TextureFails(o, "", 65536, 65536); }},
        {"CreateTexture_65536SquareFloat", Outcome::Fails,
         [](Objects& o) { return TextureFails(o, "", 65536, 65536, PF_BGRA32F); }},
        {"CreateTexture_RowBytesShorterThanARow", Outcome::Fails,
         [](Objects& o) {
             // A row of 16 pixels at 4 bytes takes 64 bytes, and the 4 passed would make rows
             // overlap. The memory is full size, so a slot that accepts the request by mistake
             // fails the row without reading beyond the vector.
             std::vector<unsigned char> pixels(16 * 16 * 4);
             return TextureFails(o, "", 16, 16, PF_BGRA8, pixels.data(), 4);
         }},
        {"CreateTexture_NegativeRowBytesShorterThanARow", Outcome::Fails,
         [](Objects& o) {
             std::vector<unsigned char> pixels(16 * 16 * 4);
             // With a negative stride the pointer names the top row, which is the highest in
             // memory: row 15 begins at 15 * 64 = 960. The pointer is thus right for a bottom-up
             // image, and the magnitude 4 against the 64 needed is the error under test.
             return TextureFails(o, "", 16, 16, PF_BGRA8, pixels.data() + 15 * 64, -4);
         }},
        {"CreateTexture_RowBytesIntMin", Outcome::Fails,
         [](Objects& o) {
             // INT_MIN has no positive counterpart in int, so taking its absolute value in that
             // type overflows. The row calls for a length check that copes with this value before
             // any pixel is read.
             std::vector<unsigned char> pixels(16 * 16 * 4);
             return TextureFails(o, "", 16, 16, PF_BGRA8, pixels.data(), INT_MIN);
         }},
        {"CreateTexture_Name32", Outcome::Succeeds, [](Objects& o) { return TextureFails(o, kName32, 16, 16); }},
        {"CreateTexture_Name33", Outcome::Fails, [](Objects& o) { return TextureFails(o, kName33, 16, 16); }},
        {"CreateTexture_Name200", Outcome::Fails, [](Objects& o) { return TextureFails(o, kName200, 16, 16); }},

        // ---- CreateBuffer
        {"CreateBuffer_NullContext", Outcome::Fails,
         [](Objects& o) { return o.pWarden->CreateBuffer(nullptr, "", 64, GL_STATIC_DRAW_ARB, 0, nullptr) == nullptr; }},
        {"CreateBuffer_NegativeSize", Outcome::Fails, [](Objects& o) { return BufferFails(o, "", -1); }},
        {"CreateBuffer_IntMinSize", Outcome::Fails, [](Objects& o) { return BufferFails(o, "", INT_MIN); }},
        {"CreateBuffer_ZeroSize", Outcome::Either, [](Objects& o) { return BufferFails(o, "", 0); }},
        {"CreateBuffer_IntMaxSize", Outcome::Either, [](Objects& o) { return BufferFails(o, "", INT_MAX); }},
        {"CreateBuffer_UsageNoEnum", Outcome::Either, [](Objects& o) { return BufferFails(o, "", 64, 0x1234); }},
        {"CreateBuffer_Name33", Outcome::Fails, [](Objects& o) { return BufferFails(o, kName33, 64); }},

        // ---- CreateQueryObject
        {"CreateQueryObject_NullContext", Outcome::Fails,
         [](Objects& o) { return o.pWarden->CreateQueryObject(nullptr, "", nullptr) == nullptr; }},
        {"CreateQueryObject_Name33", Outcome::Fails,
         [](Objects& o) {
             // There is no shared helper for queries because this is the one row that asks for a
             // query with a bad name. A query made by mistake is released before the verdict is
             // returned.
             IGLQueryObject* pQuery = o.pWarden->CreateQueryObject(o.pContext, kName33, nullptr);
             if (pQuery)
                 o.pWarden->ReleaseQueryObject(pQuery);
             return pQuery == nullptr;
         }},

        // ---- CreateShader
        {"CreateShader_NullContext", Outcome::Fails,
         [](Objects& o) { return ShaderFails(o, nullptr, kVertex, kFragment); }},
        {"CreateShader_NullVertex", Outcome::Fails,
         [](Objects& o) { return ShaderFails(o, o.pContext, {}, kFragment); }},
        {"CreateShader_NullFragment", Outcome::Fails,
         [](Objects& o) { return ShaderFails(o, o.pContext, kVertex, {}); }},
        {"CreateShader_TextThatDoesNotCompile", Outcome::Fails,
         [](Objects& o) { return ShaderFails(o, o.pContext, kVertex, {"#error garbage\n", 0, 0, 0}); }},
        {"CreateShader_GarbageBytesAsPlainText", Outcome::Either,
         [](Objects& o) {
             // The second byte is zero and there is no terminator at the end. Code that stops at a
             // zero sees one byte, code that follows the length sees eight, and code that ignores
             // both would run past the array. Either answer is accepted.
             static const unsigned char GARBAGE[] = {0xFF, 0x00, 0x7F, 0x80, 0x01, '#', 'e', 'r'};
             return ShaderFails(o, o.pContext, kVertex, {GARBAGE, static_cast<int>(sizeof GARBAGE), 0, 0});
         }},
        {"CreateShader_NegativePlainByteLength", Outcome::Either,
         [](Objects& o) { return ShaderFails(o, o.pContext, kVertex, {kReliabilityFragment, -5, 0, 0}); }},
        {"CreateShader_PackedWrongChecksum", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             // Flipping the lowest bit gives a checksum that differs from the right one for any
             // value. The image, its length and the text length are true, so the checksum alone
             // can cause the refusal.
             return ShaderFails(o, o.pContext, kVertex, Packed(p.Bytes(), p.nTextLength, p.nChecksum ^ 1));
         }},
        {"CreateShader_PackedTextLongerThanImage", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             // The claimed text is one longer than a quarter of the image's byte count. It is the
             // smallest step over that limit, while the next row goes to INT_MAX, where arithmetic
             // on the length may overflow as well.
             return ShaderFails(o, o.pContext, kVertex, Packed(p.Bytes(), p.Bytes() / 4 + 1, p.nChecksum));
         }},
        {"CreateShader_PackedTextIntMax", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             return ShaderFails(o, o.pContext, kVertex, Packed(p.Bytes(), INT_MAX, p.nChecksum));
         }},
        {"CreateShader_PackedImageOfZeroBytes", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             // The pointer is valid and the text length and checksum are true, but the image is
             // said to be empty. Believing the text length over the byte count would mean reading
             // from an image declared to have nothing in it.
             return ShaderFails(o, o.pContext, kVertex, Packed(0, p.nTextLength, p.nChecksum));
         }},
        {"CreateShader_PackedNegativeByteLength", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             // The true length with its sign turned. Converted to an unsigned type it becomes a
             // huge number, so a test for "large enough" made after such a conversion would let it
             // through.
             return ShaderFails(o, o.pContext, kVertex, Packed(-p.Bytes(), p.nTextLength, p.nChecksum));
         }},
        {"CreateShader_PackedByteLengthNoSquare", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             // Four bytes are taken off the length while text length and checksum stay true. The
             // shortened length still lies within the real image, so nothing is read out of bounds
             // even if the slot takes it.
             return ShaderFails(o, o.pContext, kVertex, Packed(p.Bytes() - 4, p.nTextLength, p.nChecksum));
         }},
        {"CreateShader_PackedNullImage", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             // The numbers describe a real packed image but the pointer is null, which differs
             // from the null-fragment row, where the numbers are zero too. A slot that looks at
             // the pointer only for plain text would miss this one.
             return ShaderFails(o, o.pContext, kVertex, {nullptr, p.Bytes(), p.nTextLength, p.nChecksum});
         }},
        {"CreateShader_PackedGeometryWrongChecksum", Outcome::Fails,
         [](Objects& o) {
             const PackedShaderSource& p = PackedFragment();
             // Vertex and fragment are the good plain sources, so the geometry stage has to be
             // what stops the program. It shows that the checksum is verified for the optional
             // stage as well and that a bad one is not quietly left out.
             return ShaderFails(o, o.pContext, kVertex, kFragment, Packed(p.Bytes(), p.nTextLength, p.nChecksum + 7));
         }},
        {"CreateShader_GeometryWithGarbagePragmas", Outcome::Either,
         [](Objects& o) {
             static const char GEOMETRY[] = "#pragma CV_INPUT_PRIMITIVE_TYPE \x01\xFF\n#pragma CV_MAX_OUTPUT_VERTICES "
                                            "99999999999999999999\n#pragma\n#pragma CV_OUTPUT_PRIMITIVE_TYPE";
             return ShaderFails(o, o.pContext, kVertex, kFragment, {GEOMETRY, 0, 0, 0});
         }},

        // ---- Give-backs
        {"ReleaseTexture_Null", Outcome::Either, [](Objects& o) { return o.pWarden->ReleaseTexture(nullptr), true; }},
        {"ReleaseTexture_EmptyHandle", Outcome::Either,
         [](Objects& o) {
             TextureHandle empty = {};
             return o.pWarden->ReleaseTexture(&empty), true;
         }},
        {"ReleaseTexture_Twice", Outcome::Either,
         [](Objects& o) {
             // A copy of the handle keeps the texture pointer after the give-back has emptied the
             // original. Releasing the original twice would merely repeat the empty-handle row.
             TextureHandle stale = o.texture;
             o.GiveBackTexture();
             EXPECT_TRUE(Empty(o.texture)) << "the give-back empties the handle";
             return o.pWarden->ReleaseTexture(&stale), true;
         }},
        {"ReleaseTexture_BufferAsTexture", Outcome::Either,
         [](Objects& o) {
             // The copy from HandleOf is released, so o.texture and o.pBuffer stay valid for the
             // checks and for GiveBackAll afterwards.
             TextureHandle handle = o.HandleOf(o.pBuffer);
             return o.pWarden->ReleaseTexture(&handle), true;
         }},
        {"ReleaseTexture_OfAnotherContext", Outcome::Either,
         [](Objects& o) { return o.pWarden->ReleaseTexture(&o.otherTexture), true; }},
        {"ReleaseBuffer_Null", Outcome::Fails, [](Objects& o) { return !o.pWarden->ReleaseBuffer(nullptr); }},
        {"ReleaseBuffer_Twice", Outcome::Fails,
         [](Objects& o) {
             // Keeps the address for the second call. The first release has to succeed, otherwise
             // the second would refuse for another reason, and o.pBuffer is nulled so that
             // GiveBackAll does not add a third.
             IGLBuffer2* pStale = o.pBuffer;
             EXPECT_TRUE(o.pWarden->ReleaseBuffer(o.pBuffer));
             o.pBuffer = nullptr;
             return !o.pWarden->ReleaseBuffer(pStale);
         }},
        {"ReleaseBuffer_TextureAsBuffer", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->ReleaseBuffer(reinterpret_cast<IGLBuffer2*>(o.texture.pTexture)); }},
        {"ReleaseBuffer_QueryAsBuffer", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->ReleaseBuffer(reinterpret_cast<IGLBuffer2*>(o.pQuery)); }},
        {"ReleaseQueryObject_Null", Outcome::Fails, [](Objects& o) { return !o.pWarden->ReleaseQueryObject(nullptr); }},
        {"ReleaseQueryObject_Twice", Outcome::Fails,
         [](Objects& o) {
             IGLQueryObject* pStale = o.pQuery;
             EXPECT_TRUE(o.pWarden->ReleaseQueryObject(o.pQuery));
             o.pQuery = nullptr;
             return !o.pWarden->ReleaseQueryObject(pStale);
         }},
        {"ReleaseQueryObject_ShaderAsQuery", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->ReleaseQueryObject(reinterpret_cast<IGLQueryObject*>(o.pShader)); }},
        {"ReleaseShader_Null", Outcome::Fails, [](Objects& o) { return !o.pWarden->ReleaseShader(nullptr); }},
        {"ReleaseShader_Twice", Outcome::Fails,
         [](Objects& o) {
             IGLShader* pStale = o.pShader;
             EXPECT_TRUE(o.pWarden->ReleaseShader(o.pShader));
             o.pShader = nullptr;
             return !o.pWarden->ReleaseShader(pStale);
         }},
        {"ReleaseShader_QueryAsShader", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->ReleaseShader(reinterpret_cast<IGLShader*>(o.pQuery)); }},
        {"ReleaseShader_BufferAsShader", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->ReleaseShader(reinterpret_cast<IGLShader*>(o.pBuffer)); }},

        // ---- Render targets and read-backs
        {"SetRenderTarget_NullContext", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->SetRenderTarget(nullptr, &o.texture, 0, false, false); }},
        {"SetRenderTarget_EmptyHandle", Outcome::Fails,
         [](Objects& o) {
             // A handle that exists but holds no texture has to be refused. A null pointer in its
             // place is no error: other rows pass null to select the window again.
             TextureHandle empty = {};
             return !o.pWarden->SetRenderTarget(o.pContext, &empty, 0, false, false);
         }},
        {"SetRenderTarget_BufferAsTexture", Outcome::Fails,
         [](Objects& o) {
             // Depth and stencil style options are left to the two flags at the end, which are
             // true here and differ in the next row, so the wrong pointer is tried along more than
             // one route through the slot.
             TextureHandle handle = o.HandleOf(o.pBuffer);
             return !o.pWarden->SetRenderTarget(o.pContext, &handle, 0, true, true);
         }},
        {"SetRenderTarget_ShaderAsTexture", Outcome::Fails,
         [](Objects& o) {
             TextureHandle handle = o.HandleOf(o.pShader);
             return !o.pWarden->SetRenderTarget(o.pContext, &handle, 4, true, false);
         }},
        {"SetRenderTarget_NegativeSamples", Outcome::Either,
         [](Objects& o) {
             // The answer is open, so the request may have taken effect. Selecting the window
             // again right after it keeps the checks that follow from rendering into the case's
             // texture.
             const bool bFailed = !o.pWarden->SetRenderTarget(o.pContext, &o.texture, -1, true, true);
             o.pWarden->SetRenderTarget(o.pContext, nullptr, 0, false, false);
             return bFailed;
         }},
        {"SetRenderTarget_IntMaxSamples", Outcome::Either,
         [](Objects& o) {
             const bool bFailed = !o.pWarden->SetRenderTarget(o.pContext, &o.texture, INT_MAX, true, false);
             o.pWarden->SetRenderTarget(o.pContext, nullptr, 0, false, false);
             return bFailed;
         }},
        {"SetRenderTarget_HandleOfAnotherContext", Outcome::Either,
         [](Objects& o) {
             // The texture belongs to pOther while the target is set on pContext. Accepting or
             // refusing are both allowed, and afterwards the window is selected again and
             // otherTexture is still there for GiveBackAll to release.
             const bool bFailed = !o.pWarden->SetRenderTarget(o.pContext, &o.otherTexture, 0, false, false);
             o.pWarden->SetRenderTarget(o.pContext, nullptr, 0, false, false);
             return bFailed;
         }},
        {"SetRenderTarget_HandleLyingAboutItsSize", Outcome::Either,
         [](Objects& o) {
             // The texture pointer is real and the sizes beside it are false: a width of INT_MAX
             // and a height of -5 for a 16 x 16 texture. Sizing a multisampled buffer from these
             // fields could overflow or ask for a negative height, which is why two samples are
             // requested. The copy keeps the true handle usable.
             TextureHandle lying = o.texture;
             lying.nWidth = lying.nRegionWidth = INT_MAX;
             lying.nHeight = lying.nRegionHeight = -5;
             const bool bFailed = !o.pWarden->SetRenderTarget(o.pContext, &lying, 2, true, true);
             o.pWarden->SetRenderTarget(o.pContext, nullptr, 0, false, false);
             return bFailed;
         }},
        {"DumpMultisampledRT_NullContext", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->DumpMultisampledRT(nullptr, &o.texture); }},
        {"DumpMultisampledRT_NullHandle", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->DumpMultisampledRT(o.pContext, nullptr); }},
        {"DumpMultisampledRT_EmptyHandle", Outcome::Fails,
         [](Objects& o) {
             TextureHandle empty = {};
             return !o.pWarden->DumpMultisampledRT(o.pContext, &empty);
         }},
        {"DumpMultisampledRT_BufferAsTexture", Outcome::Fails,
         [](Objects& o) {
             TextureHandle handle = o.HandleOf(o.pBuffer);
             return !o.pWarden->DumpMultisampledRT(o.pContext, &handle);
         }},
        {"DumpMultisampledRT_NeverRenderedInto", Outcome::Either,
         [](Objects& o) { return !o.pWarden->DumpMultisampledRT(o.pContext, &o.texture); }},
        {"DumpTexture_NullContext", Outcome::Fails,
         [](Objects& o) {
             // Calls the slot directly because DumpFails always passes o.pContext. The vector
             // holds the full 1024 bytes of the texture, so the missing context is the single
             // fault.
             std::vector<unsigned char> pixels(16 * 16 * 4);
             return !o.pWarden->DumpTexture(nullptr, &o.texture, 16, 16, 0, pixels.data());
         }},
        {"DumpTexture_NullHandle", Outcome::Fails, [](Objects& o) { return DumpFails(o, nullptr, 16, 16, 0); }},
        {"DumpTexture_EmptyHandle", Outcome::Fails,
         [](Objects& o) {
             TextureHandle empty = {};
             return DumpFails(o, &empty, 16, 16, 0);
         }},
        {"DumpTexture_BufferAsTexture", Outcome::Fails,
         [](Objects& o) {
             TextureHandle handle = o.HandleOf(o.pBuffer);
             return DumpFails(o, &handle, 16, 16, 0);
         }},
        {"DumpTexture_NullPixels", Outcome::Fails,
         [](Objects& o) { return DumpFails(o, &o.texture, 16, 16, 0, false); }},
        {"DumpTexture_ZeroSize", Outcome::Fails, [](Objects& o) { return DumpFails(o, &o.texture, 0, 0, 0); }},
        {"DumpTexture_NegativeSize", Outcome::Fails, [](Objects& o) { return DumpFails(o, &o.texture, -16, -16, 0); }},
        {"DumpTexture_IntMaxBy1", Outcome::Either, [](Objects& o) { return DumpFails(o, &o.texture, INT_MAX, 1, 0); }},
        {"DumpTexture_1ByIntMax", Outcome::Either, [](Objects& o) { return DumpFails(o, &o.texture, 1, INT_MAX, 0); }},
        {"DumpTexture_65536Square", Outcome::Either,
         [](Objects& o) { return DumpFails(o, &o.texture, 65536, 65536, 0); }},
        {"DumpTexture_RowBytesShorterThanARow", Outcome::Fails,
         [](Objects& o) { return DumpFails(o, &o.texture, 16, 16, 4); }},
        {"DumpTexture_NegativeRowBytesShorterThanARow", Outcome::Fails,
         [](Objects& o) { return DumpFails(o, &o.texture, 16, 16, -4); }},
        {"DumpTexture_RowBytesNoWholePixels", Outcome::Fails,
         [](Objects& o) { return DumpFails(o, &o.texture, 15, 16, 63); }},
        {"DumpTexture_RowBytesIntMin", Outcome::Fails,
         [](Objects& o) { return DumpFails(o, &o.texture, 16, 1, INT_MIN); }},
        {"DumpTexture_RegionNegative", Outcome::Fails,
         [](Objects& o) {
             // The size asked for matches the texture, and the negative region width inside the
             // handle is the one thing wrong. It is set on a copy, as the original still has to be
             // given back.
             TextureHandle narrowed = o.texture;
             narrowed.nRegionWidth = -1;
             return DumpFails(o, &narrowed, 16, 16, 0);
         }},
        {"ReadRenderTargetChannels_NullContext", Outcome::Fails,
         [](Objects& o) {
             std::vector<float> plane(16 * 16);
             return !o.pWarden->ReadRenderTargetChannels(nullptr, &o.texture, 16, 16, 0, plane.data(), nullptr,
                                                         nullptr, nullptr);
         }},
        {"ReadRenderTargetChannels_NullHandle", Outcome::Fails,
         [](Objects& o) { return ChannelsFail(o, nullptr, 16, 16, 0); }},
        {"ReadRenderTargetChannels_NoPlane", Outcome::Fails,
         [](Objects& o) { return ChannelsFail(o, &o.texture, 16, 16, 0, false); }},
        {"ReadRenderTargetChannels_BufferAsTexture", Outcome::Fails,
         [](Objects& o) {
             TextureHandle handle = o.HandleOf(o.pBuffer);
             return ChannelsFail(o, &handle, 16, 16, 0);
         }},
        {"ReadRenderTargetChannels_CodeR8", Outcome::Fails,
         [](Objects& o) {
             // The request is right in form but the stored format has one channel, and the call
             // asks for red and alpha. The texture is made for this row, so it is also released
             // here and not by GiveBackAll.
             TextureHandle handle = Texture(o, "", 16, 16, PF_R8);
             const bool bFailed = ChannelsFail(o, &handle, 16, 16, 0);
             o.pWarden->ReleaseTexture(&handle);
             return bFailed;
         }},
        {"ReadRenderTargetChannels_CodeLiedInHandle", Outcome::Fails,
         [](Objects& o) {
             // The real texture is BGRA8 and would be readable; the pixel format written in the
             // handle is no valid code. The slot has to refuse the handle's word here and not pick
             // a default channel layout for it.
             TextureHandle lying = o.texture;
             lying.nPixelFormat = INT_MAX;
             return ChannelsFail(o, &lying, 16, 16, 0);
         }},
        {"ReadRenderTargetChannels_RowBytesShorterThanARow", Outcome::Fails,
         [](Objects& o) { return ChannelsFail(o, &o.texture, 16, 16, -3); }},
        {"ReadRenderTargetChannels_NegativeSize", Outcome::Fails,
         [](Objects& o) { return ChannelsFail(o, &o.texture, -1, INT_MIN, 0); }},
        {"WrapTexture_NullContext", Outcome::Fails,
         [](Objects& o) { return o.pWarden->WrapTexture(nullptr, o.texture.pTexture->GetId()) == nullptr; }},
        {"WrapTexture_NameZero", Outcome::Fails, [](Objects& o) { return o.pWarden->WrapTexture(o.pContext, 0) == nullptr; }},
        {"WrapTexture_DeletedTextureName", Outcome::Fails,
         [](Objects& o) {
             TextureHandle doomed = Texture(o, "", 4, 4);
             // Read before the release, which empties the handle and with it the way to the
             // texture.
             const GLuint nName = doomed.pTexture->GetId();
             o.pWarden->ReleaseTexture(&doomed);
             // A released texture can stay in the cache as unused, with its GL name still valid.
             // Clearing the unused textures is what the row relies on to have the name deleted,
             // and without it the wrap could rightly succeed.
             o.pWarden->ClearUnusedResourcesFromCache(o.pContext, RESOURCE_KIND_TEXTURES);
             IGLTexture2* pWrapped = o.pWarden->WrapTexture(o.pContext, nName);
             // A wrapped texture comes as a bare pointer, but ReleaseTexture takes a handle. This
             // builds one around the pointer for the cleanup below, which is skipped when nothing
             // was wrapped.
             TextureHandle wrapped = o.HandleOf(pWrapped);
             if (pWrapped)
                 o.pWarden->ReleaseTexture(&wrapped);
             return pWrapped == nullptr;
         }},
        {"WrapTexture_NameNeverMade", Outcome::Fails,
         [](Objects& o) { return o.pWarden->WrapTexture(o.pContext, 0x7FFFFFF0u) == nullptr; }},
        {"ClearUnusedResources_NullContext", Outcome::Either,
         [](Objects& o) { return o.pWarden->ClearUnusedResourcesFromCache(nullptr, 0xFF), true; }},
        {"ClearUnusedResources_AllBits", Outcome::Either,
         [](Objects& o) { return o.pWarden->ClearUnusedResourcesFromCache(o.pContext, -1), true; }},
        {"ClearUnusedResources_StrangerHolder", Outcome::Either,
         [](Objects& o) {
             // A holder that the manager did not create may hold a different context. Whatever the
             // call does to the current context, the next line restores the one the later checks
             // expect.
             o.pWarden->ClearUnusedResourcesFromCache(o.pStranger, RESOURCE_KIND_TEXTURES);
             o.pContext->MakeCurrent();
             return true;
         }},

        // ---- External contexts
        {"StartUsingExternalContext_NullContext", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->StartUsingExternalContext(GLContext()); }},
        // Registration is lazy: a context not current is first made current by GetExternalContext.
        {"StartUsingExternalContext_Deleted", Outcome::Either,
         [](Objects& o) {
             // Combines the deleted rendering context with the device context that is current now,
             // so half of the pair is valid. The same pair is used for the finish, because a
             // registration that was accepted has to be undone with the context it was made for.
             const GLContext deleted(o.hDeleted, wglGetCurrentDC());
             const bool bFailed = !o.pWarden->StartUsingExternalContext(deleted);
             if (!bFailed)
                 o.pWarden->FinishUsingExternalContext(deleted);
             o.pContext->MakeCurrent();
             return bFailed;
         }},
        {"FinishUsingExternalContext_WithoutStart", Outcome::Fails,
         [](Objects& o) { return !o.pWarden->FinishUsingExternalContext(*o.pOther->GetContext()); }},
        // A get adds a use, registering the context at the first, as a start does.
        {"GetExternalContext_NotRegistered", Outcome::Either,
         [](Objects& o) {
             // pOther's host context is alive but was not announced with a start. If the get
             // registers it, the release below takes back that one use, so the case leaves no
             // registration behind.
             IGLContext* pContext = o.pWarden->GetExternalContext(*o.pOther->GetContext());
             if (pContext)
                 o.pWarden->ReleaseExternalContext(pContext);
             o.pContext->MakeCurrent();
             return pContext == nullptr;
         }},
        {"ReleaseExternalContext_Null", Outcome::Either,
         [](Objects& o) { return o.pWarden->ReleaseExternalContext(nullptr), true; }},
        {"ReleaseExternalContext_OfASharedContext", Outcome::Either,
         [](Objects& o) {
             // pOther came from GetSharedContext, so it is a genuine context of the manager's
             // passed to the wrong kind of release. Its shared hold has to survive, since
             // GiveBackAll still makes it current and releases it the proper way.
             o.pWarden->ReleaseExternalContext(o.pOther);
             o.pContext->MakeCurrent();
             return true;
         }},
        {"ReleaseExternalContext_Twice", Outcome::Succeeds,
         [](Objects& o) {
             // A host context of the plug-in's own: lent, borrowed once, given back twice, finished.
             const GLContext host = o.MakePluginContext();
             // MakePluginContext leaves its new context current. Switching back first gives the
             // case a known caller's context, which the two comparisons below look for after each
             // release.
             o.pContext->MakeCurrent();
             EXPECT_TRUE(o.pWarden->StartUsingExternalContext(host));
             IGLContext* pBorrowed = o.pWarden->GetExternalContext(host);
             EXPECT_NE(pBorrowed, nullptr);
             o.pWarden->ReleaseExternalContext(pBorrowed);
             EXPECT_EQ(wglGetCurrentContext(), o.pContext->GetContext()->GetRC()) << "the caller's context is back";
             o.pWarden->ReleaseExternalContext(pBorrowed);
             EXPECT_EQ(wglGetCurrentContext(), o.pContext->GetContext()->GetRC()) << "the second changed nothing";
             // The surplus release must not have used up the registration made by the start. A
             // finish that still succeeds proves it, so this is the answer the row returns,
             // negated.
             const bool bFinished = o.pWarden->FinishUsingExternalContext(host);
             o.pContext->MakeCurrent();
             return !bFinished;
         }},
        {"FinishUsingExternalContext_Twice", Outcome::Fails,
         [](Objects& o) {
             const GLContext host = o.MakePluginContext();
             o.pContext->MakeCurrent();
             EXPECT_TRUE(o.pWarden->StartUsingExternalContext(host));
             EXPECT_TRUE(o.pWarden->FinishUsingExternalContext(host));
             // The single start is already balanced by the finish above, so this one has nothing
             // to end. The host context itself stays alive and is included in nPluginContexts.
             return !o.pWarden->FinishUsingExternalContext(host);
         }},
        {"UnlockExternalContext_NotRegistered", Outcome::Either,
         [](Objects& o) { return o.pWarden->UnlockExternalContext(*o.pOther->GetContext()), true; }},
        {"LockExternalContext_NullContext", Outcome::Either,
         [](Objects& o) {
             o.pWarden->LockExternalContext(GLContext());
             o.pWarden->UnlockExternalContext(GLContext());
             return true;
         }},

        // ---- The wrappers' own slots
        {"Texture_SetDataRefusedCodes", Outcome::Fails,
         [](Objects& o) {
             // 4096 bytes give 16 bytes per pixel, as much as the four-float BGRA format needs. A
             // refused code that is accepted by mistake therefore still reads from memory the case
             // owns.
             std::vector<unsigned char> pixels(16 * 16 * 16);
             bool bAllFailed = true;
             // Each code is tried even after one was accepted, because &= does not skip its right
             // side as && would. The result is true only if every one of the seven was refused.
             for (int nCode : {-1, 2, 5, 9, 10, INT_MAX, INT_MIN})
                 bAllFailed &= !o.texture.pTexture->SetData(nCode, pixels.data(), 0);
             return bAllFailed;
         }},
        {"Texture_SetDataRowBytesShorterThanARow", Outcome::Fails,
         [](Objects& o) {
             std::vector<unsigned char> pixels(16 * 16 * 4);
             // The pointer is the start of the memory, not the last row as a bottom-up image would
             // need. That is harmless as long as the slot refuses the stride, 4 bytes against the
             // 64 of a row, before it reads.
             return !o.texture.pTexture->SetData(PF_BGRA8, pixels.data(), -4);
         }},
        {"Texture_SetDataNullPixels", Outcome::Either,
         [](Objects& o) { return !o.texture.pTexture->SetData(PF_BGRA8, nullptr, 0); }},
        {"Texture_FilterAndWrapNoEnum", Outcome::Fails,
         [](Objects& o) { return !o.texture.pTexture->SetFilter(0x1234) && !o.texture.pTexture->SetWrap(0); }},
        {"Buffer_SubDataUnbound", Outcome::Fails,
         [](Objects& o) {
             // Neither call is preceded by a Bind, although offset and size lie well inside the
             // 256 bytes. Missing the binding is the one reason to refuse, and both directions
             // have to notice it.
             unsigned char bytes[4] = {};
             return !o.pBuffer->SetSubData(0, 4, bytes) && !o.pBuffer->GetSubData(0, 4, bytes);
         }},
        {"Buffer_SubDataNegativeOffset", Outcome::Fails, [](Objects& o) { return BoundBufferRefuses(o, -1, 4); }},
        {"Buffer_SubDataZeroSize", Outcome::Fails, [](Objects& o) { return BoundBufferRefuses(o, 0, 0); }},
        {"Buffer_SubDataPastTheEnd", Outcome::Fails, [](Objects& o) { return BoundBufferRefuses(o, 250, 8); }},
        {"Buffer_SubDataOffsetPlusSizeOverflows", Outcome::Fails,
         [](Objects& o) { return BoundBufferRefuses(o, INT64_MAX, 8); }},
        {"Buffer_SubDataSizeInt64Min", Outcome::Fails, [](Objects& o) { return BoundBufferRefuses(o, 8, INT64_MIN); }},
        {"Buffer_SubDataNullData", Outcome::Either,
         [](Objects& o) {
             // The range is valid and the buffer is bound, so the null pointer is all that is left
             // to object to. The binding is undone before the return, because the later checks
             // should not inherit it.
             o.pBuffer->Bind(GL_ARRAY_BUFFER_ARB);
             const bool bFailed = !o.pBuffer->SetSubData(0, 4, nullptr) && !o.pBuffer->GetSubData(0, 4, nullptr);
             o.pBuffer->Unbind();
             return bFailed;
         }},
        {"Buffer_MapNeitherReadNorWrite", Outcome::Fails,
         [](Objects& o) {
             o.pBuffer->Bind(GL_ARRAY_BUFFER_ARB);
             // The flags ask for read and write access, in that order, and here for neither. GL
             // has no access mode for that, so there is nothing sensible to pass on to it.
             void* pMapped = o.pBuffer->Map(false, false);
             if (pMapped)
                 o.pBuffer->Unmap();
             o.pBuffer->Unbind();
             return pMapped == nullptr;
         }},
        {"Buffer_MapUnbound", Outcome::Fails, [](Objects& o) { return o.pBuffer->Map(true, true) == nullptr; }},
        {"Buffer_MapTwice", Outcome::Fails,
         [](Objects& o) {
             o.pBuffer->Bind(GL_ARRAY_BUFFER_ARB);
             EXPECT_NE(o.pBuffer->Map(true, false), nullptr);
             // The first mapping stays in force while the second is tried, as GL does not allow a
             // buffer to be mapped twice. One Unmap is enough afterwards because one mapping
             // succeeded.
             const bool bFailed = o.pBuffer->Map(true, false) == nullptr;
             o.pBuffer->Unmap();
             o.pBuffer->Unbind();
             return bFailed;
         }},
        {"Buffer_UnmapUnmapped", Outcome::Either,
         [](Objects& o) {
             o.pBuffer->Bind(GL_ARRAY_BUFFER_ARB);
             const bool bFailed = !o.pBuffer->Unmap();
             o.pBuffer->Unbind();
             return bFailed;
         }},
        {"Buffer_BindNoTarget", Outcome::Fails, [](Objects& o) { return !o.pBuffer->Bind(0x1234); }},
        {"Buffer_GivenBackStillMapped", Outcome::Either,
         [](Objects& o) {
             // The buffer goes back while it is both mapped and bound, with no Unmap or Unbind
             // from the case. The later checks then show whether the manager can still serve
             // buffers and delete this one.
             o.pBuffer->Bind(GL_PIXEL_UNPACK_BUFFER_ARB);
             EXPECT_NE(o.pBuffer->Map(false, true), nullptr);
             o.GiveBackBuffer();
             return true;
         }},
        {"Query_BeginNoTarget", Outcome::Fails, [](Objects& o) { return !o.pQuery->Begin(0x1234); }},
        {"Query_EndWithoutBegin", Outcome::Fails, [](Objects& o) { return !o.pQuery->End(); }},
        {"Query_BeginTwice", Outcome::Fails,
         [](Objects& o) {
             // This first query has to start, or the second Begin would be refused for a different
             // reason. The End below closes the one that is running, so the query is idle when it
             // is given back.
             EXPECT_TRUE(o.pQuery->Begin(GL_SAMPLES_PASSED_ARB));
             const bool bFailed = !o.pQuery->Begin(GL_SAMPLES_PASSED_ARB);
             o.pQuery->End();
             return bFailed;
         }},
        {"Query_GetResultNullOut", Outcome::Either,
         [](Objects& o) { return !o.pQuery->GetResult(nullptr, true) && !o.pQuery->GetResult(nullptr, false); }},
        {"Query_GivenBackRunning", Outcome::Either,
         [](Objects& o) {
             // The query is released between Begin and End. GL allows one active query per target,
             // so a leftover could block the next one on the same target; the checks after the
             // case run with that possibility.
             EXPECT_TRUE(o.pQuery->Begin(GL_TIME_ELAPSED_EXT));
             o.GiveBackQuery();
             return true;
         }},
        {"Shader_UniformNullName", Outcome::Fails,
         [](Objects& o) {
             // Uniform setters act on the program in use in this generation of GL, so the shader
             // is made current first. Otherwise the calls could fail for lack of a current program
             // and the null name would go untested.
             o.pShader->Use();
             return !o.pShader->SetUniform1i(nullptr, 1) && !o.pShader->SetUniform4f(nullptr, 1, 2, 3, 4) &&
                    !o.pShader->SetUniformTexture(nullptr, o.texture.pTexture);
         }},
        {"Shader_UniformUnknownName", Outcome::Fails,
         [](Objects& o) {
             o.pShader->Use();
             // Two ways for a name to match nothing: one that the shader does not declare and an
             // empty one. The first is also 200 characters long, so it tries any fixed space for
             // names at the same time.
             return !o.pShader->SetUniform4f(kName200, 1, 2, 3, 4) && !o.pShader->SetUniform1i("", 0);
         }},
        {"Shader_UniformMatrixNullValues", Outcome::Fails,
         [](Objects& o) {
             o.pShader->Use();
             return !o.pShader->SetUniformMatrix2("color", nullptr) && !o.pShader->SetUniformMatrix3("color", nullptr) &&
                    !o.pShader->SetUniformMatrix4("color", nullptr);
         }},
        {"Shader_UniformTextureNull", Outcome::Fails,
         [](Objects& o) {
             o.pShader->Use();
             return !o.pShader->SetUniformTexture("color", nullptr);
         }},
        {"Shader_AttribLocationNulls", Outcome::Fails,
         [](Objects& o) {
             // Needed so that the first call has a valid place for its result and the null name is
             // its one fault. The second call turns this around, with a real attribute name and no
             // place for the result.
             int nLocation = 0;
             return !o.pShader->GetAttribLocation(nullptr, &nLocation) &&
                    !o.pShader->GetAttribLocation("gl_Vertex", nullptr);
         }},
        {"Context_BindBufferNoTarget", Outcome::Fails,
         [](Objects& o) { return !o.pContext->BindBuffer(0x1234, o.pBuffer); }},
        {"Context_GetNullValues", Outcome::Either,
         [](Objects& o) {
             return !o.pContext->GetIntegerv(GL_BLEND_SRC, nullptr, 0) &&
                    !o.pContext->GetFloatv(GL_BLEND_COLOR, nullptr, 0) &&
                    !o.pContext->GetIntegerv(GL_VIEWPORT, nullptr, 0);
         }},
        {"Context_VideoMemoryNullOut", Outcome::Either,
         [](Objects& o) { return !o.pContext->GetAvailableVideoMemory(nullptr); }},
        {"Context_NoEnums", Outcome::Either,
         [](Objects& o) {
             // 0x1234 and 0 stand where GL expects enumerants. GL itself reports such values
             // through glGetError and not through a return value, so the row leaves the answer
             // open and relies on the checks after it.
             return !o.pContext->Enable(0x1234) && !o.pContext->SetBlendEquationSeparate(0, 0) &&
                    !o.pContext->SetBlendFuncSeparate(0x1234, 0x1234, 0x1234, 0x1234);
         }},

        // ---- The logger
        {"Logger_NullArrays", Outcome::Fails,
         [](Objects&) {
             // Valid arrays are at hand so that each of the four calls has one fault: no keys, no
             // values, a count of zero, and a negative count. The result is true only when all
             // four are refused.
             const int keys[] = {LOG_KEY_TEXT};
             const char* const values[] = {"x"};
             IGlobalLogger* pLogger = GetGlobalLogger();
             return !pLogger->Log(LOG_ERROR, nullptr, values, 1) && !pLogger->Log(LOG_ERROR, keys, nullptr, 1) &&
                    !pLogger->Log(LOG_ERROR, keys, values, 0) && !pLogger->Log(LOG_ERROR, keys, values, INT_MIN);
         }},
        {"Logger_NullValueAndUnknownKey", Outcome::Either,
         [](Objects&) {
             // The stream lives on this function's stack, so it has to be registered before the
             // call and removed before the return; the global logger outlives it. A logger without
             // any receiver might drop the record before it ever looked at the values.
             std::ostringstream stream;
             IGlobalLogger* pLogger = GetGlobalLogger();
             EXPECT_TRUE(pLogger->AddStream(&stream, LOG_INFO));
             const int keys[] = {LOG_KEY_TEXT, INT_MAX, -1};
             const char* const values[] = {nullptr, nullptr, "v"};
             // The record has three pairs: a known key with a null value, an unknown key with a
             // null value, and a negative key with a good value. The level is out of range too.
             // Whether it is written is open, but formatting it must not crash.
             const bool bFailed = !pLogger->Log(INT_MAX, keys, values, 3);
             EXPECT_TRUE(pLogger->RemoveStream(&stream));
             return bFailed;
         }},
        {"Logger_StreamArguments", Outcome::Fails,
         [](Objects&) {
             std::ostringstream stream;
             IGlobalLogger* pLogger = GetGlobalLogger();
             // The levels -1 and LOG_ERROR + 1 lie just outside the two ends of the range. The
             // last term removes a stream that was not added, which also confirms that none of the
             // refused additions took hold.
             const bool bRefused = !pLogger->AddStream(nullptr, LOG_INFO) && !pLogger->AddStream(&stream, -1) &&
                                   !pLogger->AddStream(&stream, LOG_ERROR + 1) && !pLogger->RemoveStream(nullptr) &&
                                   !pLogger->RemoveStream(&stream);
             EXPECT_TRUE(pLogger->AddStream(&stream, LOG_WARNING));
             // A second registration of the same stream has to be refused and must not count as
             // another hold. The single RemoveStream that follows is expected to be enough.
             const bool bTwice = !pLogger->AddStream(&stream, LOG_WARNING);
             EXPECT_TRUE(pLogger->RemoveStream(&stream));
             return bRefused && bTwice;
         }},
        {"Logger_SinkArguments", Outcome::Fails,
         [](Objects&) {
             IGlobalLoggerSink* pLogger = nullptr;
             EXPECT_EQ(GetGlobalLogger()->QueryInterface(IID_IGlobalLoggerSink, reinterpret_cast<void**>(&pLogger)), S_OK);
             // Returning false means "did not fail" and so turns the row red through the test
             // body, in addition to the failed query above. It also keeps the null pointer from
             // being used below.
             if (!pLogger)
                 return false;
             const PFN_LogSink pfnSink = IgnoreLine;
             // Its address serves as the context pointer that is passed with the sink. The value
             // is not read, because IgnoreLine does nothing with its arguments.
             int nContext = 0;
             const bool bRefused = !pLogger->AddSink(nullptr, &nContext, LOG_INFO) &&
                                   !pLogger->AddSink(pfnSink, &nContext, -1) &&
                                   !pLogger->AddSink(pfnSink, &nContext, LOG_ERROR + 1) &&
                                   !pLogger->RemoveSink(nullptr, nullptr) && !pLogger->RemoveSink(pfnSink, &nContext);
             // After the refusals one valid registration is made, to show that the same function
             // and context are accepted with a good level. Adding the identical pair again has to
             // fail, and one removal ends it.
             EXPECT_TRUE(pLogger->AddSink(pfnSink, &nContext, LOG_WARNING));
             const bool bTwice = !pLogger->AddSink(pfnSink, &nContext, LOG_WARNING);
             EXPECT_TRUE(pLogger->RemoveSink(pfnSink, &nContext));
             return bRefused && bTwice;
         }},
        {"Logger_LeaveWithoutEnter", Outcome::Fails,
         [](Objects&) {
             IGlobalLogger* pLogger = GetGlobalLogger();
             // A scope without a name is still a scope: it opens, and the first leave closes it.
             // The second leave then has no matching enter and is the call that must be refused,
             // so the case ends with the depth it began with.
             EXPECT_TRUE(pLogger->EnterScope(nullptr));
             EXPECT_TRUE(pLogger->LeaveScope());
             return !pLogger->LeaveScope();
         }},
    };
    return cases;
}

// Runs each row as a test of its own with a fresh set of objects. Keeping setup and cleanup here
// lets a row contain nothing but its bad call and what that call alone requires.
class BadInputTest : public ReliabilityTest, public ::testing::WithParamInterface<BadInput>
{
protected:
    // Fills o in an order that matters: first the deleted context, then the stranger, then pOther
    // with its texture, and last pContext with one object of each kind. Failures are recorded and
    // not thrown, so the caller has to check for them before it runs a case.
    void MakeObjects(Objects& o)
    {
        o.pWarden = m_pWarden.get();
        // A plug-in context, deleted, whose handle is then passed where a live one is expected.
        o.hDeleted = MakeCurrentContext();
        // The context is taken off the thread before it is deleted, so that the handle kept in
        // o.hDeleted is really dead and nothing on this thread still refers to it.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(o.hDeleted);
        // m_holders owns the stranger, which therefore outlives the case and the raw pointer in o.
        // The manager did not create it and must neither release nor delete it.
        m_holders.push_back(std::make_unique<GLContextHolder>());
        InitializeHolder(*m_holders.back());
        o.pStranger = m_holders.back().get();
        o.nPluginContexts = 1;
        // Captures o by reference to keep the count in step with the contexts made. That is sound
        // because o is a local of the test body and outlives each call, but it also means that
        // Objects must not be copied and the copy used in its place.
        o.MakePluginContext = [this, &o] {
            ++o.nPluginContexts;
            return PluginContext();
        };

        o.pOther = NewContext();
        o.otherTexture = m_pWarden->CreateTexture(o.pOther, "other", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
        o.pContext = NewContext();
        o.texture = m_pWarden->CreateTexture(o.pContext, "", 16, 16, PF_BGRA8, nullptr, 0, 0, nullptr);
        o.pBuffer = m_pWarden->CreateBuffer(o.pContext, "", 256, GL_STATIC_DRAW_ARB, 0, nullptr);
        o.pQuery = m_pWarden->CreateQueryObject(o.pContext, "", nullptr);
        o.pShader = m_pWarden->CreateShader(o.pContext, kReliabilityVertex, kReliabilityFragment, nullptr, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0);
        // One expectation covers every object, because a null among them would make many rows pass
        // without testing what they name. The test body stops on this failure before it runs the
        // case.
        EXPECT_TRUE(o.pOther && o.pContext && o.texture.pTexture && o.otherTexture.pTexture && o.pBuffer &&
                    o.pQuery && o.pShader);
    }

    // Returns whatever the case left, each object with its own context current. pContext itself is
    // not released here: the last check receives it and needs it alive until then.
    void GiveBackAll(Objects& o)
    {
        o.pContext->MakeCurrent();
        o.GiveBackTexture();
        // Null means that the case already gave the object back. The guard is needed because,
        // unlike an empty texture handle, the address of a released buffer carries no sign that it
        // is stale.
        if (o.pBuffer)
            o.GiveBackBuffer();
        if (o.pQuery)
            o.GiveBackQuery();
        if (o.pShader)
            o.GiveBackShader();
        // otherTexture was made on this context, so it is released with the context current. The
        // texture goes before the context that holds it.
        o.pOther->MakeCurrent();
        m_pWarden->ReleaseTexture(&o.otherTexture);
        m_pWarden->ReleaseSharedContext(o.pOther);
    }
};

// Runs one row: build the objects, make the bad call, judge the answer, and then check that the
// manager is still sound. The checks after the call run even when the answer was wrong, so a
// single report shows both the wrong answer and any damage.
TEST_P(BadInputTest, FailsCleanlyAndTheManagerGoesOn)
{
    const BadInput& input = GetParam();
    Objects o;
    MakeObjects(o);
    // Stops here if an object is missing. Going on would hand null pointers to a case that
    // dereferences them and would hide the real cause behind a crash.
    ASSERT_FALSE(HasFailure());

    const bool bFailed = input.run(o);
    if (input.expected == Outcome::Fails)
    {
        EXPECT_TRUE(bFailed) << input.pszName << " did not report failure";
    }
    else if (input.expected == Outcome::Succeeds)
    {
        EXPECT_FALSE(bFailed) << input.pszName << " was refused";
    }
    // Checked once before and once after the give-back. A failure here points to the bad call
    // itself, while one that first appears below points to the release of objects that the call
    // had touched.
    EXPECT_TRUE(CacheIsConsistent());
    // Uses the same context the bad call was made on, so damage confined to that context shows as
    // well. This is why the cases restore it as the current one.
    EXPECT_TRUE(ManagerStillWorks(o.pContext));

    GiveBackAll(o);
    EXPECT_TRUE(CacheIsConsistent());
    // The plug-in's own contexts stay alive until the fixture's teardown.
    EXPECT_TRUE(NothingLiveAfterLastRelease(o.pContext, o.nPluginContexts));
}

// ValuesIn copies the rows, and each becomes a test that can be selected by name. A new row in
// Cases() needs no further registration.
INSTANTIATE_TEST_SUITE_P(Slots, BadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name. A copy is changed and the row keeps its own
                             // spelling for messages: "CreateTexture_Code-1" becomes
                             // "CreateTexture_Codem1", which stays distinct from the names of the
                             // other code rows.
                             std::string name = info.param.pszName;
                             for (char& c : name)
                                 if (c == '-')
                                     c = 'm';
                             return name;
                         });
} // namespace
