// The resource cache's benchmark, through Warden.dll loaded as a plug-in loads it: the time of a hit
// (a request that hands out the object given back before, and its give-back) while the cache holds 10
// to 10,000 other idle objects, of the give-back alone, of a buffer hit among many textures, of the
// raw GL creation a hit saves, of the floor program (what a hit must do, no cache) beside them, of a
// program's hit beside a texture's, and of hits on 1 to 8 threads at once, each on its own context,
// on the manager and on the floor program.
// Every figure is the best of five rounds. Run on real GL: scripts/bench.
#include "CacheThreadRace.h"
#include "CacheWorkload.h"
#include "FloorProgram.h"
#include "Stopwatch.h"
#include "support/GLEntryPoints.h"
#include "support/WardenLibrary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int kRounds = 5;
constexpr double kRoundSeconds = 0.1;
constexpr int kMaxOperations = 1 << 22;
constexpr int kFillerSizes = 4;
const int kFillerCounts[kFillerSizes] = {10, 100, 1000, 10000};
const char* const kFillerLabels[kFillerSizes] = {"10", "100", "1,000", "10,000"};
constexpr int kFewest = 0;
constexpr int kMost = kFillerSizes - 1;
constexpr int kThreadRuns = 4;
const int kThreadCounts[kThreadRuns] = {1, 2, 4, 8};
constexpr int kPaths = 2;
const CacheThreadRace::Path kPathOrder[kPaths] = {CacheThreadRace::MANAGER, CacheThreadRace::FLOOR};
constexpr double kThreadRoundSeconds = 0.5;
// The slowest 1 MB buffer hit measured while every hit took the manager-wide lock, in microseconds: a
// hit path that scales must not make it slower.
constexpr double kBufferHitBefore = 0.38;

constexpr int kObjects = CacheWorkload::MEASURED_OBJECTS;
const CacheWorkload::Object (&kMeasured)[kObjects] = CacheWorkload::s_aMeasured;
constexpr int kSmall = CacheWorkload::SMALL_TEXTURE;
constexpr int kLarge = CacheWorkload::LARGE_TEXTURE;
constexpr int kBuffer = CacheWorkload::MEGABYTE_BUFFER;

// An effect's program as a plug-in asks for it, in plain text: a full-screen pass and a 9-tap blur
// (about 800 bytes of sources, which a hit identifies by their bytes).
const char kVertexSource[] = "#version 120\n"
                             "varying vec2 vTexCoord;\n"
                             "void main()\n"
                             "{\n"
                             "    vTexCoord = gl_MultiTexCoord0.xy;\n"
                             "    gl_Position = ftransform();\n"
                             "}\n";
const char kFragmentSource[] = "#version 120\n"
                               "uniform sampler2D uSource;\n"
                               "uniform vec2 uTexel;\n"
                               "uniform float uSigma;\n"
                               "varying vec2 vTexCoord;\n"
                               "float Weight(float fOffset)\n"
                               "{\n"
                               "    return exp(-0.5 * fOffset * fOffset / max(uSigma * uSigma, 1e-4));\n"
                               "}\n"
                               "void main()\n"
                               "{\n"
                               "    vec4 colour = vec4(0.0);\n"
                               "    float fTotal = 0.0;\n"
                               "    for (int i = -4; i <= 4; ++i)\n"
                               "    {\n"
                               "        float fWeight = Weight(float(i));\n"
                               "        colour += fWeight * texture2D(uSource, vTexCoord + float(i) * uTexel);\n"
                               "        fTotal += fWeight;\n"
                               "    }\n"
                               "    // The weights of the taps are normalised, so that a wide sigma keeps the\n"
                               "    // picture's brightness; the alpha channel is blurred like the colour.\n"
                               "    gl_FragColor = colour / fTotal;\n"
                               "}\n";

// Requests timed as hits that made a new object instead; a figure with misses is not a hit's.
long long g_nMisses = 0;

// Runs nOperations operations and returns the seconds they took.
using Round = std::function<double(int nOperations)>;

