// GLBuffer on the simulated driver: creation and its allocation check, the bound check and range
// checks of the data operations, map and read-back, and what deletion leaves in the holder.
#include "WrapperTest.h"

#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "support/LogCapture.h"
#include "support/ScopedDynamicLog.h"

#include <climits>
#include <cstring>

namespace
{
// The common buffer size in bytes. It has to stay at 24 or more, because the read-back test copies
// 8 bytes from offset 16, and the range table counts its limits from it.
constexpr GLuint kSize = 64;

class GLBufferTest : public WrapperTest
{
protected:
    // A created buffer bound on GL_ARRAY_BUFFER.
    void CreateBound(GLBuffer& buffer)
    {
        ASSERT_TRUE(buffer.Create(m_pHolder, GL_DYNAMIC_DRAW, kSize));
        ASSERT_TRUE(buffer.Bind(GL_ARRAY_BUFFER));
    }

    GLint GLArrayBinding() const
    {
        GLint nBound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &nBound);
        return nBound;
    }
};

TEST_F(GLBufferTest, CreateKeepsTheArrayBinding)
{
    GLBuffer previous;
    CreateBound(previous);
    GLBuffer buffer;
    ASSERT_TRUE(buffer.Create(m_pHolder, GL_STREAM_READ, 1000));
    EXPECT_TRUE(buffer.IsValid());
    EXPECT_NE(buffer.GetId(), 0u);
    EXPECT_EQ(buffer.GetSize(), 1000);
    EXPECT_EQ(buffer.GetUsage(), static_cast<GLenum>(GL_STREAM_READ));
    // The target is recorded by Bind, not by Create, so a buffer that was never bound reports 0.
    EXPECT_EQ(buffer.GetTarget(), 0u);
    // The holder's record and GL's own binding are compared separately, since creation could
    // restore one and leave the other on the new buffer.
    EXPECT_EQ(m_pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER), &previous);
    EXPECT_EQ(GLArrayBinding(), static_cast<GLint>(previous.GetId()));
}

TEST_F(GLBufferTest, CreationFailures)
{
    GLBuffer buffer;
    EXPECT_FALSE(buffer.Create(nullptr, GL_STATIC_DRAW, kSize));
    EXPECT_FALSE(buffer.IsValid());

    // The allocation check has to work in both modes, although ordinary error checks read GL only
    // while logging is on.
    for (bool bLogging : {false, true})
    {
        ScopedDynamicLog log(bLogging);
        // Makes one allocation fail: the Create below uses it up, so the second Create in the same
        // round succeeds.
        m_sim.FailAllocations(1);
        EXPECT_FALSE(buffer.Create(m_pHolder, GL_STATIC_DRAW, kSize)) << "logging " << bLogging;
        // Errors left by earlier work, several flags at once, are not the allocation's failure.
        m_sim.QueueError(GL_INVALID_ENUM);
        m_sim.QueueError(GL_INVALID_VALUE);
        m_sim.QueueError(GL_INVALID_OPERATION);
        EXPECT_TRUE(buffer.Create(m_pHolder, GL_STATIC_DRAW, kSize)) << "logging " << bLogging;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_TRUE(buffer.DeleteGLObject());
    // The loop made two buffers on one object, and a single deletion brings the count to zero, so
    // the second round released the first round's name.
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), 0) << "a new creation gives up the old name";
}

TEST_F(GLBufferTest, NoBufferWithoutVertexBufferObjects)
{
    m_sim.Reset();
    // Removed before InitializeHolder, so that the local holder is set up on a driver without the
    // extension; the fixture's own holder was set up before the reset.
    ASSERT_TRUE(m_sim.RemoveExtension("GL_ARB_vertex_buffer_object"));
    GLContextHolder holder;
    InitializeHolder(holder);
    m_sim.ClearCalls();
    GLBuffer buffer;
    EXPECT_FALSE(buffer.Create(&holder, GL_STATIC_DRAW, kSize));
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_EQ(m_sim.CallCount("glGenBuffersARB"), 0);
}

