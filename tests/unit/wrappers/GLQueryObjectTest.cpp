// GLQueryObject on the simulated driver: creation, begin and end through the holder with one
// running query per target, results with and without waiting, and deletion of a running query.
#include "WrapperTest.h"

#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "support/ScopedDynamicLog.h"

#include <algorithm>

namespace
{
// Two queries on one holder, so that a test can set them against each other for the same target.
class GLQueryObjectTest : public WrapperTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WrapperTest::SetUp());
        ASSERT_TRUE(m_first.Create(m_pHolder));
        ASSERT_TRUE(m_second.Create(m_pHolder));
    }

    GLQueryObject m_first, m_second;
};

TEST_F(GLQueryObjectTest, FreshQueryAnswersMinusOne)
{
    EXPECT_TRUE(m_first.IsValid());
    EXPECT_EQ(m_first.GetState(), GLQueryObject::kCreated);
    INT64 nResult = 0;
    // A query that was never begun answers at once with -1 instead of failing.
    EXPECT_TRUE(m_first.GetResult(&nResult, false));
    EXPECT_EQ(nResult, -1);
    EXPECT_FALSE(m_first.GetResult(nullptr, true));
    EXPECT_FALSE(m_first.End()) << "nothing runs";
}

TEST_F(GLQueryObjectTest, RunningQueryIsRefusedOnTheOtherTargetAndItsDeleteFreesEverySlot)
{
    ASSERT_TRUE(m_first.Begin(GL_SAMPLES_PASSED));
    EXPECT_FALSE(m_first.Begin(GL_TIME_ELAPSED)) << "one object counts one thing at a time";
    // The refused Begin must not have entered the object in the second target's slot, or the
    // deletion below could leave a dead pointer there.
    EXPECT_EQ(m_pHolder->GetRunningQuery(GL_TIME_ELAPSED), nullptr);
    EXPECT_TRUE(m_first.DeleteGLObject()) << "deleted while running";
    EXPECT_EQ(m_pHolder->GetRunningQuery(GL_SAMPLES_PASSED), nullptr);
    // The surviving query is run on both targets, because a slot still naming the deleted one
    // would refuse it.
    for (GLenum target : {GLenum(GL_SAMPLES_PASSED), GLenum(GL_TIME_ELAPSED)})
    {
        EXPECT_TRUE(m_second.Begin(target)) << std::hex << target << ": no slot names the dead query";
        EXPECT_TRUE(m_second.End());
    }
}

TEST_F(GLQueryObjectTest, OneRunningQueryPerTargetOfTheContext)
{
    ASSERT_TRUE(m_first.Begin(GL_SAMPLES_PASSED));
    EXPECT_EQ(m_first.GetState(), GLQueryObject::kBegun);
    EXPECT_FALSE(m_second.Begin(GL_SAMPLES_PASSED));
    EXPECT_EQ(m_second.GetState(), GLQueryObject::kCreated);
    // GL_TEXTURE_2D is no query target, so the refusal does not depend on a slot being taken.
    EXPECT_FALSE(m_second.Begin(GL_TEXTURE_2D));
    EXPECT_TRUE(m_second.Begin(GL_TIME_ELAPSED)) << "the other target is free";

    EXPECT_TRUE(m_first.End());
    EXPECT_EQ(m_first.GetState(), GLQueryObject::kEnded);
    EXPECT_FALSE(m_first.End());
    EXPECT_TRUE(m_second.End());

    // An ended query can be begun again, here on a different target than before.
    ASSERT_TRUE(m_second.Begin(GL_SAMPLES_PASSED)) << "free again once ended";
    EXPECT_TRUE(m_second.End());
}

