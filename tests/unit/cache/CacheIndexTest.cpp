// The cache's two hash tables without GL: the open-addressing index of descriptions and wrappers,
// checked against a plain model through inserts and erasures whose hashes collide and wrap around the
// table's end; the directory that readers search without a lock while its writer files entries
// and grows it; the word loops that measure and compare shader sources for their look-up, and the
// places a part remembers them by.
#include "Common/OpenGLHelpers/cache/ContextCache.h"
#include "Common/OpenGLHelpers/cache/OpenHashIndex.h"
#include "Common/OpenGLHelpers/cache/PointerDirectory.h"
#include "Common/OpenGLHelpers/cache/TextBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Each value is filed under a hash from a handful, so that runs of colliding entries form, and the
// entries at the end of the table wrap around to its start.
TEST(OpenHashIndexTest, FindsWhatTheModelHoldsThroughCollidingInsertsAndErasures)
{
    OpenHashIndex<int> index;
    std::multimap<size_t, int> model;
    std::mt19937 random(7);
    const size_t anHashes[] = {0, 1, 15, 16, 31, 0x10000, 0xFFFFFFFF};
    for (int nStep = 0; nStep < 4000; ++nStep)
    {
        const size_t nHash = anHashes[random() % (sizeof anHashes / sizeof anHashes[0])];
        const int nValue = static_cast<int>(random() % 50);
        const bool bInsert = random() % 3 != 0 || model.empty();
        if (bInsert)
        {
            index.ReserveOneMore();
            index.Insert(nHash, nValue);
            model.emplace(nHash, nValue);
        }
        else
        {
            const auto range = model.equal_range(nHash);
            const auto found = std::find_if(range.first, range.second, [&](const auto& entry) { return entry.second == nValue; });
            ASSERT_EQ(index.Erase(nHash, [nValue](int nEntry) { return nEntry == nValue; }), found != range.second);
            if (found != range.second)
                model.erase(found);
        }
        ASSERT_EQ(index.Count(), model.size()) << "step " << nStep;
        for (const size_t nProbe : anHashes)
            for (int nProbeValue = 0; nProbeValue < 50; nProbeValue += 7)
            {
                const auto range = model.equal_range(nProbe);
                const bool bHeld = std::any_of(range.first, range.second,
                                               [&](const auto& entry) { return entry.second == nProbeValue; });
                ASSERT_EQ(index.Find(nProbe, [&](int nEntry) { return nEntry == nProbeValue; }) != nullptr, bHeld)
                    << "step " << nStep << ", hash " << nProbe << ", value " << nProbeValue;
            }
    }
}

void* Address(int n)
{
    return reinterpret_cast<void*>(static_cast<UINT_PTR>(0x10000 + 8 * n));
}

TEST(PointerDirectoryTest, RefilingReplacesAndGrowingKeepsEveryEntry)
{
    PointerDirectory<int> directory;
    std::vector<int> values(1000);
    EXPECT_EQ(directory.Find(Address(1)), nullptr);
    EXPECT_EQ(directory.Find(nullptr), nullptr);
    for (int n = 0; n < 1000; ++n)
        directory.File(Address(n), &values[n]);
    directory.File(Address(3), &values[4]);
    for (int n = 0; n < 1000; ++n)
        EXPECT_EQ(directory.Find(Address(n)), n == 3 ? &values[4] : &values[n]) << n;
    EXPECT_EQ(directory.Find(Address(1000)), nullptr);
}

// Readers never lock: an entry filed before they start must be found at every moment, also while the
// writer outgrows table after table.
TEST(PointerDirectoryTest, ReadersFindEveryEarlierEntryWhileTheWriterGrowsIt)
{
    PointerDirectory<int> directory;
    std::vector<int> values(20000);
    constexpr int kEarly = 100;
    for (int n = 0; n < kEarly; ++n)
        directory.File(Address(n), &values[n]);
    std::atomic<bool> bDone{false};
    std::atomic<int> nMisses{0};
    std::vector<std::thread> readers;
    for (int nReader = 0; nReader < 3; ++nReader)
        readers.emplace_back([&] {
            while (!bDone.load())
                for (int n = 0; n < kEarly; ++n)
                    if (directory.Find(Address(n)) != &values[n])
                        ++nMisses;
        });
    for (int n = kEarly; n < 20000; ++n)
        directory.File(Address(n), &values[n]);
    bDone = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(nMisses.load(), 0);
}

// Contexts come and go for days, each under a handle never seen before: the directory holds the few
// alive at once, in the same few places, however many came and went.
TEST(PointerDirectoryTest, EntriesTakenOutLeaveNeitherAnswersNorPlacesBehind)
{
    PointerDirectory<int> directory;
    std::vector<int> values(8);
    std::map<int, int> model; // key number -> value index
    std::mt19937 random(11);
    int nNextKey = 0;
    size_t nPlacesAfterWarmUp = 0;
    for (int nStep = 0; nStep < 100000; ++nStep)
    {
        if (model.size() < values.size() && (model.empty() || random() % 2 == 0))
        {
            const int nValue = static_cast<int>(random() % values.size());
            directory.File(Address(nNextKey), &values[nValue]);
            model[nNextKey++] = nValue;
        }
        else
        {
            auto victim = model.begin();
            std::advance(victim, random() % model.size());
            directory.Erase(Address(victim->first));
            ASSERT_EQ(directory.Find(Address(victim->first)), nullptr) << "step " << nStep;
            model.erase(victim);
        }
        for (const auto& entry : model)
            ASSERT_EQ(directory.Find(Address(entry.first)), &values[entry.second]) << "step " << nStep;
        if (nStep == 1000)
            nPlacesAfterWarmUp = directory.Places();
    }
    directory.Erase(Address(nNextKey + 5));
    EXPECT_EQ(directory.Places(), nPlacesAfterWarmUp) << nNextKey << " keys came and went";
}

