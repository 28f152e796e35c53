// The public headers as a contract: the slot of every operation in its interface's table, and the
// sizes and layouts of the values that cross the library boundary.
#include "Warden.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

// These checks run at compile time, so a changed size stops the build before any test runs.
// Callers compiled against the headers have the sizes built in and would read or write the wrong
// bytes.
static_assert(sizeof(bool) == 1, "bool results and arguments are one byte");
static_assert(sizeof(GLenum) == 4 && sizeof(GLint) == 4 && sizeof(GLuint) == 4, "GL values are 32-bit");
// Two handles of 4 bytes each make 8, which holds only in a 32-bit build.
static_assert(sizeof(GLContext) == 8, "GLContext is two 32-bit handles");
// 4 for the pointer, 7 * 4 for the ints, 2 for the bytes and 2 of padding make 36.
static_assert(sizeof(TextureHandle) == 36, "TextureHandle is a pointer, seven ints, two bytes and padding");
// The size alone would not notice two fields changing places. nRegionY is the last of the seven
// ints, at 4 + 6 * 4 = 28, and the two bytes follow at 32 and 33.
static_assert(offsetof(TextureHandle, nRegionY) == 28 && offsetof(TextureHandle, bUserFlag) == 32 &&
                  offsetof(TextureHandle, bReserved) == 33,
              "TextureHandle field order");
// 64 + 4 = 68, with no padding, since 64 is already a multiple of 4.
static_assert(sizeof(GLUniformInfo) == 68, "GLUniformInfo is 64 characters and a GLenum");
// Compiled callers carry the number and not the name, so the value itself has to stay.
static_assert(PF_BGRA16 == 8, "PF_BGRA16 is code 8");