TEST_F(GLBufferTest, DataRangeChecks)
{
    GLBuffer buffer;
    CreateBound(buffer);
    struct RangeCase
    {
        INT64 offset, size;
        bool bAccepted;
    };
    // Limits for a 64-byte buffer: 63 + 1 ends at 64 and is accepted, 1 + 64 ends at 65 and is
    // refused. An empty range is refused too. LLONG_MAX twice would wrap to -2 if the two were
    // simply added in 64 bits, and -2 would pass a test against 64.
    const RangeCase cases[] = {
        {0, kSize, true},        {kSize - 1, 1, true},      {0, 0, false},
        {-1, 4, false},          {1, kSize, false},         {kSize, 1, false},
        {0, kSize + 1, false},   {LLONG_MAX, LLONG_MAX, false}, {4, -4, false},
    };
    // One byte longer than the buffer, so the 65-byte row would still stay inside this array if
    // the check let it through.
    unsigned char abData[kSize + 1] = {};
    for (const RangeCase& c : cases)
    {
        m_sim.ClearCalls();
        EXPECT_EQ(buffer.SetSubData(c.offset, c.size, abData), c.bAccepted) << c.offset << "+" << c.size;
        EXPECT_EQ(buffer.GetSubData(c.offset, c.size, abData), c.bAccepted) << c.offset << "+" << c.size;
        EXPECT_EQ(m_sim.CallCount("glBufferSubDataARB") + m_sim.CallCount("glGetBufferSubDataARB"),
                  c.bAccepted ? 2 : 0);
    }
    EXPECT_FALSE(buffer.SetSubData(0, 4, nullptr));
    EXPECT_FALSE(buffer.GetSubData(0, 4, nullptr));
}

TEST_F(GLBufferTest, WrittenDataReadsBackThroughCopiesAndMaps)
{
    GLBuffer buffer;
    CreateBound(buffer);
    unsigned char abWritten[kSize];
    // Multiplying by the odd number 7 makes the 64 byte values all different modulo 256 (1, 8, 15
    // and so on), so data read from a wrong offset cannot compare equal.
    for (GLuint i = 0; i < kSize; ++i)
        abWritten[i] = static_cast<unsigned char>(i * 7 + 1);
    ASSERT_TRUE(buffer.SetSubData(0, kSize, abWritten));

    unsigned char abRead[8] = {};
    ASSERT_TRUE(buffer.GetSubData(16, 8, abRead));
    EXPECT_EQ(std::memcmp(abRead, abWritten + 16, 8), 0);

    const unsigned char* pMapped = static_cast<const unsigned char*>(buffer.Map(true, false));
    ASSERT_NE(pMapped, nullptr);
    EXPECT_EQ(std::memcmp(pMapped, abWritten, kSize), 0);
    // The mapping has to end here, because a mapped buffer refuses both another Map and
    // GetSubData.
    ASSERT_TRUE(buffer.Unmap());

    unsigned char* pWritable = static_cast<unsigned char*>(buffer.Map(false, true));
    ASSERT_NE(pWritable, nullptr);
    // Byte 3 was written as 3 * 7 + 1 = 22, so 0xAB can come only from this write through the
    // mapping.
    pWritable[3] = 0xAB;
    ASSERT_TRUE(buffer.Unmap());
    ASSERT_TRUE(buffer.GetSubData(0, 4, abRead));
    EXPECT_EQ(abRead[3], 0xAB);
}

TEST_F(GLBufferTest, MappedBufferRefusesCopiesAndSecondMaps)
{
    GLBuffer buffer;
    CreateBound(buffer);
    EXPECT_EQ(buffer.Map(false, false), nullptr);
    EXPECT_FALSE(buffer.Unmap()) << "not mapped";
    ASSERT_NE(buffer.Map(true, true), nullptr);
    m_sim.ClearCalls();
    unsigned char abData[4] = {};
    EXPECT_FALSE(buffer.SetSubData(0, 4, abData));
    EXPECT_FALSE(buffer.GetSubData(0, 4, abData));
    EXPECT_EQ(buffer.Map(true, false), nullptr);
    EXPECT_EQ(buffer.Map(false, false), nullptr);
    EXPECT_TRUE(buffer.IsMapped()) << "a refused map leaves the mapping as it was";
    EXPECT_TRUE(m_sim.CallLog().empty());
    EXPECT_TRUE(buffer.Unmap());
    EXPECT_FALSE(buffer.IsMapped());
}

