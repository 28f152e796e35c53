// What QueryInterface, AddRef and Release of every object the library hands to plug-ins answer, as
// one table: the IDs an object answers hand out the object itself, every other ID is refused, and no
// reference is counted. Objects closed to QueryInterface (no interface ID of their own) refuse even
// IUnknown, with E_FAIL and the out-pointer left as it was. None of this needs GL.
#include "Common/OpenGLHelpers/wrappers/GLBuffer.h"
#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"
#include "Common/OpenGLHelpers/wrappers/GLShader.h"
#include "Common/OpenGLHelpers/wrappers/GLTexture.h"
#include "log/GlobalLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct NamedId
{
    const char* pszName;
    const IID* pId;
};

// Every ID the table's objects answer, and one that none does.
const NamedId kIds[] = {
    {"IUnknown", &IID_IUnknown},
    {"IGLBuffer", &IID_IGLBuffer},
    {"IGLBuffer2", &IID_IGLBuffer2},
    {"IGLTexture", &IID_IGLTexture},
    {"IGLTexture2", &IID_IGLTexture2},
    {"IGlobalLogger", &IID_IGlobalLogger},
    {"IGlobalLoggerSink", &IID_IGlobalLoggerSink},
    {"IClassFactory", &IID_IClassFactory},
};

// One object of each kind.
struct Objects
{
    GLBuffer buffer;
    GLTexture texture;
    GLShader shader;
    GLQueryObject query;
    GLContextHolder holder;
    GlobalLogger logger;
};

struct IdentityCase
{
    const char* pszObject;
    // The object as the interface a plug-in holds.
    IUnknown* (*pfnInterface)(Objects&);
    // The IDs it answers; none for an object closed to QueryInterface.
    std::vector<const IID*> answered;
};

void PrintTo(const IdentityCase& c, std::ostream* pStream)
{
    *pStream << c.pszObject;
}

const IdentityCase kCases[] = {
    {"GLBuffer",
     [](Objects& o) -> IUnknown* { return static_cast<IGLBuffer2*>(&o.buffer); },
     {&IID_IUnknown, &IID_IGLBuffer, &IID_IGLBuffer2}},
    {"GLTexture",
     [](Objects& o) -> IUnknown* { return static_cast<IGLTexture2*>(&o.texture); },
     {&IID_IUnknown, &IID_IGLTexture, &IID_IGLTexture2}},
    {"GlobalLogger",
     [](Objects& o) -> IUnknown* { return static_cast<IGlobalLogger*>(&o.logger); },
     {&IID_IUnknown, &IID_IGlobalLogger, &IID_IGlobalLoggerSink}},
    {"GLShader", [](Objects& o) -> IUnknown* { return static_cast<IGLShader*>(&o.shader); }, {}},
    {"GLQueryObject", [](Objects& o) -> IUnknown* { return static_cast<IGLQueryObject*>(&o.query); }, {}},
    {"GLContextHolder", [](Objects& o) -> IUnknown* { return static_cast<IGLContext*>(&o.holder); }, {}},
};

class InterfaceIdentityTest : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(InterfaceIdentityTest, AnswersItsIdsWithItselfAndCountsNoReference)
{
    const IdentityCase& c = GetParam();
    Objects objects;
    IUnknown* pObject = c.pfnInterface(objects);
    void* const pUntouched = &objects;
    for (const NamedId& id : kIds)
    {
        const bool bAnswered = std::find(c.answered.begin(), c.answered.end(), id.pId) != c.answered.end();
        void* pOut = pUntouched;
        const HRESULT hr = pObject->QueryInterface(*id.pId, &pOut);
        if (bAnswered)
        {
            EXPECT_EQ(hr, S_OK) << id.pszName;
            EXPECT_EQ(pOut, static_cast<void*>(pObject)) << id.pszName;
        }
        else if (c.answered.empty())
        {
            EXPECT_EQ(hr, E_FAIL) << id.pszName;
            EXPECT_EQ(pOut, pUntouched) << id.pszName << ": the out-pointer is not written";
        }
        else
        {
            EXPECT_EQ(hr, E_NOINTERFACE) << id.pszName;
            EXPECT_EQ(pOut, nullptr) << id.pszName;
        }
    }
    EXPECT_EQ(pObject->AddRef(), 1u);
    EXPECT_EQ(pObject->Release(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryObject, InterfaceIdentityTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.pszObject; });
} // namespace