namespace
{
// This compiler stores a pointer to a virtual member as 1 + the byte offset of its slot in the table.
template <typename Member>
int SlotOf(Member member)
{
    // In the Itanium C++ ABI, which GCC and Clang follow, such a pointer is two words: the
    // function part and an adjustment of the object pointer. A compiler with another layout stops
    // here instead of yielding meaningless slots.
    static_assert(sizeof(Member) == 2 * sizeof(ptrdiff_t), "pointer to member of a single-inheritance chain");
    ptrdiff_t words[2];
    // The language has no cast from a pointer to member to an integer, so the bytes are copied
    // out.
    std::memcpy(words, &member, sizeof(words));
    // With 4-byte pointers, slot 3 lies at byte offset 12 and is stored as 13, so (13 - 1) / 4
    // gives 3 back. This works only for virtual members, because for others the word is a plain
    // function address.
    return static_cast<int>((words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

// One row of the table: the name appears only in the failure message, the two numbers are
// compared.
struct Slot
{
    const char* pszName;
    int nActual;
    int nExpected;
};

// The operation's name is used both as text and as a member, so the message cannot drift from what
// was measured. An overloaded operation does not fit, since its address alone does not say which
// overload is meant.
#define SLOT(Interface, Operation, n) {#Interface "::" #Operation, SlotOf(&Interface::Operation), n}

// Picks one overload of CreateTexture: the one that takes the result's address as an explicit
// first argument and returns that pointer, rather than the form that returns a TextureHandle by
// value.
typedef TextureHandle* (STDMETHODCALLTYPE IResourceWarden::*CreateTextureSlot)(TextureHandle*, IGLContext*,
                                                                              const char*, int, int, int,
                                                                              const void*, int, BYTE, bool*);
} // namespace

TEST(InterfaceSlots, EveryOperationSitsInItsSlot)
{
    // Slots count from 0, so 3 is the fourth entry of a table. A virtual call goes by this index,
    // so moving, inserting or removing an operation in a header sends already compiled callers to
    // the wrong function. The expected numbers are therefore written out by hand and not derived
    // from the headers. A derived interface continues its base's table: IGlobalLoggerSink starts
    // at 8, right after RemoveStream at 7.
    const Slot slots[] = {
        SLOT(IContextWarden, EnsureHiddenWindow, 3),
        SLOT(IContextWarden, ClearCurrentContext, 4),

        SLOT(IGlobalLogger, EnterScope, 3),
        SLOT(IGlobalLogger, LeaveScope, 4),
        SLOT(IGlobalLogger, Log, 5),
        SLOT(IGlobalLogger, AddStream, 6),
        SLOT(IGlobalLogger, RemoveStream, 7),
        SLOT(IGlobalLoggerSink, AddSink, 8),
        SLOT(IGlobalLoggerSink, RemoveSink, 9),

        SLOT(IResourceWardenStatistics, GetStatistics, 3),

        SLOT(IGLContext, GetContext, 3),
        SLOT(IGLContext, MakeCurrent, 4),
        SLOT(IGLContext, GetARBHelper, 5),
        SLOT(IGLContext, GetIntegerv, 6),
        SLOT(IGLContext, GetFloatv, 7),
        SLOT(IGLContext, Enable, 8),
        SLOT(IGLContext, Disable, 9),
        SLOT(IGLContext, SetBlendColor, 10),
        SLOT(IGLContext, SetBlendEquationSeparate, 11),
        SLOT(IGLContext, SetBlendFuncSeparate, 12),
        SLOT(IGLContext, UseShader, 13),
        SLOT(IGLContext, BindBuffer, 14),
        SLOT(IGLContext, GetAvailableVideoMemory, 15),

        SLOT(IGLTexture2, SetData, 3),
        SLOT(IGLTexture2, SetFilter, 4),
        SLOT(IGLTexture2, SetWrap, 5),
        SLOT(IGLTexture2, GetFormat, 6),
        SLOT(IGLTexture2, GetWidth, 7),
        SLOT(IGLTexture2, GetHeight, 8),
        SLOT(IGLTexture2, IsValid, 9),
        SLOT(IGLTexture2, GetId, 10),

        SLOT(IGLBuffer2, Bind, 3),
        SLOT(IGLBuffer2, Unbind, 4),
        SLOT(IGLBuffer2, SetSubData, 5),
        SLOT(IGLBuffer2, GetSubData, 6),
        SLOT(IGLBuffer2, Map, 7),
        SLOT(IGLBuffer2, Unmap, 8),
        SLOT(IGLBuffer2, GetUsage, 9),
        SLOT(IGLBuffer2, GetSize, 10),
        SLOT(IGLBuffer2, IsValid, 11),
        SLOT(IGLBuffer2, GetId, 12),

        SLOT(IGLShader, Use, 3),
        SLOT(IGLShader, SetUniform1i, 4),
        SLOT(IGLShader, SetUniform2i, 5),
        SLOT(IGLShader, SetUniform3i, 6),
        SLOT(IGLShader, SetUniform4i, 7),
        SLOT(IGLShader, SetUniform1f, 8),
        SLOT(IGLShader, SetUniform2f, 9),
        SLOT(IGLShader, SetUniform3f, 10),
        SLOT(IGLShader, SetUniform4f, 11),
        SLOT(IGLShader, SetUniformMatrix2, 12),
        SLOT(IGLShader, SetUniformMatrix3, 13),
        SLOT(IGLShader, SetUniformMatrix4, 14),
        SLOT(IGLShader, SetUniformTexture, 15),
        SLOT(IGLShader, GetUniforms, 16),
        SLOT(IGLShader, GetAttribLocation, 17),
        SLOT(IGLShader, GetInputPrimitiveType, 18),
        SLOT(IGLShader, IsValid, 19),

        SLOT(IGLQueryObject, Begin, 3),
        SLOT(IGLQueryObject, End, 4),
        SLOT(IGLQueryObject, GetResult, 5),
        SLOT(IGLQueryObject, IsValid, 6),

        SLOT(IResourceWardenExternalContext, GetSharedContext, 3),
        SLOT(IResourceWardenExternalContext, ReleaseSharedContext, 4),
        SLOT(IResourceWardenExternalContext, SetRenderTarget, 5),
        SLOT(IResourceWardenExternalContext, DumpMultisampledRT, 6),
        SLOT(IResourceWardenExternalContext, DumpTexture, 7),
        SLOT(IResourceWardenExternalContext, WrapTexture, 8),
        {"IResourceWarden::CreateTexture", SlotOf(static_cast<CreateTextureSlot>(&IResourceWarden::CreateTexture)),
         9},
        SLOT(IResourceWardenExternalContext, CreateBuffer, 10),
        SLOT(IResourceWardenExternalContext, CreateQueryObject, 11),
        SLOT(IResourceWardenExternalContext, CreateShader, 12),
        SLOT(IResourceWardenExternalContext, ReleaseBuffer, 13),
        SLOT(IResourceWardenExternalContext, ReleaseTexture, 14),
        SLOT(IResourceWardenExternalContext, ReleaseQueryObject, 15),
        SLOT(IResourceWardenExternalContext, ReleaseShader, 16),
        SLOT(IResourceWardenExternalContext, Free, 17),
        SLOT(IResourceWardenExternalContext, ClearUnusedResourcesFromCache, 18),
        SLOT(IResourceWardenExternalContext, ReadRenderTargetChannels, 19),
        SLOT(IResourceWardenExternalContext, StartUsingExternalContext, 20),
        SLOT(IResourceWardenExternalContext, FinishUsingExternalContext, 21),
        SLOT(IResourceWardenExternalContext, GetExternalContext, 22),
        SLOT(IResourceWardenExternalContext, ReleaseExternalContext, 23),
        SLOT(IResourceWardenExternalContext, LockExternalContext, 24),
        SLOT(IResourceWardenExternalContext, UnlockExternalContext, 25),
    };
    // EXPECT rather than ASSERT, so one run names every operation that moved; a single insertion
    // usually shifts all those after it.
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.nExpected, slot.nActual) << slot.pszName;
}