// Seconds per operation of each round, the best of kRounds rounds. Rounds double in length until one
// lasts kRoundSeconds, which also warms caches and the heap up, and the timed rounds are as long as
// that one. The rounds of the figures take turns, so that a spell in which the machine runs slower
// does not fall on every round of one figure.
std::vector<double> BestSeconds(const std::vector<Round>& rounds)
{
    std::vector<int> anOperations;
    for (const Round& round : rounds)
    {
        int nOperations = 1;
        while (round(nOperations) < kRoundSeconds && nOperations < kMaxOperations)
            nOperations *= 2;
        anOperations.push_back(nOperations);
    }
    std::vector<double> adBest(rounds.size(), std::numeric_limits<double>::max());
    for (int nRound = 0; nRound < kRounds; ++nRound)
        for (size_t i = 0; i < rounds.size(); ++i)
            adBest[i] = std::min(adBest[i], rounds[i](anOperations[i]) / anOperations[i]);
    return adBest;
}

// A round of calls of operation, ended with glFinish, so that work the driver deferred is counted.
template <typename Operation>
Round LoopRound(Operation operation)
{
    return [operation](int nOperations) {
        const Stopwatch watch;
        for (int i = 0; i < nOperations; ++i)
            operation();
        glFinish();
        return watch.Seconds();
    };
}

Round HitRound(CacheWorkload& workload, const CacheWorkload::Object& object)
{
    workload.Hit(object); // makes the object the first time
    return LoopRound([&workload, &object] {
        if (!workload.Hit(object))
            ++g_nMisses;
    });
}

// What starting and reading a stopwatch costs, taken off each give-back timed alone.
double BracketSeconds()
{
    const Round bracket = [](int nOperations) {
        double dSeconds = 0;
        for (int i = 0; i < nOperations; ++i)
            dSeconds += Stopwatch().Seconds();
        return dSeconds;
    };
    return BestSeconds({bracket})[0];
}

Round GiveBackRound(CacheWorkload& workload, const CacheWorkload::Object& object, double dBracket)
{
    return [&workload, &object, dBracket](int nOperations) {
        double dSeconds = 0;
        for (int i = 0; i < nOperations; ++i)
        {
            CacheWorkload::Lease lease = workload.Take(object);
            if (!lease.bReused)
                ++g_nMisses;
            const Stopwatch watch;
            workload.Give(lease);
            dSeconds += watch.Seconds() - dBracket;
        }
        return dSeconds;
    };
}

Round ProgramRound(IResourceWarden* pWarden, IGLContext* pContext)
{
    return LoopRound([pWarden, pContext] {
        IGLShader* pShader = pWarden->CreateShader(pContext, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0);
        if (!pShader)
            ++g_nMisses;
        pWarden->ReleaseShader(pShader);
    });
}

Round FloorRound(FloorProgram& floor)
{
    floor.Hit(kMeasured[kSmall]); // makes the entry the first time
    return LoopRound([&floor] {
        if (!floor.Hit(kMeasured[kSmall]))
            ++g_nMisses;
    });
}

Round RawTextureRound(int nWidth, int nHeight)
{
    return LoopRound([nWidth, nHeight] {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nWidth, nHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glDeleteTextures(1, &texture);
    });
}

Round RawBufferRound(const GLEntryPoints& gl, int nBytes)
{
    return LoopRound([&gl, nBytes] {
        GLuint buffer = 0;
        gl.glGenBuffersARB(1, &buffer);
        gl.glBindBufferARB(GL_ARRAY_BUFFER, buffer);
        gl.glBufferDataARB(GL_ARRAY_BUFFER, nBytes, nullptr, GL_STATIC_DRAW);
        gl.glDeleteBuffersARB(1, &buffer);
    });
}

// Everything the run measured, in microseconds per operation unless named otherwise.
struct Figures
{
    double aadHit[kObjects][kFillerSizes] = {};
    double adGiveBack[kFillerSizes] = {};
    double adFloor[kFillerSizes] = {};
    double dBufferAmongTextures = 0;
    // A program's hit and a 64x64 texture's, timed in turns.
    double dProgramHit = 0;
    double dTextureHitBesideProgram = 0;
    double adRaw[kObjects] = {};
    // Indexed by CacheThreadRace::Path.
    double aadOperationsPerSecond[kPaths][kThreadRuns] = {};
};

void WarnOfMisses(const char* pszPhase)
{
    const long long nMisses = g_nMisses;
    g_nMisses = 0;
    if (nMisses)
        std::printf("warning: %lld requests timed as hits made new objects (%s)\n", nMisses, pszPhase);
}

void WarnOfLostFiller(CacheWorkload& workload, const char* pszPhase)
{
    if (!workload.IsFillerKept())
        std::printf("warning: filler objects aged out or were evicted (%s)\n", pszPhase);
}

