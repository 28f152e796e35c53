// A walk through the cache's operations, one step at a time, with its choices from a ChoiceSource:
// requests of every kind with arguments drawn from valid and invalid values, give-backs, evictions,
// render targets and read-backs into guarded buffers, over the contexts it is given. It needs no test
// framework, so that a fuzz target runs it as well as the random test: the first broken expectation
// is kept as text for the caller, which checks the cache's invariants between steps itself.
#pragma once

#include "ChoiceSource.h"
#include "Common/OpenGLHelpers/manager/ResourceWarden.h"

#include <string>
#include <vector>

class CacheWalk
{
public:
    CacheWalk(ResourceWarden& warden, ChoiceSource& choices) : m_warden(warden), m_choices(choices) {}

    CacheWalk(const CacheWalk&) = delete;
    CacheWalk& operator=(const CacheWalk&) = delete;

    // A context of the manager's for the steps; the walk gives it back in ReleaseContexts.
    void AddContext(IGLContext* pContext);
    IGLContext* Context(size_t i) const { return m_held[i].pContext; }

    // One step on a context chosen by the source, made current first; returns what it did, for a
    // failure message. bDriverMayFail: the driver refuses some calls during this step, so a return of
    // the render target to the window may fail too.
    std::string Step(bool bDriverMayFail = false);

    // Every context back to the window and everything held given back, on a healthy driver.
    void GiveBackAll();
    // Each context given back while current.
    void ReleaseContexts();

    // The first expectation broken so far; empty while none is.
    const std::string& Failure() const { return m_failure; }

private:
    // What one context holds: its objects stay on it until given back.
    struct Held
    {
        IGLContext* pContext = nullptr;
        std::vector<TextureHandle> textures;
        std::vector<IGLBuffer2*> buffers;
        std::vector<IGLQueryObject*> queries;
        std::vector<IGLShader*> shaders;
    };

    std::string CreateTexture(Held& held);
    std::string CreateBuffer(Held& held);
    std::string CreateQuery(Held& held);
    std::string CreateShader(Held& held);
    std::string GiveBackOne(Held& held);
    std::string GiveBackNothing();
    std::string Evict(Held& held);
    std::string RenderTarget(Held& held);
    std::string DumpTexture(Held& held);
    std::string DumpMultisampled(Held& held);
    void GiveBackAll(Held& held);
    // Gives back one of the objects, chosen by the source, or all of them; a held object's give-back
    // must succeed.
    template <typename Object, typename Release>
    void GiveBackOneOf(std::vector<Object*>& objects, Release release, const char* pszFailure);
    template <typename Object, typename Release>
    void GiveBackEvery(std::vector<Object*>& objects, Release release, const char* pszFailure);

    // An index below n, for a pick among what is held.
    size_t Index(size_t n) { return static_cast<size_t>(m_choices.Below(static_cast<int>(n))); }
    void Expect(bool bHolds, const char* pszFailure);
    void Fail(const std::string& failure);

    ResourceWarden& m_warden;
    ChoiceSource& m_choices;
    std::vector<Held> m_held;
    bool m_bDriverMayFail = false;
    std::string m_failure;
};
