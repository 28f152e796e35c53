// Runs a fuzz entry without libFuzzer, for the compilers and targets it has no runtime for (g++, and
// the cross-built Windows targets under Wine): first the files named on the command line, then inputs
// made by mutating them (random bytes, dictionary tokens, pieces of other files), with no coverage
// guidance. The options are libFuzzer's own names:
//   -runs=N              at most N generated inputs
//   -max_total_time=S    no new input after S seconds
//   -seed=N              the generator's seed (printed; the same seed makes the same inputs)
//   -max_len=N           the longest generated input (default 4096)
//   -dict=FILE           tokens in libFuzzer's dictionary format, one quoted string a line
//   -artifact_prefix=P   where a generated input that aborts is written, as P + "crash-<seed>-<input>"
// With neither bound only the named files run. An input that crashes otherwise is made again by the
// same files, seed and -runs=<input + 1>. Only aborts are caught, so that a sanitizer's own report of
// a bad access stays as it is.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);

namespace
{
using Bytes = std::vector<uint8_t>;

struct Options
{
    std::vector<std::string> files;
    long nRuns = -1;
    double dSeconds = -1;
    unsigned nSeed = 0;
    bool bSeed = false;
    size_t nMaxLength = 4096;
    std::string dictionary;
    std::string artifactPrefix;
};

// What a crash handler writes out: the input being run and its name.
const Bytes* g_pCurrentInput = nullptr;
std::string g_currentName;
std::string g_crashPath;

bool ReadFile(const std::string& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// An abort (a broken check) leaves the input behind, so that it can be run again by name.
void OnAbort(int nSignal)
{
    std::signal(nSignal, SIG_DFL);
    if (g_pCurrentInput && !g_crashPath.empty())
    {
        if (FILE* pFile = std::fopen(g_crashPath.c_str(), "wb"))
        {
            std::fwrite(g_pCurrentInput->data(), 1, g_pCurrentInput->size(), pFile);
            std::fclose(pFile);
            std::fprintf(stderr, "crash on %s, written to %s\n", g_currentName.c_str(), g_crashPath.c_str());
        }
    }
    std::fflush(stderr);
    std::raise(nSignal);
}

void RunOnce(const Bytes& input, const std::string& name, const std::string& crashPath)
{
    g_pCurrentInput = &input;
    g_currentName = name;
    g_crashPath = crashPath;
    // A buffer of exactly the input's size, so that the address sanitizer sees every over-read.
    Bytes copy(input);
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
    g_pCurrentInput = nullptr;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One dictionary line: an optional name and '=', then a quoted token with \\, \" and \xNN escapes.
bool ParseToken(const std::string& line, Bytes& token)
{
    const size_t nOpen = line.find('"');
    const size_t nClose = line.rfind('"');
    if (nOpen == std::string::npos || nClose <= nOpen)
        return false;
    token.clear();
    for (size_t i = nOpen + 1; i < nClose; ++i)
    {
        if (line[i] != '\\' || i + 1 >= nClose)
            token.push_back(static_cast<uint8_t>(line[i]));
        else if (line[i + 1] == 'x' && i + 3 < nClose && HexDigit(line[i + 2]) >= 0 && HexDigit(line[i + 3]) >= 0)
        {
            token.push_back(static_cast<uint8_t>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3])));
            i += 3;
        }
        else
            token.push_back(static_cast<uint8_t>(line[++i]));
    }
    return true;
}

