// ResourceCacheList without GL: creation order through erasures, first fit by description past
// handed-out records, the idle orders (by creation either way; by last use, oldest first) through
// hand-outs, give-backs and erasures, the age walk that stops at the first young record, the checks
// of Validate, and the sizes the budget charges for buffers.
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using BufferData = ResourceWarden::BufferData;

// Appends under rising sequence numbers, as the cache does.
struct List : ResourceCacheList<BufferData>
{
    // The pre-increment gives the first record sequence 1 and each later one a higher number, so
    // append order and creation order are the same thing in these tests.
    void Append(const BufferData& record) { ResourceCacheList::Append(record, ++nLastSequence); }
    unsigned long long nLastSequence = 0;
};

// A record's own description; the view points into the record.
ResourceKey::View KeyOf(const BufferData& record)
{
    // The view must not outlive the record. Calls such as FindIdle(KeyOf(Buffer(0, 256))) keep to
    // this, because the temporary record lives until the end of the full expression, after the
    // search has returned.
    return record.Key(record.szName);
}

// Wrappers are only addresses to the list; these are never dereferenced.
GLBuffer* FakeWrapper(int n)
{
    // Number 3 becomes address 0x1030. Even number 0 gives a non-null address, and different
    // numbers give different ones.
    return reinterpret_cast<GLBuffer*>(static_cast<UINT_PTR>(0x1000 + 0x10 * n));
}

// Inverse of FakeWrapper: 0x1030 minus 0x1000, divided by 0x10, is 3 again. It holds only for
// addresses FakeWrapper made.
int NumberOf(const GLBuffer* pWrapper)
{
    return static_cast<int>((reinterpret_cast<UINT_PTR>(pWrapper) - 0x1000) / 0x10);
}

// Builds a record that is handed out by default (nRef 1); pass nRef 0 for an idle one. The wrapper
// number identifies the record and takes no part in its description.
BufferData Buffer(int nWrapper, int nBytes, const char* pszName = "", int nRef = 1, DWORD dwLastUse = 0)
{
    BufferData record;
    // One fixed context handle for every record, so descriptions differ by size and name unless a
    // test overwrites hRC.
    record.hRC = reinterpret_cast<HGLRC>(static_cast<UINT_PTR>(0x20));
    record.nBytes = nBytes;
    record.nUsage = GL_STATIC_DRAW;
    // The stored name is built from the same handle, size and usage as the fields above; keep both
    // in step when one of them changes.
    ResourceKey::CopyName(record.szName, BufferData::KeyOf(record.hRC, nBytes, GL_STATIC_DRAW, pszName));
    record.nRef = nRef;
    record.nLastUseTime = dwLastUse;
    record.pBuffer = FakeWrapper(nWrapper);
    return record;
}

// Works for the numbers 0 to 9 only, since each becomes a single character. Wrappers numbered from
// 100 up must not reach it.
std::string Digits(const std::vector<int>& numbers)
{
    std::string digits;
    for (int n : numbers)
        digits += static_cast<char>('0' + n);
    return digits;
}

// Walks every record, handed out or idle, from begin to end.
std::string CreationOrder(List& list)
{
    std::vector<int> numbers;
    for (const BufferData& record : list)
        numbers.push_back(NumberOf(record.pBuffer));
    return Digits(numbers);
}

// Follows the idle records alone, from the newest made backwards; a step past the last one yields
// end(), as does a list with nothing idle.
std::string NewestMadeIdleOrder(List& list)
{
    std::vector<int> numbers;
    for (auto position = list.NewestMadeIdle(); position != list.end(); position = list.IdleMadeBefore(position))
        numbers.push_back(NumberOf(position->pBuffer));
    return Digits(numbers);
}

// The same walk in the other direction, which checks the links that NewestMadeIdleOrder does not
// use.
std::string OldestMadeIdleOrder(List& list)
{
    std::vector<int> numbers;
    for (auto position = list.OldestMadeIdle(); position != list.end(); position = list.IdleMadeAfter(position))
        numbers.push_back(NumberOf(position->pBuffer));
    return Digits(numbers);
}

