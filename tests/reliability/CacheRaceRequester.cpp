// The requests of one thread of a CacheRace.
#include "CacheRaceRequester.h"

#include "PixelFormatCode.h"
#include "ReliabilityShared.h"

#include <GL/glext.h>

#include <algorithm>

namespace
{
// Makes one thread's requests for textures, buffers, programs and queries, checks what comes back
// and gives it back. A round gathers what it was served in a list through Request, which picks the
// method for the kind, and ends in GiveBack. Each of those methods reports a served object to
// Served, which enters it in the race's shared registry and counts, before looking at its
// contents. Failures go to the race's Expect and do not stop the round.
constexpr int kNames = 3;
const int kTextureSides[] = {8, 16};
const int kBufferBytes[] = {64, 256};
// RequestProgram sets the uniform color on either fragment, so both sources must keep a uniform of
// that name.
const char kSecondFragment[] = "uniform vec4 color;\nvoid main() { gl_FragColor = color.bgra; }\n";
const char* const kFragments[] = {kReliabilityFragment, kSecondFragment};
} // namespace

// Request and GiveBack treat a kind they do not list as a program, so a kind added here needs a
// branch in both, and one in Held::Object.
const WardenObjectKind CacheRace::Requester::kKinds[kKindCount] = {WARDEN_KIND_TEXTURES, WARDEN_KIND_BUFFERS,
                                                                   WARDEN_KIND_PROGRAMS, WARDEN_KIND_QUERIES};

// The objects are held together until the end, so two requests for the same name and size in one
// round must yield two different objects. CheckStatistics bounds what is handed out by kMostHeld,
// which nObjects must therefore not exceed.
void CacheRace::Requester::Round(IGLContext* pContext, int nObjects)
{
    std::vector<Held> held;
    for (int i = 0; i < nObjects; ++i)
        Request(pContext, kKinds[Below(kKindCount)], held);
    GiveBack(held);
}

void CacheRace::Requester::RoundOfEveryKind(IGLContext* pContext)
{
    std::vector<Held> held;
    for (WardenObjectKind kind : kKinds)
        Request(pContext, kind, held);
    GiveBack(held);
}

// Call this once for each object served, since the final check compares these counts with the
// manager's. Three buffers served with the flags true, false and false count as 3 requests and 2
// reused. A null pbNeedsData means the request reports no reuse.
void CacheRace::Requester::Served(WardenObjectKind kind, const void* pObject, const bool* pbNeedsData)
{
    m_race.Hold(pObject, Describe("an object").c_str());
    ++m_race.m_anRequests[kind];
    if (pbNeedsData && !*pbNeedsData)
        ++m_race.m_anSeenReused[kind];
}

// Relies on a single pointer being set, and must return the same one that Served registered, or
// Drop would leave the entry behind.
const void* CacheRace::Requester::Held::Object() const
{
    return texture.pTexture ? static_cast<const void*>(texture.pTexture)
           : pBuffer        ? static_cast<const void*>(pBuffer)
           : pQuery         ? static_cast<const void*>(pQuery)
                            : static_cast<const void*>(pShader);
}

void CacheRace::Requester::Request(IGLContext* pContext, WardenObjectKind kind, std::vector<Held>& held)
{
    Held object = {kind, TextureHandle(), nullptr, nullptr, nullptr};
    const bool bServed = kind == WARDEN_KIND_TEXTURES  ? RequestTexture(pContext, object)
                         : kind == WARDEN_KIND_BUFFERS ? RequestBuffer(pContext, object)
                         : kind == WARDEN_KIND_QUERIES ? RequestQuery(pContext, object)
                                                       : RequestProgram(pContext, object);
    if (bServed)
        held.push_back(object);
}

bool CacheRace::Requester::RequestTexture(IGLContext* pContext, Held& held)
{
    const int nName = Below(kNames), nSize = Below(2), nSide = kTextureSides[nSize];
    const std::string name = "texture " + std::to_string(nName);
    const std::string what = Describe(name + " " + std::to_string(nSide) + "x" + std::to_string(nSide));
    const std::vector<unsigned char> pixels(static_cast<size_t>(nSide) * nSide * 4, FillOf(nName, nSize));
    // Starts as true, so that a flag left unwritten is not counted as a reuse.
    bool bNeedsData = true;
    held.texture = m_race.m_warden.CreateTexture(pContext, name.c_str(), nSide, nSide, PF_BGRA8, pixels.data(), 0,
                                                 0, &bNeedsData);
    m_race.Expect(held.texture.pTexture != nullptr, what + " was refused");
    if (!held.texture.pTexture)
        return false;
    Served(WARDEN_KIND_TEXTURES, held.texture.pTexture, &bNeedsData);
    // Starts as the complement of the expected fill, so a read-back that writes nothing cannot
    // pass: a fill of 0x35 would start as 0xCA.
    std::vector<unsigned char> readBack(pixels.size(), static_cast<unsigned char>(~pixels[0]));
    m_race.Expect(m_race.m_warden.DumpTexture(pContext, &held.texture, nSide, nSide, nSide * 4, readBack.data()) &&
                      readBack == pixels,
                  what + " does not hold its thread's pixels");
    return true;
}