// Raw creation changes GL's bindings behind the holder of the context; they are put back after it, so
// that the holder's records stay true.
void MeasureRaw(const GLEntryPoints& gl, Figures& figures)
{
    GLint nTexture = 0, nBuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nTexture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &nBuffer);
    std::vector<Round> rounds;
    for (const CacheWorkload::Object& object : kMeasured)
        rounds.push_back(object.nBytes > 0 ? RawBufferRound(gl, object.nBytes)
                                           : RawTextureRound(object.nWidth, object.nHeight));
    const std::vector<double> adSeconds = BestSeconds(rounds);
    for (int nObject = 0; nObject < kObjects; ++nObject)
        figures.adRaw[nObject] = 1e6 * adSeconds[nObject];
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(nTexture));
    gl.glBindBufferARB(GL_ARRAY_BUFFER, static_cast<GLuint>(nBuffer));
}

// One phase per filler size, each on a cache emptied and filled anew, so that no phase outlasts the
// minute after which idle objects age out; the floor program's table holds as many other entries.
void MeasureHits(CacheWorkload& workload, Figures& figures)
{
    const double dBracket = BracketSeconds();
    for (int nSize = 0; nSize < kFillerSizes; ++nSize)
    {
        const std::string phase = std::string("N=") + kFillerLabels[nSize];
        workload.Empty();
        if (!workload.FillMixed(kFillerCounts[nSize]))
            std::printf("warning: the filler could not be made (%s)\n", phase.c_str());
        std::vector<Round> rounds;
        for (const CacheWorkload::Object& object : kMeasured)
            rounds.push_back(HitRound(workload, object));
        rounds.push_back(GiveBackRound(workload, kMeasured[kSmall], dBracket));
        FloorProgram floor(kFillerCounts[nSize]);
        rounds.push_back(FloorRound(floor));
        const std::vector<double> adSeconds = BestSeconds(rounds);
        for (int nObject = 0; nObject < kObjects; ++nObject)
            figures.aadHit[nObject][nSize] = 1e6 * adSeconds[nObject];
        figures.adGiveBack[nSize] = 1e6 * adSeconds[kObjects];
        figures.adFloor[nSize] = 1e6 * adSeconds[kObjects + 1];
        WarnOfMisses(phase.c_str());
        WarnOfLostFiller(workload, phase.c_str());
    }
}

void MeasureBufferAmongTextures(CacheWorkload& workload, Figures& figures)
{
    const char szPhase[] = "10 buffers, 10,000 textures";
    workload.Empty();
    if (!workload.Fill(kFillerCounts[kMost], kFillerCounts[kFewest], 0))
        std::printf("warning: the filler could not be made (%s)\n", szPhase);
    figures.dBufferAmongTextures = 1e6 * BestSeconds({HitRound(workload, kMeasured[kBuffer])})[0];
    WarnOfMisses(szPhase);
    WarnOfLostFiller(workload, szPhase);
}