TEST_F(GLQueryObjectTest, ResultsWithAndWithoutWaiting)
{
    // The last argument is the number of availability checks answered with no: with 2, the first
    // two reads fail and the third returns 1234.
    ASSERT_TRUE(m_sim.SetQueryResult(GL_SAMPLES_PASSED, 1234, 2));
    ASSERT_TRUE(m_first.Begin(GL_SAMPLES_PASSED));
    ASSERT_TRUE(m_first.End());
    // -7 is neither the -1 of a fresh query nor the expected count, so a write on failure would
    // show.
    INT64 nSamples = -7;
    EXPECT_FALSE(m_first.GetResult(&nSamples, false));
    EXPECT_FALSE(m_first.GetResult(&nSamples, false));
    EXPECT_EQ(nSamples, -7) << "untouched while not available";
    EXPECT_TRUE(m_first.GetResult(&nSamples, false));
    EXPECT_EQ(nSamples, 1234);
    INT64 nWaited = 0;
    // Once the result is in, a waiting read returns the same value.
    EXPECT_TRUE(m_first.GetResult(&nWaited, true));
    EXPECT_EQ(nWaited, nSamples);

    // More than 2^31 nanoseconds come back whole through the 64-bit read.
    const INT64 nLong = 5000000000LL;
    // 5000000000 cut to 32 bits would come back as 705032704. The one pending check is there for
    // the waiting read to pass over.
    ASSERT_TRUE(m_sim.SetQueryResult(GL_TIME_ELAPSED, nLong, 1));
    ASSERT_TRUE(m_second.Begin(GL_TIME_ELAPSED));
    ASSERT_TRUE(m_second.End());
    m_sim.ClearCalls();
    INT64 nTime = 0;
    EXPECT_TRUE(m_second.GetResult(&nTime, true));
    EXPECT_EQ(nTime, nLong);
    EXPECT_EQ(m_sim.CallCount("glGetQueryObjectivARB"), 0) << "waiting asks no availability";
    EXPECT_EQ(m_sim.CallCount("glGetQueryObjecti64vEXT"), 1);
}

TEST_F(GLQueryObjectTest, DeletingARunningQueryEndsItFirst)
{
    ASSERT_TRUE(m_first.Begin(GL_SAMPLES_PASSED));
    m_sim.ClearCalls();
    EXPECT_TRUE(m_first.DeleteGLObject());
    const std::vector<std::string> calls = m_sim.CallLog();
    const auto end = std::find(calls.begin(), calls.end(), "glEndQueryARB(0x8914)");
    // Matches the start of the call alone, since the logged arguments hold the query's name.
    const auto deletion = std::find_if(calls.begin(), calls.end(),
                                       [](const std::string& call) { return call.rfind("glDeleteQueriesARB", 0) == 0; });
    // Both calls have to be found first; a missing one would be the end iterator and make the
    // order test below meaningless.
    ASSERT_NE(end, calls.end());
    ASSERT_NE(deletion, calls.end());
    EXPECT_LT(end - calls.begin(), deletion - calls.begin());
    EXPECT_EQ(m_pHolder->GetRunningQuery(GL_SAMPLES_PASSED), nullptr);
    EXPECT_FALSE(m_first.IsValid());
    INT64 nResult = 0;
    EXPECT_FALSE(m_first.GetResult(&nResult, true)) << "a query without a name has no result";
    EXPECT_TRUE(m_second.Begin(GL_SAMPLES_PASSED));
    EXPECT_TRUE(m_second.End());
}

TEST_F(GLQueryObjectTest, NoQueryWithoutOcclusionQueries)
{
    m_sim.Reset();
    ASSERT_TRUE(m_sim.RemoveExtension("GL_ARB_occlusion_query"));
    // A holder of its own is needed, because the fixture's was initialised while the extension was
    // present.
    GLContextHolder holder;
    InitializeHolder(holder);
    GLQueryObject query;
    m_sim.ClearCalls();
    for (bool bLogging : {false, true})
    {
        // A creation that left no name fails whether or not GL errors are read.
        ScopedDynamicLog log(bLogging);
        EXPECT_FALSE(query.Create(&holder)) << "logging " << bLogging;
    }
    EXPECT_EQ(m_sim.CallCount("glGenQueriesARB"), 0);
    EXPECT_FALSE(query.IsValid());
    EXPECT_FALSE(query.Begin(GL_SAMPLES_PASSED));
    EXPECT_FALSE(GLQueryObject().Create(nullptr));
    EXPECT_FALSE(GLQueryObject().Begin(GL_SAMPLES_PASSED)) << "never created";
}
} // namespace
