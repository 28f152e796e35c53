// The objects that contexts sharing lists (wglShareLists) have in common: textures, buffers,
// render buffers, framebuffers (shared, as EXT_framebuffer_object and Mesa have them) and shader
// and program objects.
#pragma once

#include "testing/simgl/BufferObject.h"
#include "testing/simgl/FramebufferObject.h"
#include "testing/simgl/GlslObject.h"
#include "testing/simgl/NameTable.h"
#include "testing/simgl/PixelImage.h"
#include "testing/simgl/SimGLControl.h"
#include "testing/simgl/TextureObject.h"

class ShareGroup
{
public:
    NameTable<TextureObject>& Textures() { return m_textures; }
    NameTable<BufferObject>& Buffers() { return m_buffers; }
    NameTable<PixelImage>& Renderbuffers() { return m_renderbuffers; }
    NameTable<FramebufferObject>& Framebuffers() { return m_framebuffers; }
    NameTable<GlslObject>& Glsl() { return m_glsl; }

    // wglShareLists refuses a destination that already has names of its own.
    bool HasObjects() const;
    // Live names of one kind; query objects are per context and count 0 here.
    int Count(SimGLObject kind) const;

private:
    NameTable<TextureObject> m_textures;
    NameTable<BufferObject> m_buffers;
    NameTable<PixelImage> m_renderbuffers;
    NameTable<FramebufferObject> m_framebuffers;
    NameTable<GlslObject> m_glsl;
};