// The program is built by its first request, outside the timed rounds; its later ones are hits.
void MeasureProgramHit(IResourceWarden* pWarden, IGLContext* pContext, CacheWorkload& workload, Figures& figures)
{
    workload.Empty();
    if (!workload.FillMixed(kFillerCounts[kFewest]))
        std::printf("warning: the filler could not be made (program hit)\n");
    pWarden->ReleaseShader(
        pWarden->CreateShader(pContext, kVertexSource, kFragmentSource, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    const std::vector<double> adSeconds =
        BestSeconds({ProgramRound(pWarden, pContext), HitRound(workload, kMeasured[kSmall])});
    figures.dProgramHit = 1e6 * adSeconds[0];
    figures.dTextureHitBesideProgram = 1e6 * adSeconds[1];
    WarnOfMisses("program hit");
}

double RaceOnce(IResourceWarden* pWarden, int nThreads, CacheThreadRace::Path path)
{
    CacheThreadRace race(pWarden, nThreads, path, kFillerCounts[kFewest]);
    const double dPerSecond = race.Run(kThreadRoundSeconds);
    if (dPerSecond == 0)
        std::printf("warning: a thread of %d got no context\n", nThreads);
    g_nMisses += race.Misses();
    return dPerSecond;
}

// The best of kRounds rounds for each number of threads and path, all taking turns as in BestSeconds.
// The floor program's threads hold as many other entries each as the manager holds idle objects.
void MeasureThreads(IResourceWarden* pWarden, CacheWorkload& workload, Figures& figures)
{
    workload.Empty();
    workload.FillMixed(kFillerCounts[kFewest]);
    for (int nRound = 0; nRound < kRounds; ++nRound)
        for (int nRun = 0; nRun < kThreadRuns; ++nRun)
            for (CacheThreadRace::Path path : kPathOrder)
            {
                double& dBest = figures.aadOperationsPerSecond[path][nRun];
                dBest = std::max(dBest, RaceOnce(pWarden, kThreadCounts[nRun], path));
            }
    WarnOfMisses("threads");
}

// ---- Printing ---------------------------------------------------------------------------------------

void PrintColumnHeads(const char* pszTitle, const char* pszLast)
{
    std::printf("\n%s\n%-34s", pszTitle, "");
    for (const char* pszLabel : kFillerLabels)
        std::printf("  %10s", (std::string("N=") + pszLabel).c_str());
    std::printf("  %12s\n", pszLast);
}

void PrintRow(const char* pszLabel, const double (&adValues)[kFillerSizes], double dLast)
{
    std::printf("  %-32s", pszLabel);
    for (double dValue : adValues)
        std::printf("  %10.3f", dValue);
    std::printf("  %12.2f\n", dLast);
}

double Growth(const double (&adValues)[kFillerSizes])
{
    return adValues[kMost] / adValues[kFewest];
}

// Raw creation over the hit at each filler size: how many times cheaper the hit is.
void RawOverHit(const Figures& figures, int nObject, double (&adRatios)[kFillerSizes])
{
    for (int nSize = 0; nSize < kFillerSizes; ++nSize)
        adRatios[nSize] = figures.adRaw[nObject] / figures.aadHit[nObject][nSize];
}

// The hit over the floor program at each filler size: how many floors a hit costs.
void HitOverFloor(const Figures& figures, int nObject, double (&adRatios)[kFillerSizes])
{
    for (int nSize = 0; nSize < kFillerSizes; ++nSize)
        adRatios[nSize] = figures.aadHit[nObject][nSize] / figures.adFloor[nSize];
}

double Lowest(const double (&adValues)[kFillerSizes])
{
    return *std::min_element(adValues, adValues + kFillerSizes);
}

double Highest(const double (&adValues)[kFillerSizes])
{
    return *std::max_element(adValues, adValues + kFillerSizes);
}

void PrintHits(const Figures& figures)
{
    PrintColumnHeads("cache hit: the request that hands out the object given back before, and its give-back; "
                     "N other idle objects (textures, buffers, queries); microseconds per operation",
                     "10,000 / 10");
    for (int nObject = 0; nObject < kObjects; ++nObject)
        PrintRow(kMeasured[nObject].pszLabel, figures.aadHit[nObject], Growth(figures.aadHit[nObject]));
    PrintRow("give-back alone, 64x64 texture", figures.adGiveBack, Growth(figures.adGiveBack));
    PrintRow("floor program (no cache)", figures.adFloor, Growth(figures.adFloor));
    PrintColumnHeads("hit / floor program: how many times the floor a hit costs", "highest");
    for (int nObject = 0; nObject < kObjects; ++nObject)
    {
        double adRatios[kFillerSizes];
        HitOverFloor(figures, nObject, adRatios);
        PrintRow(kMeasured[nObject].pszLabel, adRatios, Highest(adRatios));
    }
    std::printf("\n1 MB buffer hit among 10 buffers and 10,000 textures: %.3f us/operation, %.2f x the hit at "
                "N=10\n",
                figures.dBufferAmongTextures, figures.dBufferAmongTextures / figures.aadHit[kBuffer][kFewest]);
}

void PrintRaw(const Figures& figures)
{
    const char* const apszCalls[kObjects] = {"glGenTextures+glTexImage2D+glDeleteTextures 64x64",
                                             "glGenTextures+glTexImage2D+glDeleteTextures 1920x1080",
                                             "glGenBuffers+glBufferData+glDeleteBuffers 1 MB"};
    std::printf("\nraw creation on the same context, storage without content; microseconds per operation\n");
    for (int nObject = 0; nObject < kObjects; ++nObject)
        std::printf("  %-56s  %10.3f\n", apszCalls[nObject], figures.adRaw[nObject]);
    PrintColumnHeads("raw creation / hit: how many times cheaper the hit is", "lowest");
    for (int nObject = 0; nObject < kObjects; ++nObject)
    {
        double adRatios[kFillerSizes];
        RawOverHit(figures, nObject, adRatios);
        PrintRow(kMeasured[nObject].pszLabel, adRatios, Lowest(adRatios));
    }
}

// The total of nRun's threads over that of one thread on the path.
double Scaling(const Figures& figures, CacheThreadRace::Path path, int nRun)
{
    return figures.aadOperationsPerSecond[path][nRun] / figures.aadOperationsPerSecond[path][0];
}

void PrintThreads(const Figures& figures)
{
    std::printf("\nthreads: 64x64 texture hits for %.1f s, each thread on its own context under a name of its "
                "own;\nthe manager's, and each thread's own floor program (own lock, own table, N=%s)\n"
                "  %8s  %16s  %12s  %16s  %12s  %16s\n",
                kThreadRoundSeconds, kFillerLabels[kFewest], "threads", "manager ops/s", "vs 1 thread", "floor ops/s",
                "vs 1 thread", "manager / floor");
    for (int nRun = 0; nRun < kThreadRuns; ++nRun)
    {
        const double dManager = Scaling(figures, CacheThreadRace::MANAGER, nRun);
        const double dFloor = Scaling(figures, CacheThreadRace::FLOOR, nRun);
        std::printf("  %8d  %16.0f  %12.2f  %16.0f  %12.2f  %16.2f\n", kThreadCounts[nRun],
                    figures.aadOperationsPerSecond[CacheThreadRace::MANAGER][nRun], dManager,
                    figures.aadOperationsPerSecond[CacheThreadRace::FLOOR][nRun], dFloor, dManager / dFloor);
    }
}

void PrintGoal(const char* pszGoal, double dFigure, bool bMet, const std::string& detail)
{
    std::printf("  %-62s %10.2f  %-7s %s\n", pszGoal, dFigure, bMet ? "met" : "not met", detail.c_str());
}

__attribute__((format(printf, 1, 2))) std::string Format(const char* pszFormat, ...)
{
    char szText[160];
    va_list arguments;
    va_start(arguments, pszFormat);
    std::vsnprintf(szText, sizeof szText, pszFormat, arguments);
    va_end(arguments);
    return szText;
}

void PrintGrowthGoals(const Figures& figures)
{
    double adGrowth[kObjects];
    for (int nObject = 0; nObject < kObjects; ++nObject)
        adGrowth[nObject] = Growth(figures.aadHit[nObject]);
    const double dWorstGrowth = *std::max_element(adGrowth, adGrowth + kObjects);
    const double dRelease = Growth(figures.adGiveBack);
    PrintGoal("hit at 10,000 / hit at 10 (goal <= 2)", dWorstGrowth, dWorstGrowth <= 2,
              Format("worst of 64x64 %.2f, 1920x1080 %.2f, 1 MB buffer %.2f", adGrowth[kSmall], adGrowth[kLarge],
                     adGrowth[kBuffer]));
    PrintGoal("release at 10,000 / release at 10 (goal <= 2)", dRelease, dRelease <= 2,
              Format("64x64 give-back alone, %.3f us at N=10,000, %.3f us at N=10", figures.adGiveBack[kMost],
                     figures.adGiveBack[kFewest]));
}

void PrintTextureGoals(const Figures& figures)
{
    double adSmall[kFillerSizes], adLarge[kFillerSizes], adSmallFloors[kFillerSizes], adLargeFloors[kFillerSizes];
    RawOverHit(figures, kSmall, adSmall);
    RawOverHit(figures, kLarge, adLarge);
    HitOverFloor(figures, kSmall, adSmallFloors);
    HitOverFloor(figures, kLarge, adLargeFloors);
    const double dFloors = std::max(Highest(adSmallFloors), Highest(adLargeFloors));
    PrintGoal("64x64 hit vs raw creation (goal >= 15x cheaper at every N)", Lowest(adSmall), Lowest(adSmall) >= 15,
              Format("raw / hit, lowest of every N (N=10: %.2f, N=10,000: %.2f)", adSmall[kFewest],
                     adSmall[kMost]));
    PrintGoal("1920x1080 hit vs raw (goal >= 1,000x cheaper at every N)", Lowest(adLarge), Lowest(adLarge) >= 1000,
              Format("raw / hit, lowest of every N (N=10: %.2f, N=10,000: %.2f)", adLarge[kFewest],
                     adLarge[kMost]));
    PrintGoal("hit vs the floor program (goal <= 1.5x the floor)", dFloors, dFloors <= 1.5,
              Format("hit / floor, highest of both textures at every N (64x64 N=10: %.2f, N=10,000: %.2f)",
                     adSmallFloors[kFewest], adSmallFloors[kMost]));
}

void PrintBufferGoal(const Figures& figures)
{
    double adRatios[kFillerSizes];
    RawOverHit(figures, kBuffer, adRatios);
    const double dSlowest = Highest(figures.aadHit[kBuffer]);
    PrintGoal("1 MB buffer hit (goal <= 0.38 us, >= 500x cheaper than raw)", dSlowest,
              dSlowest <= kBufferHitBefore && Lowest(adRatios) >= 500,
              Format("us, slowest of every N; raw / hit lowest %.0f (N=10: %.0f, N=10,000: %.0f)", Lowest(adRatios),
                     adRatios[kFewest], adRatios[kMost]));
}

void PrintProgramGoal(const Figures& figures)
{
    const double dRatio = figures.dProgramHit / figures.dTextureHitBesideProgram;
    PrintGoal("program hit vs 64x64 texture hit (goal <= 2x)", dRatio, dRatio <= 2,
              Format("CreateShader + ReleaseShader of %u bytes of sources %.3f us, the texture's %.3f us, N=10",
                     static_cast<unsigned>(sizeof kVertexSource + sizeof kFragmentSource - 2), figures.dProgramHit,
                     figures.dTextureHitBesideProgram));
}

void PrintThreadGoal(const Figures& figures)
{
    const int nMost = kThreadRuns - 1;
    const double dManager = Scaling(figures, CacheThreadRace::MANAGER, nMost);
    const double dFloor = Scaling(figures, CacheThreadRace::FLOOR, nMost);
    PrintGoal("8 threads vs 1 thread (goal >= 5x, and >= 0.7 of the floor's)", dManager,
              dManager >= 5 && dManager / dFloor >= 0.7,
              Format("%.0f vs %.0f operations/s; the floor's %.2fx, so %.2f of it",
                     figures.aadOperationsPerSecond[CacheThreadRace::MANAGER][nMost],
                     figures.aadOperationsPerSecond[CacheThreadRace::MANAGER][0], dFloor, dManager / dFloor));
}

void PrintGoals(const Figures& figures)
{
    std::printf("\ngoals\n");
    PrintGrowthGoals(figures);
    PrintTextureGoals(figures);
    PrintBufferGoal(figures);
    PrintProgramGoal(figures);
    PrintThreadGoal(figures);
}

// The switch is read by the library once when it is loaded; only its absence gives figures to quote.
bool IsDynamicLogValueSet()
{
    for (HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(hRoot, "Software\\Corvane\\Common", 0, KEY_READ | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
            continue;
        const LONG status = RegQueryValueExA(hKey, "DynamicLog", nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(hKey);
        if (status == ERROR_SUCCESS)
            return true;
    }
    return false;
}
} // namespace

int main()
{
    const bool bLogValue = IsDynamicLogValueSet();
    WardenLibrary library;
    IResourceWarden* pWarden = library.IsLoaded() ? library.ResourceWarden() : nullptr;
    IGLContext* pContext = pWarden ? pWarden->GetSharedContext(GLContext()) : nullptr;
    GLEntryPoints gl;
    if (!pContext || !gl.Load() || !gl.glGenBuffersARB)
    {
        std::fprintf(stderr, "Warden.dll gave no usable context (loaded %d, error %lu)\n", library.IsLoaded(),
                     GetLastError());
        return 1;
    }
    std::printf("GL_RENDERER %s, GL_VERSION %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("Warden.dll through its exports; each figure the best of %d rounds; logging %s\n", kRounds,
                bLogValue ? "MAY BE ON: a DynamicLog value is set (not figures to quote)"
                          : "off (no DynamicLog value)");

    Figures figures;
    MeasureRaw(gl, figures);
    CacheWorkload workload(pWarden, pContext);
    MeasureHits(workload, figures);
    MeasureBufferAmongTextures(workload, figures);
    MeasureProgramHit(pWarden, pContext, workload, figures);
    MeasureThreads(pWarden, workload, figures);
    workload.Empty();

    PrintHits(figures);
    PrintRaw(figures);
    PrintThreads(figures);
    PrintGoals(figures);

    pWarden->ReleaseSharedContext(pContext);
    wglMakeCurrent(nullptr, nullptr);
    pWarden->Release();
    return 0;
}
