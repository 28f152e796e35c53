// The eviction strategies: which cached records a pass over one list deletes, in which order, and
// when it stops. ResourceWarden::ClearResourceByStrategy runs the passes and does the deleting.
#pragma once

#include "Common/OpenGLHelpers/cache/ResourceCache.h"
#include "IResourceWardenStatistics.h"
#include "log/DynamicLog.h"

// A strategy names the walk that brings its candidates in its order, so that a pass visits only the
// records it may delete: every record, the idle ones newest-made first, or the aged idle ones.
class BaseClearResourceStrategy
{
public:
    // WALK_AGED_IDLE_BY_CREATION takes the idle records from the one handed out longest ago on while
    // NeedClearResource holds for them, and deletes them oldest-made first; WALK_IDLE_NEWEST_MADE goes
    // on while CanContinue holds.
    using Walk = ResourceWalk;

    virtual Walk GetWalk() const { return WALK_ALL_BY_CREATION; }
    virtual void Prepare() {}
    // Asked before each candidate.
    virtual bool CanContinue() { return true; }
    virtual const char* GetName() = 0;
    virtual WardenEvictionReason EvictionReason() const = 0;
    virtual bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) = 0;

protected:
    BaseClearResourceStrategy() = default;
    ~BaseClearResourceStrategy() = default;
};

// The budget: the most recently made idle objects go first, until the cache is below half its budget.
class ClearUnusedResourceMRUStrategy final : public BaseClearResourceStrategy
{
public:
    explicit ClearUnusedResourceMRUStrategy(const ResourceCache& cache) : m_cache(cache) {}

    Walk GetWalk() const override { return WALK_IDLE_NEWEST_MADE; }
    bool CanContinue() override { return !m_cache.IsBelowHalf(); }
    WardenEvictionReason EvictionReason() const override { return WARDEN_EVICTED_BY_BUDGET; }
    const char* GetName() override { return "Clear resources MRU class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) override { return pRecord->nRef == 0; }

private:
    const ResourceCache& m_cache;
};

// Age: idle objects not handed out for more than a minute. The tick difference is unsigned, so it
// stays right when the counter wraps. Records come oldest use first, so the walk ends at the first
// young one.
class ClearResourceByTimeStrategy final : public BaseClearResourceStrategy
{
public:
    static constexpr DWORD kMaxIdleMilliseconds = 60000;

    explicit ClearResourceByTimeStrategy(const ResourceCache& cache) : m_cache(cache), m_dwNow(0) {}

    Walk GetWalk() const override { return WALK_AGED_IDLE_BY_CREATION; }
    void Prepare() override { m_dwNow = m_cache.Now(); }
    WardenEvictionReason EvictionReason() const override { return WARDEN_EVICTED_BY_AGE; }
    const char* GetName() override { return "Clear resources by time class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) override
    {
        return pRecord->nRef == 0 && m_dwNow - pRecord->nLastUseTime > kMaxIdleMilliseconds;
    }

private:
    const ResourceCache& m_cache;
    DWORD m_dwNow;
};

// The library going away: every object, handed out or not, since nobody can use it afterwards.
class ClearEverythingForUnloadStrategy final : public BaseClearResourceStrategy
{
public:
    WardenEvictionReason EvictionReason() const override { return WARDEN_EVICTED_ALL; }
    const char* GetName() override { return "Unload clear resources class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo*) override { return true; }
};

// A context going away: every idle object made on it. Handed-out records are visited only to be
// reported, which only the log shows, so without it the walk takes the idle ones alone.
class ClearResourceByContextStrategy final : public BaseClearResourceStrategy
{
public:
    explicit ClearResourceByContextStrategy(GLContextHolder* pHolder) : m_pHolder(pHolder) {}

    Walk GetWalk() const override { return g_bDynamicLog ? WALK_ALL_BY_CREATION : WALK_IDLE_BY_CREATION; }
    WardenEvictionReason EvictionReason() const override { return WARDEN_EVICTED_BY_CONTEXT; }
    const char* GetName() override { return "Clear resources by context class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) override;

private:
    GLContextHolder* m_pHolder;
};

// Teardown and the explicit clear: every idle object; handed-out ones are reported (while logging,
// as above) and kept.
class FinalClearAllResourceStrategy final : public BaseClearResourceStrategy
{
public:
    Walk GetWalk() const override { return g_bDynamicLog ? WALK_ALL_BY_CREATION : WALK_IDLE_BY_CREATION; }
    WardenEvictionReason EvictionReason() const override { return WARDEN_EVICTED_ALL; }
    const char* GetName() override { return "Final clear resources class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) override;
};
