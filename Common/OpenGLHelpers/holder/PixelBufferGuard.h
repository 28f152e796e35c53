// PixelBufferGuard: a pixel-pack or pixel-unpack buffer that a host bound with GL calls of its own
// makes GL take a transfer's pointer as an offset into that buffer, and fill storage made without
// data from it. For the life of a block such a binding is set aside, and bound again afterwards.
#pragma once

#include "Common/OpenGLHelpers/holder/PixelStoreGuard.h"

class GLContextHolder;

class PixelBufferGuard
{
public:
    enum Use
    {
        STORAGE,  // storage made without data: whatever is bound is set aside
        TRANSFER, // caller memory, or an offset into the buffer the plug-in bound through the holder,
                  // which stays
    };

    // Touches nothing on a context without pixel buffer bindings.
    PixelBufferGuard(GLContextHolder& holder, PixelStoreGuard::Direction direction, Use use);
    ~PixelBufferGuard();

    PixelBufferGuard(const PixelBufferGuard&) = delete;
    PixelBufferGuard& operator=(const PixelBufferGuard&) = delete;

    // The transfer goes to or comes from the buffer the plug-in bound through the holder, where GL
    // refuses one that does not fit with nothing but an error.
    bool KeepsPluginBuffer() const { return m_bKept; }

private:
    PFNGLBINDBUFFERARBPROC m_pfnBindBuffer;
    GLenum m_target;
    GLuint m_setAside;
    bool m_bKept;
};