// The order the age walk asks about the idle records when none is young: the last-use order.
std::string LastUseOrder(List& list)
{
    // The numbers are noted as the predicate is asked, since the collected result comes back in
    // creation order. Answering true each time keeps the walk from stopping early.
    std::vector<int> numbers;
    list.CollectAged([&numbers](const BufferData& record) {
        numbers.push_back(NumberOf(record.pBuffer));
        return true;
    });
    return Digits(numbers);
}

std::string FirstFit(List& list)
{
    // Size 256 has to match the size the cases append; wrapper number 0 is not compared.
    const auto position = list.FindIdle(KeyOf(Buffer(0, 256)));
    return position != list.end() ? Digits({NumberOf(position->pBuffer)}) : "";
}

// Erases from the middle, the front and the back in turn, because each place mends the order
// differently, and looks records up by wrapper in between.
TEST(ResourceCacheListTest, ErasingKeepsTheCreationOrderAndTheIndexes)
{
    List list;
    for (int n = 1; n <= 5; ++n)
        list.Append(Buffer(n, 64 * n));
    list.Erase(list.FindByWrapper(FakeWrapper(3)));
    EXPECT_EQ(CreationOrder(list), "1245");
    EXPECT_EQ(list.FindByWrapper(FakeWrapper(3)), list.end());
    EXPECT_FALSE(list.Holds(FakeWrapper(3)));
    // Record 5 stands behind the gap left by 3, so this catches an index that still holds old
    // positions.
    EXPECT_EQ(list.FindByWrapper(FakeWrapper(5))->pBuffer, FakeWrapper(5));
    EXPECT_EQ(list.Validate(0), "");

    EXPECT_EQ(list.Erase(list.begin())->pBuffer, FakeWrapper(2)) << "the erase returns the next record";
    // Erasing the last record has no next one to return, hence end().
    EXPECT_EQ(list.Erase(list.FindByWrapper(FakeWrapper(5))), list.end());
    EXPECT_EQ(CreationOrder(list), "24");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Validate(0), "");
}

// Records 2 and 3 each miss the searched description by one part, name or size, so a search that
// ignores either part stops too early.
TEST(ResourceCacheListTest, FirstFitIsTheOldestIdleRecordOfTheDescription)
{
    List list;
    list.Append(Buffer(1, 256, "mesh", 1)); // handed out
    list.Append(Buffer(2, 256, "other", 0));
    list.Append(Buffer(3, 512, "mesh", 0));
    list.Append(Buffer(4, 256, "mesh", 0));
    list.Append(Buffer(5, 256, "mesh", 0));

    EXPECT_EQ(list.FindIdle(KeyOf(Buffer(0, 256, "mesh")))->pBuffer, FakeWrapper(4))
        << "past the handed-out one, before the newer one";
    list.HandOut(list.FindByWrapper(FakeWrapper(4)), 0);
    // With 4 handed out, 5 is the one idle match left.
    EXPECT_EQ(list.FindIdle(KeyOf(Buffer(0, 256, "mesh")))->pBuffer, FakeWrapper(5));
    // Record 1 started with a single use, so one give-back makes it idle. It was made before 5 and
    // therefore comes first.
    list.GiveBack(list.FindByWrapper(FakeWrapper(1)));
    EXPECT_EQ(list.FindIdle(KeyOf(Buffer(0, 256, "mesh")))->pBuffer, FakeWrapper(1)) << "given back, first again";
    EXPECT_EQ(list.FindIdle(KeyOf(Buffer(0, 256, ""))), list.end()) << "the name is part of the description";
    BufferData otherContext = Buffer(0, 256, "mesh");
    // Only the handle field changes; the stored name was built with 0x20 and stays. The search
    // must therefore fail on the context.
    otherContext.hRC = reinterpret_cast<HGLRC>(static_cast<UINT_PTR>(0x30));
    EXPECT_EQ(list.FindIdle(KeyOf(otherContext)), list.end());
    EXPECT_EQ(list.FindByWrapper(FakeWrapper(9)), list.end());
    EXPECT_EQ(list.Validate(0), "");
}

