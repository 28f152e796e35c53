// Object counts of a share group.
#include "testing/simgl/ShareGroup.h"

bool ShareGroup::HasObjects() const
{
    // One live name in one of the five tables is enough to make this true.
    return m_textures.Count() + m_buffers.Count() + m_renderbuffers.Count() + m_framebuffers.Count() + m_glsl.Count() !=
           0;
}

int ShareGroup::Count(SimGLObject kind) const
{
    // Shaders and programs share one name table, so the programs are counted first and the shaders
    // are the rest: five names with two programs among them give three shaders.
    int nPrograms = 0;
    m_glsl.ForEach([&](GLuint, const GlslObject& object) { nPrograms += object.bProgram ? 1 : 0; });
    switch (kind)
    {
    case SimGLObject::Textures:
        return m_textures.Count();
    case SimGLObject::Buffers:
        return m_buffers.Count();
    case SimGLObject::Framebuffers:
        return m_framebuffers.Count();
    case SimGLObject::Renderbuffers:
        return m_renderbuffers.Count();
    case SimGLObject::Shaders:
        return m_glsl.Count() - nPrograms;
    case SimGLObject::Programs:
        return nPrograms;
    case SimGLObject::Queries:
        break;
    }
    return 0;
}
