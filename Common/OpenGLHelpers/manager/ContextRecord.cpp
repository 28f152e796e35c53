// A record of one of the resource manager's contexts.
#include "Common/OpenGLHelpers/manager/ContextRecord.h"

#include "Common/OpenGLHelpers/holder/GLContextHelpers.h"

ContextRecord::ContextRecord(Kind kind, std::unique_ptr<GLContextHolder> pHolder, const GLContext& globalContext)
    : m_kind(kind), m_pHolder(std::move(pHolder)), m_globalContext(globalContext)
{
}

ContextRecord::~ContextRecord() = default;

HGLRC ContextRecord::GetRC() const
{
    return m_pHolder->GetGLContext().GetRC();
}
