// SimContext: occlusion queries (ARB_occlusion_query) and timer queries (EXT_timer_query). Query
// objects belong to one context; their results are what the driver's configuration says at the
// moment a query ends.
#include "testing/simgl/SimContext.h"
#include "testing/simgl/SimDriver.h"

#include <GL/glext.h>

// Simulates GL query objects with a name table and one active-query slot per target.
// ActiveQueryName maps a target to its slot, or to null when the context does not support the
// target; BeginQuery fills the slot and EndQuery empties it, each changing the object's bActive to
// match. EndQuery also fetches the result and the number of polls that must still find it
// unavailable, and GetQueryObject counts that number down.
GLuint* SimContext::ActiveQueryName(GLenum target)
{
    if (target == GL_SAMPLES_PASSED_ARB)
        return &m_activeSamplesQuery;
    if (target == GL_TIME_ELAPSED_EXT && HasExtension("GL_EXT_timer_query"))
        return &m_activeTimeQuery;
    return nullptr;
}

QueryObject* SimContext::ActiveQuery(GLenum target)
{
    // Null means either an unsupported target or no running query, so EndQuery tests the target
    // first to pick the right error.
    const GLuint* pName = ActiveQueryName(target);
    return pName && *pName ? m_queries.Find(*pName) : nullptr;
}

void SimContext::GenQueries(GLsizei n, GLuint* pNames)
{
    if (n < 0)
        Raise(GL_INVALID_VALUE);
    else
        for (GLsizei i = 0; i < n; ++i)
            pNames[i] = m_queries.Reserve(m_pConfig->ReusesNames());
}

void SimContext::DeleteQueries(GLsizei n, const GLuint* pNames)
{
    if (n < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    for (GLsizei i = 0; i < n; ++i)
    {
        // A running query that is deleted stops running.
        for (GLuint* pActive : {&m_activeSamplesQuery, &m_activeTimeQuery})
            if (*pActive == pNames[i])
                *pActive = 0;
        // Name 0 is skipped without an error, as GL asks of its delete calls.
        if (pNames[i])
            m_queries.Remove(pNames[i]);
    }
}

GLboolean SimContext::IsQuery(GLuint nName)
{
    return nName && m_queries.Find(nName) ? GL_TRUE : GL_FALSE;
}

void SimContext::BeginQuery(GLenum target, GLuint nName)
{
    GLuint* pActive = ActiveQueryName(target);
    if (!pActive)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    const QueryObject* pExisting = m_queries.Find(nName);
    // A name keeps the target it was first begun with: one used for GL_SAMPLES_PASSED_ARB cannot
    // later begin GL_TIME_ELAPSED_EXT. The two targets have separate slots, so one query of each
    // may run at once.
    if (!nName || *pActive || (pExisting && (pExisting->bActive || pExisting->target != target)))
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // ARB_occlusion_query lets an unused name begin a query; the name is then taken.
    QueryObject* pQuery = m_queries.Create(nName);
    pQuery->target = target;
    pQuery->bActive = true;
    *pActive = nName;
}

void SimContext::EndQuery(GLenum target)
{
    GLuint* pActive = ActiveQueryName(target);
    if (!pActive)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    QueryObject* pQuery = ActiveQuery(target);
    if (!pQuery)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    pQuery->bActive = false;
    m_pConfig->QueryResult(target, &pQuery->nResult, &pQuery->nPendingReads);
    *pActive = 0;
}

void SimContext::GetQueryiv(GLenum target, GLenum pname, GLint* pValue)
{
    const GLuint* pActive = ActiveQueryName(target);
    if (!pActive)
        Raise(GL_INVALID_ENUM);
    else if (pname == GL_CURRENT_QUERY_ARB)
        *pValue = static_cast<GLint>(*pActive);
    else if (pname == GL_QUERY_COUNTER_BITS_ARB)
        *pValue = target == GL_TIME_ELAPSED_EXT ? 64 : 32;
    else
        Raise(GL_INVALID_ENUM);
}

bool SimContext::GetQueryObject(GLuint nName, GLenum pname, GLint64EXT* pnValue)
{
    QueryObject* pQuery = m_queries.Find(nName);
    if (!pQuery || pQuery->bActive)
    {
        Raise(GL_INVALID_OPERATION);
        return false;
    }
    if (pname == GL_QUERY_RESULT_AVAILABLE_ARB)
    {
        *pnValue = pQuery->nPendingReads > 0 ? 0 : 1;
        // Only availability polls count down. With nPendingReads at 2, two polls answer 0 and the
        // third answers 1.
        if (pQuery->nPendingReads > 0)
            --pQuery->nPendingReads;
        return true;
    }
    if (pname == GL_QUERY_RESULT_ARB)
    {
        // Asking for the result waits for it.
        pQuery->nPendingReads = 0;
        *pnValue = pQuery->nResult;
        return true;
    }
    Raise(GL_INVALID_ENUM);
    return false;
}