// While entries come and go beside it, a reader looking for one that stays may miss it for a moment
// (and then looks under its owner's lock), but never finds another entry's value in its place.
TEST(PointerDirectoryTest, ReadersNeverFindAnotherValueWhileEntriesComeAndGo)
{
    PointerDirectory<int> directory;
    std::vector<int> values(16);
    constexpr int kStaying = 4;
    for (int n = 0; n < kStaying; ++n)
        directory.File(Address(n), &values[n]);
    std::atomic<bool> bDone{false};
    std::atomic<int> nWrong{0};
    std::vector<std::thread> readers;
    for (int nReader = 0; nReader < 3; ++nReader)
        readers.emplace_back([&] {
            while (!bDone.load())
                for (int n = 0; n < kStaying; ++n)
                {
                    const int* pFound = directory.Find(Address(n));
                    nWrong += pFound && pFound != &values[n] ? 1 : 0;
                }
        });
    for (int n = kStaying; n < 200000; ++n)
    {
        directory.File(Address(n), &values[kStaying + n % (values.size() - kStaying)]);
        directory.Erase(Address(n));
    }
    bDone = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(nWrong.load(), 0);
    for (int n = 0; n < kStaying; ++n)
        EXPECT_EQ(directory.Find(Address(n)), &values[n]) << n;
}
} // namespace

// The word loops against the runtime's byte loops, at every start within a word and every length
// around the word and block sizes, with the terminator or the one differing byte at each place, and
// a text against kept bytes one shorter or longer than it.
TEST(TextBytesTest, LengthsAndComparisonsMatchTheRuntimeAtEveryAlignment)
{
    alignas(16) char aText[64 + 8];
    for (size_t nStart = 0; nStart < 4; ++nStart)
        for (size_t nLength = 0; nLength <= 40; ++nLength)
        {
            std::memset(aText, 'a', sizeof aText);
            char* pszText = aText + nStart;
            pszText[nLength] = '\0';
            EXPECT_EQ(TextBytes::Length(pszText), nLength) << "start " << nStart;
            EXPECT_EQ(TextBytes::Of(0, pszText), nLength);
            EXPECT_EQ(TextBytes::Of(static_cast<int>(nLength) + 3, pszText), nLength + 3);
            char aCopy[64];
            std::memset(aCopy, 'a', sizeof aCopy);
            EXPECT_TRUE(TextBytes::Equal(aCopy, pszText, nLength));
            EXPECT_TRUE(TextBytes::EqualsText(aCopy, nLength, pszText));
            EXPECT_FALSE(TextBytes::EqualsText(aCopy, nLength + 1, pszText)) << "the text ends before the bytes";
            if (nLength > 0)
            {
                EXPECT_FALSE(TextBytes::EqualsText(aCopy, nLength - 1, pszText)) << "the text goes on";
            }
            for (size_t nAt = 0; nAt < nLength; ++nAt)
            {
                aCopy[nAt] ^= 0x20;
                EXPECT_FALSE(TextBytes::Equal(aCopy, pszText, nLength)) << "length " << nLength << ", at " << nAt;
                EXPECT_FALSE(TextBytes::EqualsText(aCopy, nLength, pszText)) << "length " << nLength << ", at " << nAt;
                aCopy[nAt] ^= 0x20;
            }
        }
    EXPECT_EQ(TextBytes::Of(-1, aText), 0u);
    EXPECT_EQ(TextBytes::Of(5, nullptr), 0u);
}

// A part kept for a later context forgets where its sources were asked from with the sources
// themselves.
TEST(SourcePlaceTest, APlaceNamesItsSourceUntilThePartIsRetired)
{
    ContextCache part(reinterpret_cast<HGLRC>(static_cast<UINT_PTR>(0x40)));
    const std::string bytes = "void main() {}\n";
    const size_t nHash = HashRecipe::OfBytes(bytes.data(), bytes.size());
    part.RememberSource(nHash, bytes, 7);
    const std::string place = bytes;
    EXPECT_EQ(part.FindSourceIdByPlace(place.c_str(), 0), 0) << "not found from there yet";
    EXPECT_EQ(part.FindSourceIdByHash(place.c_str(), 0, nHash, bytes.size()), 7);
    EXPECT_EQ(part.FindSourceIdByPlace(place.c_str(), 0), 7);
    EXPECT_EQ(part.FindSourceIdByPlace(place.c_str(), static_cast<int>(bytes.size())), 0) << "asked another way";
    part.Retire();
    EXPECT_EQ(part.FindSourceIdByPlace(place.c_str(), 0), 0);
}
