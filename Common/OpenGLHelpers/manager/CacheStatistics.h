// CacheStatistics: the resource manager's own account of what its cache made, served again and
// evicted, answered through IResourceWardenStatistics. The manager counts what it made and evicted
// under its m_lock, and each context's part of the cache its reuses under that part's lock; the answer
// is read under all of them, so the figures of one answer belong to one moment.
#pragma once

#include "Common/OpenGLHelpers/cache/ResourceCache.h"
#include "IResourceWardenStatistics.h"
#include "log/TraceRecorder.h"
#include "platform/CriticalSection.h"

class CacheStatistics final : public IResourceWardenStatistics
{
public:
    // References and other interfaces are the owner's; the lock and the cache are the owner's too.
    CacheStatistics(IUnknown& owner, const CriticalSection& lock, ResourceCache& cache);
    CacheStatistics(const CacheStatistics&) = delete;
    CacheStatistics& operator=(const CacheStatistics&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;
    bool STDMETHODCALLTYPE GetStatistics(ResourceWardenStatistics* pStatistics) noexcept override;

    // Called with the owner's lock held.
    template <typename Record>
    void CountMade(const Record& record)
    {
        ++m_anMade[KindOf(record)];
        TraceCacheCount(TraceRecorder::CACHE_MISSES);
    }
    void CountEviction(WardenEvictionReason reason)
    {
        ++m_anEvicted[reason];
        TraceCacheCount(TraceRecorder::CACHE_EVICTIONS);
    }

    static WardenObjectKind KindOf(const ResourceCache::TextureData&) { return WARDEN_KIND_TEXTURES; }
    static WardenObjectKind KindOf(const ResourceCache::BufferData&) { return WARDEN_KIND_BUFFERS; }
    static WardenObjectKind KindOf(const ResourceCache::ShaderData&) { return WARDEN_KIND_PROGRAMS; }
    static WardenObjectKind KindOf(const ResourceCache::FBOData&) { return WARDEN_KIND_FRAMEBUFFERS; }
    static WardenObjectKind KindOf(const ResourceCache::RenderBufferData&) { return WARDEN_KIND_RENDERBUFFERS; }
    static WardenObjectKind KindOf(const ResourceCache::QueryObjectData&) { return WARDEN_KIND_QUERIES; }

private:
    void CountContexts(ResourceWardenStatistics& statistics);

    IUnknown& m_owner;
    const CriticalSection& m_lock;
    ResourceCache& m_cache;
    LONG m_anMade[WARDEN_KIND_COUNT] = {};
    LONG m_anEvicted[WARDEN_EVICTION_COUNT] = {};
};