bool CacheRace::Requester::RequestBuffer(IGLContext* pContext, Held& held)
{
    const int nName = Below(kNames), nSize = Below(2), nBytes = kBufferBytes[nSize];
    const std::string name = "buffer " + std::to_string(nName);
    const std::string what = Describe(name + " of " + std::to_string(nBytes) + " bytes");
    const std::vector<unsigned char> bytes(nBytes, FillOf(nName, nSize));
    bool bNeedsData = true;
    held.pBuffer = m_race.m_warden.CreateBuffer(pContext, name.c_str(), nBytes, GL_STATIC_DRAW_ARB, 0, &bNeedsData);
    m_race.Expect(held.pBuffer != nullptr, what + " was refused");
    if (!held.pBuffer)
        return false;
    Served(WARDEN_KIND_BUFFERS, held.pBuffer, &bNeedsData);
    m_race.Expect(held.pBuffer->Bind(GL_ARRAY_BUFFER_ARB), what + " cannot be bound");
    // A reused buffer is not written again, so the comparison below shows whether it kept its
    // earlier bytes.
    if (bNeedsData)
        m_race.Expect(held.pBuffer->SetSubData(0, nBytes, bytes.data()), what + " took no data");
    std::vector<unsigned char> readBack(bytes.size(), static_cast<unsigned char>(~bytes[0]));
    m_race.Expect(held.pBuffer->GetSubData(0, nBytes, readBack.data()) && readBack == bytes,
                  what + " does not hold its thread's bytes");
    return true;
}

bool CacheRace::Requester::RequestQuery(IGLContext* pContext, Held& held)
{
    const std::string name = "query " + std::to_string(Below(kNames));
    bool bNeedsData = true;
    held.pQuery = m_race.m_warden.CreateQueryObject(pContext, name.c_str(), &bNeedsData);
    // Here a refusal is the expected result, and returning false keeps the query out of the counts
    // and the held list.
    if (!m_race.m_bQueries)
    {
        m_race.Expect(!held.pQuery, Describe(name) + " was served by a driver without occlusion queries");
        return false;
    }
    // A query that is not null but invalid is a failure, yet it still counts as served and is
    // given back.
    m_race.Expect(held.pQuery && held.pQuery->IsValid(), Describe(name) + " was refused or is not valid");
    if (!held.pQuery)
        return false;
    Served(WARDEN_KIND_QUERIES, held.pQuery, &bNeedsData);
    return true;
}

bool CacheRace::Requester::RequestProgram(IGLContext* pContext, Held& held)
{
    const int nFragment = Below(2);
    held.pShader = m_race.m_warden.CreateShader(pContext, kReliabilityVertex, kFragments[nFragment], nullptr, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0);
    const std::string what = Describe("program " + std::to_string(nFragment));
    m_race.Expect(held.pShader != nullptr, what + " was refused");
    if (!held.pShader)
        return false;
    Served(WARDEN_KIND_PROGRAMS, held.pShader, nullptr);
    m_race.Expect(held.pShader->Use() && held.pShader->SetUniform4f("color", 0.25f, 0.5f, 0.75f, 1.0f),
                  what + " cannot be used");
    return true;
}

void CacheRace::Requester::GiveBack(std::vector<Held>& held)
{
    // Makes the order of release independent of the order of request.
    std::shuffle(held.begin(), held.end(), m_random);
    for (Held& object : held)
    {
        // Must come before the release: once released, the object may be handed to another thread,
        // whose Hold would then find it still registered, or whose entry a late Drop would erase.
        m_race.Drop(object.Object());
        const std::string what = Describe("the give-back of a held object");
        switch (object.kind)
        {
        case WARDEN_KIND_TEXTURES:
            m_race.m_warden.ReleaseTexture(&object.texture);
            break;
        case WARDEN_KIND_BUFFERS:
            m_race.Expect(m_race.m_warden.ReleaseBuffer(object.pBuffer), what + " (a buffer) failed");
            break;
        case WARDEN_KIND_QUERIES:
            m_race.Expect(m_race.m_warden.ReleaseQueryObject(object.pQuery), what + " (a query) failed");
            break;
        default:
            m_race.Expect(m_race.m_warden.ReleaseShader(object.pShader), what + " (a program) failed");
            break;
        }
    }
}
