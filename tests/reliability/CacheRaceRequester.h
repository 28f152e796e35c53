// The requests of one thread of a CacheRace: what it asks for is drawn from a generator seeded with its
// identity, and what it puts in a texture or buffer is a byte of its identity and the object's
// description, so that an object served to another thread, under another description or with its
// content lost reads back wrong. Every object it is handed joins the race's held objects until its
// give-back, which must succeed.
#pragma once

#include "CacheRace.h"

#include <random>
#include <string>
#include <vector>

class CacheRace::Requester
{
public:
    // The kinds a thread asks for, and the most objects it holds at once.
    static constexpr int kKindCount = 4;
    static const WardenObjectKind kKinds[kKindCount];
    static constexpr int kMostHeld = 4;

    Requester(CacheRace& race, int nIdentity) : m_race(race), m_nIdentity(nIdentity), m_random(nIdentity + 1) {}

    // A value in [0, n).
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // nObjects requests of kinds drawn at random, all held at once, then given back in a random order.
    void Round(IGLContext* pContext, int nObjects);
    void RoundOfEveryKind(IGLContext* pContext);

    // A request served: the object joins the held ones, and a named request's report of whether it
    // was served from the cache is counted.
    void Served(WardenObjectKind kind, const void* pObject, const bool* pbNeedsData);

private:
    struct Held
    {
        WardenObjectKind kind;
        TextureHandle texture;
        IGLBuffer2* pBuffer;
        IGLQueryObject* pQuery;
        IGLShader* pShader;

        const void* Object() const;
    };

    void Request(IGLContext* pContext, WardenObjectKind kind, std::vector<Held>& held);
    bool RequestTexture(IGLContext* pContext, Held& held);
    bool RequestBuffer(IGLContext* pContext, Held& held);
    bool RequestQuery(IGLContext* pContext, Held& held);
    bool RequestProgram(IGLContext* pContext, Held& held);
    // Each object leaves the held ones before its give-back, after which another caller may be handed it.
    void GiveBack(std::vector<Held>& held);

    // One byte per identity, name and size, as long as identities stay below 31.
    unsigned char FillOf(int nName, int nSize) const
    {
        return static_cast<unsigned char>(1 + m_nIdentity * 8 + nName * 2 + nSize);
    }
    std::string Describe(const std::string& what) const
    {
        return "thread " + std::to_string(m_nIdentity) + ": " + what;
    }

    CacheRace& m_race;
    int m_nIdentity;
    std::mt19937 m_random;
};
