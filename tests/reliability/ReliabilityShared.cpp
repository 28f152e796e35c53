// What the reliability group's tests and the cache fuzz target share.
#include "ReliabilityShared.h"

#include "support/InvisibleWindows.h"

#include <cstdio>

// Two small shader sources, and checks that report in text instead of asserting.
// WhatOutlivedTheManager stops at the first kind of leftover it finds and uses LiveObjectReport
// for the GL objects; an empty string means success in both.
const char kReliabilityVertex[] = "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n";
const char kReliabilityFragment[] = "uniform vec4 color;\nvoid main() { gl_FragColor = color; }\n";

std::string LiveObjectReport(const SimGLControl& sim)
{
    static const struct
    {
        SimGLObject kind;
        const char* pszName;
    } KINDS[] = {{SimGLObject::Textures, "textures"},     {SimGLObject::Buffers, "buffers"},
                 {SimGLObject::Framebuffers, "framebuffers"}, {SimGLObject::Renderbuffers, "renderbuffers"},
                 {SimGLObject::Shaders, "shaders"},       {SimGLObject::Programs, "programs"},
                 {SimGLObject::Queries, "queries"}};
    std::string report;
    for (const auto& kind : KINDS)
    {
        const int nLive = sim.LiveObjects(kind.kind);
        if (nLive != 0)
        {
            char szPart[64];
            // The separator depends on what is already in the report: 2 textures and 1 buffer give
            // "2 textures, 1 buffers".
            std::snprintf(szPart, sizeof szPart, "%s%d %s", report.empty() ? "" : ", ", nLive, kind.pszName);
            report += szPart;
        }
    }
    return report;
}

std::string WhatOutlivedTheManager(ULONG nLeft, const SimGLControl& sim, int nContexts)
{
    // Comes first because a manager that is still referenced may rightly hold objects, contexts
    // and windows, which would hide the real cause.
    if (nLeft != 0)
        return std::to_string(nLeft) + " references left";
    const std::string live = LiveObjectReport(sim);
    if (!live.empty())
        return "alive after the last release: " + live;
    // Compared for equality, so a missing context of the caller's fails just like a surplus one.
    if (sim.LiveContexts() != nContexts)
        return std::to_string(sim.LiveContexts()) + " contexts alive, expected " + std::to_string(nContexts);
    if (!FindInvisibleWindows().empty())
        return std::to_string(FindInvisibleWindows().size()) + " invisible windows left";
    return "";
}
