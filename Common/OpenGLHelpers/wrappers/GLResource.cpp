// The creation frame and the error check shared by all GL object wrappers.
#include "Common/OpenGLHelpers/wrappers/GLResource.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"
#include "log/DynamicLog.h"
#include "log/LogMessage.h"

namespace
{
// Frames the creation of a GL object: BeginCreation clears the wrapper and ties it to a holder,
// the derived class then makes its GL name, and CheckErrors judges the result.
constexpr int kMaxErrorReads = 10;
} // namespace

bool GLResource::BeginCreation(GLContextHolder* pHolder)
{
    // Runs before m_pContext changes, because the old name is deleted through the old holder.
    DeleteGLObject();
    if (!pHolder)
        return false;
    static_cast<ARBHelper&>(*this) = static_cast<const ARBHelper&>(*pHolder);
    m_pContext = pHolder;
    return true;
}

bool GLResource::CheckErrors()
{
    if (g_bDynamicLog)
    {
        LogScope scope("GLResource::CheckErrors");
        bool bFailed = false;
        for (int nRead = 0; nRead < kMaxErrorReads; ++nRead)
        {
            const GLenum error = glGetError();
            if (error == GL_NO_ERROR)
                break;
            LOG_MESSAGE(scope, LOG_ERROR, "glGetError() == 0x%x", error);
            bFailed = true;
        }
        if (bFailed)
        {
            DeleteGLObject();
            return false;
        }
    }
    // A wrapper on which no creation has run passes, though it has no name.
    return !(m_nId == 0 && m_bCreated);
}

GLContextHolder* GLResource::CurrentHolder() const
{
    return m_pContext ? m_pContext->CurrentHolderOfGroup() : nullptr;
}