bool ReadDictionary(const std::string& path, std::vector<Bytes>& tokens)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    Bytes token;
    while (std::getline(in, line))
    {
        const size_t nFirst = line.find_first_not_of(" \t");
        if (nFirst == std::string::npos || line[nFirst] == '#')
            continue;
        if (!ParseToken(line, token))
            return false;
        tokens.push_back(token);
    }
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const size_t nEquals = arg.find('=');
        const std::string name = arg.substr(0, nEquals), value = nEquals == std::string::npos ? "" : arg.substr(nEquals + 1);
        if (arg.empty() || arg[0] != '-')
            options.files.push_back(arg);
        else if (name == "-runs")
            options.nRuns = std::atol(value.c_str());
        else if (name == "-max_total_time")
            options.dSeconds = std::atof(value.c_str());
        else if (name == "-seed")
        {
            options.nSeed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
            options.bSeed = true;
        }
        else if (name == "-max_len")
            options.nMaxLength = static_cast<size_t>(std::atoll(value.c_str()));
        else if (name == "-dict")
            options.dictionary = value;
        else if (name == "-artifact_prefix")
            options.artifactPrefix = value;
        else
        {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// Makes new inputs from the named files, the dictionary and random bytes.
class Mutator
{
public:
    Mutator(unsigned nSeed, const std::vector<Bytes>& corpus, const std::vector<Bytes>& tokens, size_t nMaxLength)
        : m_random(nSeed), m_corpus(corpus), m_tokens(tokens), m_nMaxLength(nMaxLength)
    {
    }

    // A file or, as often as any one file, the empty input, changed a few times over.
    Bytes Next()
    {
        const size_t nBase = Below(m_corpus.size() + 1);
        Bytes input = nBase < m_corpus.size() ? m_corpus[nBase] : Bytes();
        for (size_t n = 1 + Below(16); n > 0; --n)
            Mutate(input);
        if (input.size() > m_nMaxLength)
            input.resize(m_nMaxLength);
        return input;
    }

private:
    size_t Below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(m_random) : 0; }
    uint8_t RandomByte() { return static_cast<uint8_t>(Below(256)); }

    void Mutate(Bytes& input)
    {
        const size_t nAt = Below(input.size() + 1);
        switch (Below(6))
        {
        case 0:
            if (nAt < input.size())
                input[nAt] ^= static_cast<uint8_t>(1u << Below(8));
            break;
        case 1:
            if (nAt < input.size())
                input[nAt] = RandomByte();
            break;
        case 2:
            for (size_t n = 1 + Below(64); n > 0; --n)
                input.insert(input.begin() + nAt, RandomByte());
            break;
        case 3:
            input.erase(input.begin() + nAt, input.begin() + nAt + Below(std::min<size_t>(64, input.size() - nAt) + 1));
            break;
        case 4:
            Insert(input, nAt, m_tokens.empty() ? Bytes(1, RandomByte()) : m_tokens[Below(m_tokens.size())]);
            break;
        default:
            Insert(input, nAt, PieceOfAFile());
            break;
        }
    }

    Bytes PieceOfAFile()
    {
        if (m_corpus.empty())
            return Bytes();
        const Bytes& file = m_corpus[Below(m_corpus.size())];
        const size_t nFrom = Below(file.size() + 1);
        const size_t nLength = Below(std::min<size_t>(256, file.size() - nFrom) + 1);
        return Bytes(file.begin() + nFrom, file.begin() + nFrom + nLength);
    }

    static void Insert(Bytes& input, size_t nAt, const Bytes& piece)
    {
        input.insert(input.begin() + nAt, piece.begin(), piece.end());
    }

    std::mt19937 m_random;
    const std::vector<Bytes>& m_corpus;
    const std::vector<Bytes>& m_tokens;
    size_t m_nMaxLength;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ReadInputs(const Options& options, std::vector<Bytes>& corpus, std::vector<Bytes>& tokens)
{
    for (const std::string& file : options.files)
    {
        corpus.emplace_back();
        if (!ReadFile(file, corpus.back()))
        {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return false;
        }
    }
    if (!options.dictionary.empty() && !ReadDictionary(options.dictionary, tokens))
    {
        std::fprintf(stderr, "cannot read the dictionary %s\n", options.dictionary.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<Bytes> corpus, tokens;
    if (!ParseOptions(argc, argv, options) || !ReadInputs(options, corpus, tokens))
        return 2;
    const unsigned nSeed = options.bSeed ? options.nSeed : std::random_device()() ^ static_cast<unsigned>(std::time(nullptr));
    std::signal(SIGABRT, OnAbort);
    std::printf("seed %u, %lu files, %lu dictionary tokens\n", nSeed, static_cast<unsigned long>(corpus.size()),
                static_cast<unsigned long>(tokens.size()));
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < corpus.size(); ++i)
        RunOnce(corpus[i], options.files[i], "");
    const bool bBounded = options.nRuns >= 0 || options.dSeconds >= 0;
    Mutator mutator(nSeed, corpus, tokens, options.nMaxLength);
    long nGenerated = 0;
    while (bBounded && (options.nRuns < 0 || nGenerated < options.nRuns) &&
           (options.dSeconds < 0 || SecondsSince(start) < options.dSeconds))
    {
        const std::string name = "crash-" + std::to_string(nSeed) + "-" + std::to_string(nGenerated);
        RunOnce(mutator.Next(), "generated input " + std::to_string(nGenerated), options.artifactPrefix + name);
        ++nGenerated;
    }
    std::printf("%lu files and %ld generated inputs passed in %.1f s (seed %u)\n",
                static_cast<unsigned long>(corpus.size()), nGenerated, SecondsSince(start), nSeed);
    return 0;
}
