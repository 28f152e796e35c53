// ContextCache: the part of the resource cache that belongs to one rendering context: the lists of the
// objects made on it, the lock that guards their idle state, how often its idle objects were served
// again, and the ids of the shader sources its programs were asked with. A part outlives its context:
// once the context is gone it is kept empty for the next context, since a thread that found it without
// a lock may still take its lock, and must then see under the lock that it belongs to no one. A request
// or a release on one context takes only this lock, so contexts of different threads never wait on each
// other; work that spans contexts takes the manager's lock and then every part lock
// (ResourceCache::AllContexts).
#pragma once

#include "Common/OpenGLHelpers/cache/CacheRecords.h"
#include "Common/OpenGLHelpers/cache/HashRecipe.h"
#include "Common/OpenGLHelpers/cache/ResourceCacheList.h"
#include "IResourceWardenStatistics.h"
#include "platform/CriticalSection.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

class GLTexture;

// Cache-line aligned, as its own threads write its lists while others write their contexts' parts.
class alignas(64) ContextCache
{
public:
    explicit ContextCache(HGLRC hRC);
    ContextCache(const ContextCache&) = delete;
    ContextCache& operator=(const ContextCache&) = delete;

    // The context the part belongs to; null for a part kept for reuse. Changes under the lock only.
    HGLRC GetRC() const { return m_hRC; }
    // With the lock held: the part belongs to hRC, now that a thread that found it without a lock
    // holds the lock.
    bool BelongsTo(HGLRC hRC) const { return hRC && m_hRC == hRC; }
    // With the lock held and no record left: the part belongs to no one until Reassign, and forgets
    // what its context was served.
    void Retire();
    void Reassign(HGLRC hRC) { m_hRC = hRC; }
    const CriticalSection& Lock() const { return m_lock; }

    template <typename Record>
    ResourceCacheList<Record>& List()
    {
        return std::get<ResourceCacheList<Record>>(m_lists);
    }

    // Calls visit(list) for each list selected by the mask, in the order of the kinds.
    template <typename Visit>
    void ForEachList(BYTE mask, Visit visit)
    {
        CacheRecords::ForEachKind(mask, [&](auto* pKind) { visit(List<std::remove_pointer_t<decltype(pKind)>>()); });
    }
    bool HasRecords();

    // With the lock held.
    void CountReused(WardenObjectKind kind) { ++m_anReused[kind]; }
    LONG Reused(WardenObjectKind kind) const { return m_anReused[kind]; }

    // Textures given back where this context could not be made current while a framebuffer bound on
    // it still had them attached: handed out until their detach has run on this context. Changed under
    // the manager's lock and this lock, read under either; a record's removal takes its texture off.
    const std::vector<GLTexture*>& DeferredDetaches() const { return m_deferredDetaches; }
    bool HasDeferredDetach() const { return !m_deferredDetaches.empty(); }
    // Throws std::bad_alloc with nothing changed.
    void DeferDetach(GLTexture* pTexture) { m_deferredDetaches.push_back(pTexture); }
    void EndDeferredDetach(const GLTexture* pTexture)
    {
        m_deferredDetaches.erase(std::remove(m_deferredDetaches.begin(), m_deferredDetaches.end(), pTexture),
                                 m_deferredDetaches.end());
    }

    // The id of a request's source, at pSource and with the length argument nLength (0:
    // zero-terminated), that a program of this context was asked with before, found by the hash and
    // the nBytes bytes there; 0 for one not seen here. The place is remembered for
    // FindSourceIdByPlace. Under the part lock.
    int FindSourceIdByHash(const void* pSource, int nLength, size_t nHash, size_t nBytes);
    // Throws std::bad_alloc with nothing changed. The bytes are the cache's own process-wide copy,
    // which never changes or goes.
    void RememberSource(size_t nHash, const std::string& bytes, int nId);
    // A request's source from the place and with the length argument that the same source was last
    // found from here: its id when the bytes there are still that source's, checked against them
    // alone, without measuring or hashing them; 0 otherwise. Under the part lock.
    int FindSourceIdByPlace(const void* pSource, int nLength) const;

private:
    struct KnownSource
    {
        const std::string* pBytes;
        int nId;
    };
    const KnownSource* FindSource(size_t nHash, const char* pBytes, size_t nBytes) const;

    HGLRC m_hRC;
    // A contended caller spins rather than sleeping in the kernel: a pass over every context or a
    // statistics answer holds it for a short while only.
    static constexpr DWORD kLockSpinCount = 4000;
    CriticalSection m_lock;
    // Beside the lock, whose line every request and give-back reads anyway.
    std::vector<GLTexture*> m_deferredDetaches;
    std::tuple<ResourceCacheList<CacheRecords::RenderBufferData>, ResourceCacheList<CacheRecords::BufferData>,
               ResourceCacheList<CacheRecords::TextureData>, ResourceCacheList<CacheRecords::FBOData>,
               ResourceCacheList<CacheRecords::ShaderData>, ResourceCacheList<CacheRecords::QueryObjectData>>
        m_lists;
    LONG m_anReused[WARDEN_KIND_COUNT] = {};
    std::unordered_multimap<size_t, KnownSource> m_sources;
    // Where the sources were last asked from: a plug-in asks for its programs from the same places
    // frame after frame.
    struct SourcePlace
    {
        const void* pSource = nullptr;
        int nLength = 0;
        const KnownSource* pKnown = nullptr;
    };
    static constexpr size_t kSourcePlaces = 16;
    SourcePlace m_aSourcePlaces[kSourcePlaces];
    static size_t SlotOfPlace(const void* pSource) { return HashRecipe::SlotOf(HashRecipe::OfPointer(pSource), kSourcePlaces - 1); }
};