TEST_F(GLBufferTest, OperationsNeedTheBufferToStayBound)
{
    GLBuffer first, second;
    CreateBound(first);
    ASSERT_TRUE(second.Create(m_pHolder, GL_STATIC_DRAW, kSize));
    // Binding through the holder bypasses both objects: first still records GL_ARRAY_BUFFER as its
    // target, while second records none.
    ASSERT_TRUE(m_pHolder->BindBuffer(GL_ARRAY_BUFFER, &second));

    unsigned char abData[4] = {};
    m_sim.ClearCalls();
    EXPECT_FALSE(first.SetSubData(0, 4, abData));
    EXPECT_EQ(first.Map(true, true), nullptr);
    EXPECT_EQ(GLCallCount(), 0u);
    EXPECT_TRUE(first.Unbind());
    EXPECT_EQ(m_pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER), &second) << "Unbind leaves another buffer bound";
    EXPECT_EQ(first.GetTarget(), static_cast<GLenum>(GL_ARRAY_BUFFER));

    ASSERT_TRUE(second.Unbind());
    EXPECT_EQ(m_pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER), &second) << "only a buffer's own Bind is undone";
    ASSERT_TRUE(second.Bind(GL_ARRAY_BUFFER));
    ASSERT_TRUE(second.Unbind());
    EXPECT_EQ(second.GetTarget(), 0u);
    EXPECT_EQ(m_pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER), nullptr);
    EXPECT_EQ(GLArrayBinding(), 0);

    GLBuffer empty;
    EXPECT_FALSE(empty.Bind(GL_ARRAY_BUFFER));
    EXPECT_FALSE(empty.Unbind());
    EXPECT_FALSE(empty.SetSubData(0, 4, abData));
}

TEST_F(GLBufferTest, DeleteLeavesNoBindingOnTheDeadBuffer)
{
    GLBuffer buffer;
    CreateBound(buffer);
    // The second binding is made through the holder, so the buffer's own target does not name it;
    // deletion has to clear it as well, not just the target the buffer recorded.
    ASSERT_TRUE(m_pHolder->BindBuffer(GL_PIXEL_UNPACK_BUFFER, &buffer));
    ASSERT_NE(buffer.Map(false, true), nullptr);

    EXPECT_TRUE(buffer.DeleteGLObject());
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_EQ(m_pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER), nullptr);
    EXPECT_EQ(m_pHolder->GetCurrentBuffer(GL_PIXEL_UNPACK_BUFFER), nullptr);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), 0);
    // Deleting a mapped buffer ends its mapping in GL, so no separate unmap call is made.
    EXPECT_EQ(m_sim.CallCount("glUnmapBufferARB"), 0);
    m_sim.ClearCalls();
    EXPECT_TRUE(buffer.DeleteGLObject());
    EXPECT_TRUE(m_sim.CallLog().empty());
}

TEST_F(GLBufferTest, CheckErrorsReadsGLOnlyWhileLogging)
{
    GLBuffer buffer;
    CreateBound(buffer);
    unsigned char abData[4] = {};
    {
        ScopedDynamicLog off(false);
        m_sim.QueueError(GL_INVALID_OPERATION);
        EXPECT_TRUE(buffer.SetSubData(0, 4, abData));
        EXPECT_TRUE(buffer.IsValid());
        // Reading the flag here proves that the upload did not consume it, and also clears it
        // before the logging half.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "left pending";
    }
    LogCapture log;
    m_sim.QueueError(GL_INVALID_OPERATION);
    EXPECT_FALSE(buffer.SetSubData(0, 4, abData)) << "a pending error fails even a correct upload";
    EXPECT_EQ(log.Count("glGetError() == 0x502"), 1);
    EXPECT_FALSE(buffer.IsValid()) << "the error cost the buffer its name";
    EXPECT_EQ(m_pHolder->GetCurrentBuffer(GL_ARRAY_BUFFER), nullptr);
    EXPECT_EQ(m_sim.LiveObjects(SimGLObject::Buffers), 0);
}
} // namespace
