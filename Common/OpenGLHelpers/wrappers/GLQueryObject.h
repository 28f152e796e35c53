// GLQueryObject: one ARB_occlusion_query query object counting passed samples or timing GPU work.
// Begin and End go through the holder, which lets one query at a time run per target.
#pragma once

#include "Common/OpenGLHelpers/holder/ClosedInterface.h"
#include "Common/OpenGLHelpers/wrappers/GLResource.h"
#include "IGLQueryObject.h"

class GLQueryObject final : public ClosedInterface<IGLQueryObject>, public GLResource
{
public:
    enum State
    {
        kCreated = 0,
        kBegun = 1,
        kEnded = 2
    };

    GLQueryObject() = default;

    // IGLQueryObject
    bool STDMETHODCALLTYPE Begin(GLenum target) noexcept override;
    bool STDMETHODCALLTYPE End() noexcept override;
    bool STDMETHODCALLTYPE GetResult(INT64* pnResult, bool bWait) noexcept override;
    bool STDMETHODCALLTYPE IsValid() noexcept override { return m_nId != 0 && m_pContext; }

    // False without a holder, and without ARB_occlusion_query (no name is made then).
    bool Create(GLContextHolder* pHolder);
    // Ends the query first when the holder records it as running, so that neither GL nor the
    // holder keeps a deleted query active.
    bool DeleteGLObject() override;

    int GetState() const { return m_nState; }
    // At a give-back: ended, and as if just made, so that its next user reads no result of the last
    // one's and may begin it on either target.
    void PrepareForReuse();
    GLenum GetTarget() const { return m_nTarget; }

private:
    bool IsResultAvailable() const;
    // GL fixes a query name's target at its first begin: a begin on the other target needs a new name.
    bool TakeNameFor(GLenum target);

    int m_nState = kCreated;
    GLenum m_nTarget = 0;
    GLenum m_nNameTarget = 0;
};
