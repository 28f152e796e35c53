// CapabilityFlags: the capability flags, one per extension or extension group, one part of a context's
// extension table (ARBHelper), in the table's storage order; false until ARBHelper::Update loads them.
#pragma once

struct CapabilityFlags
{
    bool m_bShaderObjects = {};
    bool m_bFramebufferObject = {};
    bool m_bMultitexture = {};
    bool m_bBlendColor = {};
    bool m_bBlendMinmax = {};
    bool m_bBlendFuncSeparate = {};
    bool m_bBlendEquationSeparate = {};
    bool m_bFramebufferBlit = {};
    bool m_bFramebufferMultisample = {};
    bool m_bOcclusionQuery = {};
    bool m_bTimerQuery = {};
    // The pixel pack and unpack bindings, named by an extension or core.
    bool m_bPixelBufferObject = {};
    bool m_bVertexBufferObject = {};
    bool m_bVertexProgram = {};
    bool m_bATIMeminfo = {};
    bool m_bNVXGpuMemoryInfo = {};
    bool m_bDrawInstanced = {};
    bool m_bGeometryShader4 = {};
    bool m_bGPUAssociationAMD = {};
    bool m_bHalfFloatVertex = {};
    // Half floats as pixel data of uploads and read-backs, apart from the vertex extension's attributes.
    bool m_bHalfFloatPixel = {};
};
