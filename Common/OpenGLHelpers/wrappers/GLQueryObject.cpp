// GLQueryObject: creation, begin and end through the holder, and the result read.
#include "Common/OpenGLHelpers/wrappers/GLQueryObject.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

bool GLQueryObject::Create(GLContextHolder* pHolder)
{
    if (BeginCreation(pHolder) && m_bOcclusionQuery)
        glGenQueriesARB(1, &m_nId);
    m_nState = kCreated;
    m_nTarget = 0;
    m_nNameTarget = 0;
    m_bCreated = true;
    return pHolder && CheckErrors();
}

bool GLQueryObject::DeleteGLObject()
{
    if (m_nId == 0)
        return true;
    m_pContext->DeleteQuery(*this);
    m_nId = 0;
    m_pContext = nullptr;
    return true;
}

bool STDMETHODCALLTYPE GLQueryObject::Begin(GLenum target) noexcept
{
    if (!m_pContext || !TakeNameFor(target) || !m_pContext->BeginQuery(this, target))
        return false;
    m_nTarget = target;
    m_nNameTarget = target;
    m_nState = kBegun;
    return true;
}

bool GLQueryObject::TakeNameFor(GLenum target)
{
    if (m_nNameTarget == 0 || m_nNameTarget == target || m_pContext->GetRunningQuery(m_nNameTarget) == this)
        return true;
    m_pContext->DeleteQuery(*this);
    m_nId = 0;
    glGenQueriesARB(1, &m_nId);
    m_nNameTarget = 0;
    return m_nId != 0;
}

bool STDMETHODCALLTYPE GLQueryObject::End() noexcept
{
    if (!m_pContext || !m_pContext->EndQuery(m_nTarget))
        return false;
    m_nState = kEnded;
    return true;
}

bool GLQueryObject::IsResultAvailable() const
{
    GLint nAvailable = 0;
    glGetQueryObjectivARB(m_nId, GL_QUERY_RESULT_AVAILABLE_ARB, &nAvailable);
    return nAvailable == 1;
}

bool STDMETHODCALLTYPE GLQueryObject::GetResult(INT64* pnResult, bool bWait) noexcept
{
    if (!pnResult)
        return false;
    if (m_nTarget != GL_SAMPLES_PASSED && m_nTarget != GL_TIME_ELAPSED)
    {
        *pnResult = -1;
        return true;
    }
    // A query that lost its name (deleted, or its creation failed a check) has no result to read,
    // and a context without EXT_timer_query cannot read a 64-bit one.
    if (m_nId == 0 || (m_nTarget == GL_TIME_ELAPSED && !glGetQueryObjecti64vEXT))
        return false;
    if (!bWait && !IsResultAvailable())
        return false;
    if (m_nTarget == GL_SAMPLES_PASSED)
    {
        GLint nSamples = 0;
        glGetQueryObjectivARB(m_nId, GL_QUERY_RESULT_ARB, &nSamples);
        *pnResult = nSamples;
    }
    else
    {
        GLint64EXT nNanoseconds = 0;
        glGetQueryObjecti64vEXT(m_nId, GL_QUERY_RESULT_ARB, &nNanoseconds);
        *pnResult = nNanoseconds;
    }
    return true;
}

// A query left running would keep its target from counting anything else on the context.
void GLQueryObject::PrepareForReuse()
{
    if (m_pContext && m_nTarget != 0 && m_pContext->GetRunningQuery(m_nTarget) == this)
        End();
    m_nTarget = 0;
    m_nState = kCreated;
}
