// ResourceCacheList without GL: creation order through erasures, first fit by description past
// handed-out records, the wrapper index, and the sizes the budget charges for buffers.
#include "Common/OpenGLHelpers/ResourceWarden.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using BufferData = ResourceWarden::BufferData;

// Wrappers are only addresses to the list; these are never dereferenced.
GLBuffer* FakeWrapper(int n)
{
    return reinterpret_cast<GLBuffer*>(static_cast<UINT_PTR>(0x1000 + 0x10 * n));
}

BufferData Buffer(int nWrapper, int nBytes, const char* pszName = "", int nRef = 1)
{
    BufferData record;
    record.hRC = reinterpret_cast<HGLRC>(static_cast<UINT_PTR>(0x20));
    record.nBytes = nBytes;
    record.nUsage = GL_STATIC_DRAW;
    ResourceKey::CopyName(record.szName, pszName);
    record.nRef = nRef;
    record.pBuffer = FakeWrapper(nWrapper);
    return record;
}

std::vector<GLBuffer*> Order(const ResourceCacheList<BufferData>& list)
{
    std::vector<GLBuffer*> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(list.At(i).pBuffer);
    return order;
}

TEST(ResourceCacheListTest, ErasingKeepsTheCreationOrderAndTheIndexes)
{
    ResourceCacheList<BufferData> list;
    for (int n = 1; n <= 5; ++n)
        list.Append(Buffer(n, 64 * n));
    list.Erase(2);
    EXPECT_EQ(Order(list), (std::vector<GLBuffer*>{FakeWrapper(1), FakeWrapper(2), FakeWrapper(4), FakeWrapper(5)}));
    EXPECT_EQ(list.FindByWrapper(FakeWrapper(3)), -1);
    EXPECT_EQ(list.FindByWrapper(FakeWrapper(5)), 3);
    EXPECT_EQ(list.Validate(), "");

    list.Erase(0);
    list.Erase(list.Count() - 1);
    EXPECT_EQ(Order(list), (std::vector<GLBuffer*>{FakeWrapper(2), FakeWrapper(4)}));
    EXPECT_EQ(list.FindByWrapper(FakeWrapper(4)), 1);
    EXPECT_EQ(list.Validate(), "");
}

TEST(ResourceCacheListTest, FirstFitIsTheOldestIdleRecordOfTheDescription)
{
    ResourceCacheList<BufferData> list;
    list.Append(Buffer(1, 256, "mesh", 1)); // handed out
    list.Append(Buffer(2, 256, "other", 0));
    list.Append(Buffer(3, 512, "mesh", 0));
    list.Append(Buffer(4, 256, "mesh", 0));
    list.Append(Buffer(5, 256, "mesh", 0));

    EXPECT_EQ(list.FindIdle(Buffer(0, 256, "mesh").Key()), 3) << "past the handed-out one, before the newer one";
    list.At(3).nRef = 1;
    EXPECT_EQ(list.FindIdle(Buffer(0, 256, "mesh").Key()), 4);
    EXPECT_EQ(list.FindIdle(Buffer(0, 256, "").Key()), -1) << "the name is part of the description";
    BufferData otherContext = Buffer(0, 256, "mesh");
    otherContext.hRC = reinterpret_cast<HGLRC>(static_cast<UINT_PTR>(0x30));
    EXPECT_EQ(list.FindIdle(otherContext.Key()), -1);
    EXPECT_EQ(list.FindByWrapper(FakeWrapper(9)), -1);
}

TEST(ResourceCacheListTest, BuffersAreChargedWholeKilobytes)
{
    const struct
    {
        int nBytes;
        int nKB;
    } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {2047, 1}, {1048576, 1024}};
    ResourceCacheList<BufferData> list;
    int nExpectedSum = 0;
    for (const auto& c : cases)
    {
        BufferData record = Buffer(list.Count() + 1, c.nBytes);
        record.UpdateSize();
        EXPECT_EQ(record.nSize, c.nKB) << c.nBytes;
        list.Append(record);
        nExpectedSum += c.nKB;
    }
    EXPECT_EQ(list.SumOfSizes(), nExpectedSum);
}
} // namespace
