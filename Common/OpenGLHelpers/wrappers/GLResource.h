// GLResource: the base of every GL object wrapper. It owns one GL name on the context of one
// holder, and ends every creation and upload with the same error check.
#pragma once

#include "Common/OpenGLHelpers/extensions/ARBHelper.h"

class GLContextHolder;

class GLResource : public ARBHelper
{
public:
    GLResource() = default;
    // Releases nothing: the owner deletes the GL name with DeleteGLObject first.
    virtual ~GLResource() = default;

    // Deletes the GL name on the current context; true at once when there is none. Afterwards
    // m_nId is 0 and m_pContext null.
    virtual bool DeleteGLObject() = 0;

    // Ends a creation or an upload. While logging is on, pending GL errors are read (at most ten) and
    // logged, and any of them costs the wrapper its GL name. False also when a creation ran but left
    // no GL name.
    bool CheckErrors();

    // The holder to work through: this object's own when its context is current, that of the current
    // context when it shares this object's names, null otherwise (no GL call may then touch it).
    GLContextHolder* CurrentHolder() const;

    // Whether the last storage allocation was refused with GL_OUT_OF_MEMORY, which freeing idle
    // objects may mend; any other failure is the request's own.
    bool WasOutOfMemory() const { return m_bOutOfMemory; }

    GLContextHolder* m_pContext = nullptr;
    GLuint m_nId = 0;
    bool m_bCreated = false;

protected:
    // Starts a creation: gives up any old GL name and, with a holder, takes its extension table and
    // becomes its object. False without a holder.
    bool BeginCreation(GLContextHolder* pHolder);

    // Runs the GL call that allocates storage; true when that call raised no error. Errors left
    // pending by earlier work are consumed first (a driver may hold several flags at once), so they
    // are neither blamed on the allocation nor hide the allocation's own failure.
    template <typename Allocate>
    bool CheckedAllocation(Allocate allocate)
    {
        DrainErrors();
        allocate();
        const DrainedErrors raised = DrainErrors();
        m_bOutOfMemory = raised.bOutOfMemory;
        return !raised.bAny;
    }

private:
    struct DrainedErrors
    {
        bool bAny;
        bool bOutOfMemory;
    };

    // Reads pending errors, silently, until none is left or a lost context's endless errors have been
    // read long enough.
    static DrainedErrors DrainErrors()
    {
        constexpr int kMaxReads = 20;
        DrainedErrors drained = {false, false};
        for (int nReads = 0; nReads < kMaxReads; ++nReads)
        {
            const GLenum error = glGetError();
            if (error == GL_NO_ERROR)
                break;
            drained.bAny = true;
            drained.bOutOfMemory = drained.bOutOfMemory || error == GL_OUT_OF_MEMORY;
        }
        return drained;
    }

    bool m_bOutOfMemory = false;
};
