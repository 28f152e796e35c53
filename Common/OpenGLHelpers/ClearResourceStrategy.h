// The eviction strategies: which cached records a pass over one list deletes, in which order, and
// when it stops. ResourceWarden::ClearResourceByStrategy runs the passes and does the deleting.
#pragma once

#include "Common/OpenGLHelpers/ResourceCache.h"

// Indices are signed, so that a backward pass ends below 0; forward passes compare them unsigned.
class BaseClearResourceStrategy
{
public:
    virtual void Prepare() = 0;
    virtual int GetStartIndex(int nCount) = 0;
    virtual bool CanContinue(int nIndex, int nCount) = 0;
    virtual int GetNextIndex(int nIndex) = 0;
    virtual int GetIndexAfterErase(int nIndex) = 0;
    virtual const char* GetName() = 0;
    virtual bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) = 0;

protected:
    BaseClearResourceStrategy() = default;
    ~BaseClearResourceStrategy() = default;
};

// Oldest first, every record of the list.
class ForwardClearResourceStrategy : public BaseClearResourceStrategy
{
public:
    void Prepare() override {}
    int GetStartIndex(int) override { return 0; }
    bool CanContinue(int nIndex, int nCount) override
    {
        return static_cast<unsigned>(nIndex) < static_cast<unsigned>(nCount);
    }
    int GetNextIndex(int nIndex) override { return nIndex + 1; }
    int GetIndexAfterErase(int nIndex) override { return nIndex - 1; }

protected:
    ForwardClearResourceStrategy() = default;
    ~ForwardClearResourceStrategy() = default;
};

// The budget: the most recently made idle objects go first, until the cache is below half its budget.
class ClearUnusedResourceMRUStrategy final : public BaseClearResourceStrategy
{
public:
    explicit ClearUnusedResourceMRUStrategy(const ResourceCache& cache) : m_cache(cache) {}

    void Prepare() override {}
    int GetStartIndex(int nCount) override { return nCount - 1; }
    bool CanContinue(int nIndex, int) override { return nIndex >= 0 && !m_cache.IsBelowHalf(); }
    int GetNextIndex(int nIndex) override { return nIndex - 1; }
    int GetIndexAfterErase(int nIndex) override { return nIndex; }
    const char* GetName() override { return "Clear resources MRU class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) override { return pRecord->nRef == 0; }

private:
    const ResourceCache& m_cache;
};

// Age: idle objects not handed out for more than a minute. The tick difference is unsigned, so it
// stays right when the counter wraps.
class ClearResourceByTimeStrategy final : public ForwardClearResourceStrategy
{
public:
    static constexpr DWORD kMaxIdleMilliseconds = 60000;

    explicit ClearResourceByTimeStrategy(const ResourceCache& cache) : m_cache(cache), m_dwNow(0) {}

    void Prepare() override { m_dwNow = m_cache.Now(); }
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
class ClearEverythingForUnloadStrategy final : public ForwardClearResourceStrategy
{
public:
    const char* GetName() override { return "Unload clear resources class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo*) override { return true; }
};

// A context going away: every idle object made on it.
class ClearResourceByContextStrategy final : public ForwardClearResourceStrategy
{
public:
    explicit ClearResourceByContextStrategy(GLContextHolder* pHolder) : m_pHolder(pHolder) {}

    const char* GetName() override { return "Clear resources by context class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) override;

private:
    GLContextHolder* m_pHolder;
};

// Teardown and the explicit clear: every idle object; handed-out ones are reported and kept.
class FinalClearAllResourceStrategy final : public ForwardClearResourceStrategy
{
public:
    const char* GetName() override { return "Final clear resources class"; }
    bool NeedClearResource(const ResourceCache::GLResourceBasicInfo* pRecord) override;
};
