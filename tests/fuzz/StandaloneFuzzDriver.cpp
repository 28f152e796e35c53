// Runs the fuzz entry without libFuzzer: over the files named on the command line, then over
// pseudo-random inputs built from pragma tokens and random bytes. For compilers without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);

namespace
{
void RunOnce(const std::string& sInput)
{
    // A buffer of exactly the input's size, so that the address sanitizer sees every over-read.
    std::vector<uint8_t> bytes(sInput.begin(), sInput.end());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

std::string RandomInput(uint32_t& nState)
{
    static const char* const TOKENS[] = {"#pragma", "# pragma", " ", "\t", "\n", "\r", "CV_INPUT_PRIMITIVE_TYPE",
                                         "CV_OUTPUT_PRIMITIVE_TYPE", "CV_MAX_OUTPUT_VERTICES", "POINTS", "LINES",
                                         "LINES_ADJACENCY", "LINE_STRIP", "TRIANGLES", "TRIANGLES_ADJACENCY",
                                         "TRIANGLE_STRIP", "12", "#"};
    auto next = [&nState]() {
        nState ^= nState << 13;
        nState ^= nState >> 17;
        nState ^= nState << 5;
        return nState;
    };
    std::string sInput;
    const uint32_t nParts = next() % 24;
    for (uint32_t i = 0; i < nParts; ++i)
    {
        if (next() % 3 == 0)
            sInput += static_cast<char>(next());
        else
            sInput += TOKENS[next() % (sizeof(TOKENS) / sizeof(TOKENS[0]))];
    }
    return sInput;
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        RunOnce(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    const int nRuns = 200000;
    uint32_t nState = 2463534242u;
    for (int i = 0; i < nRuns; ++i)
        RunOnce(RandomInput(nState));
    std::printf("%d inputs passed\n", argc - 1 + nRuns);
    return 0;
}