// One step on wrapper n: 'a' appends it idle, 'A' appends it handed out (both last used at dwTime),
// 'o' hands it out at dwTime, 'b' gives it back, 'e' erases it.
struct Step
{
    char op;
    int n;
    // Read for 'a', 'A' and 'o'; the rows write 0 for 'b' and 'e', which take no time.
    DWORD dwTime;
};

TEST(ResourceCacheListTest, IdleOrdersFollowHandOutsGiveBacksAndErasures)
{
    const struct
    {
        const char* pszCase;
        std::vector<Step> steps;
        const char* pszCreation;
        // Also serves, reversed, as the expected oldest-made order.
        const char* pszNewestMadeIdle;
        // A hand-out moves a record to the back of this order, a give-back does not move it.
        // Records 1, 2, 3 with 1 handed out at 30 and given back read "231", while the creation
        // order stays "123".
        const char* pszLastUse;
        const char* pszFirstFit;
    } cases[] = {
        {"appended idle", {{'a', 1, 0}, {'a', 2, 10}, {'a', 3, 20}}, "123", "321", "123", "1"},
        {"appended handed out", {{'A', 1, 0}, {'a', 2, 10}, {'a', 3, 20}}, "123", "32", "23", "2"},
        {"handed out again", {{'a', 1, 0}, {'a', 2, 10}, {'a', 3, 20}, {'o', 1, 30}}, "123", "32", "23", "2"},
        {"given back after a hand-out",
         {{'a', 1, 0}, {'a', 2, 10}, {'a', 3, 20}, {'o', 1, 30}, {'b', 1, 0}},
         "123",
         "321",
         "231",
         "1"},
        {"a give-back keeps the place of its hand-out",
         {{'a', 1, 0}, {'a', 2, 0}, {'o', 1, 10}, {'o', 2, 20}, {'b', 2, 0}, {'b', 1, 0}},
         "12",
         "21",
         "12",
         "1"},
        {"a second give-back changes nothing",
         {{'a', 1, 0}, {'A', 2, 10}, {'b', 2, 0}, {'b', 2, 0}},
         "12",
         "21",
         "12",
         "1"},
        {"erased idle and handed out",
         {{'a', 1, 0}, {'a', 2, 10}, {'a', 3, 20}, {'A', 4, 30}, {'e', 2, 0}, {'e', 4, 0}},
         "13",
         "31",
         "13",
         "1"},
        {"erased after a hand-out",
         {{'a', 1, 0}, {'a', 2, 10}, {'o', 1, 20}, {'e', 1, 0}, {'a', 3, 30}},
         "23",
         "32",
         "23",
         "2"},
        {"everything handed out", {{'A', 1, 0}, {'A', 2, 10}, {'a', 3, 20}, {'o', 3, 30}}, "123", "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        List list;
        DWORD dwNow = 0;
        for (const Step& step : c.steps)
        {
            // Keeps the clock from falling back to 0 on give-back and erase steps, so Validate
            // gets a time no earlier than any last use.
            dwNow = std::max(dwNow, step.dwTime);
            if (step.op == 'a' || step.op == 'A')
                list.Append(Buffer(step.n, 256, "", step.op == 'A' ? 1 : 0, step.dwTime));
            else if (step.op == 'o')
                list.HandOut(list.FindByWrapper(FakeWrapper(step.n)), step.dwTime);
            else if (step.op == 'b')
                list.GiveBack(list.FindByWrapper(FakeWrapper(step.n)));
            else
                list.Erase(list.FindByWrapper(FakeWrapper(step.n)));
            // Checked after each step, so the message names the step that broke the list and not
            // just the case.
            ASSERT_EQ(list.Validate(dwNow), "") << step.op << step.n;
        }
        EXPECT_EQ(CreationOrder(list), c.pszCreation);
        EXPECT_EQ(NewestMadeIdleOrder(list), c.pszNewestMadeIdle);
        const std::string newestMade(c.pszNewestMadeIdle);
        EXPECT_EQ(OldestMadeIdleOrder(list), std::string(newestMade.rbegin(), newestMade.rend()));
        EXPECT_EQ(LastUseOrder(list), c.pszLastUse);
        EXPECT_EQ(FirstFit(list), c.pszFirstFit);
    }
}

// The walk asks about the aged records and the first young one only, however many are handed out,
// and returns the aged ones in creation order.
TEST(ResourceCacheListTest, AgeWalkStopsAtTheFirstYoungRecord)
{
    // The second round puts 1000 handed-out records between the idle ones; the number of questions
    // must stay the same.
    for (const int nHandedOut : {0, 1000})
    {
        SCOPED_TRACE(nHandedOut);
        List list;
        for (int n = 1; n <= 3; ++n)
            list.Append(Buffer(n, 256, "", 0, 0));
        for (int n = 0; n < nHandedOut; ++n)
            list.Append(Buffer(100 + n, 256, "", 1, 0));
        list.HandOut(list.FindByWrapper(FakeWrapper(1)), 5);
        // The give-back leaves the time at 5, so the last-use order is now 2, 3, 1, and after the
        // next two appends 2, 3, 1, 4, 5.
        list.GiveBack(list.FindByWrapper(FakeWrapper(1)));
        list.Append(Buffer(4, 256, "", 0, 90000));
        list.Append(Buffer(5, 256, "", 0, 95000));

        int nAsked = 0;
        const auto& aged = list.CollectAged([&nAsked](const BufferData& record) {
            ++nAsked;
            // At time 100000 the ages are 100000 for 2 and 3, 99995 for 1 and 10000 for 4, which
            // is the first not above 60000.
            return 100000 - record.nLastUseTime > 60000;
        });
        std::vector<int> numbers;
        for (const auto& position : aged)
            numbers.push_back(NumberOf(position->pBuffer));
        EXPECT_EQ(Digits(numbers), "123") << "creation order, though 1 was handed out last";
        // Asked about 2, 3, 1 and 4. Record 5 is behind a young one and is not looked at.
        EXPECT_EQ(nAsked, 4);
        EXPECT_EQ(list.Validate(100000), "");
    }
}

TEST(ResourceCacheListTest, ValidateFindsARecordOlderThanOneUsedBeforeIt)
{
    List list;
    list.Append(Buffer(1, 256, "", 0, 1000));
    list.Append(Buffer(2, 256, "", 0, 1000));
    // Equal times are in order; only a falling time is an error.
    EXPECT_EQ(list.Validate(2000), "");
    // A clock that went back: 2 is handed out after 1 but at an earlier time.
    list.HandOut(list.FindByWrapper(FakeWrapper(2)), 500);
    // Record 2 is idle again behind 1, with time 500 following 1000.
    list.GiveBack(list.FindByWrapper(FakeWrapper(2)));
    EXPECT_EQ(list.Validate(2000), "the last-use order is not oldest first");
}

TEST(ResourceCacheListTest, BuffersAreChargedWholeKilobytes)
{
    const struct
    {
        int nBytes;
        // Rounded down: 1023 bytes cost nothing and 2047 cost 1.
        int nKB;
    } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {2047, 1}, {1048576, 1024}};
    List list;
    int nExpectedSum = 0;
    for (const auto& c : cases)
    {
        // The growing count gives each record a wrapper number of its own, from 1 to 5.
        BufferData record = Buffer(list.Count() + 1, c.nBytes);
        // Must come before the append, which takes the record with its size already worked out.
        record.UpdateSize();
        EXPECT_EQ(record.nSize, c.nKB) << c.nBytes;
        list.Append(record);
        nExpectedSum += c.nKB;
    }
    // 0 + 0 + 1 + 1 + 1024 = 1026, the sum of the rounded sizes and not the rounded sum of the
    // bytes.
    EXPECT_EQ(list.SumOfSizes(), nExpectedSum);
}
} // namespace
