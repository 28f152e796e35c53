// Running one clip's frames.
#include "ClipRunner.h"

#include "HostText.h"
#include "OutputFolder.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace
{
// Warden's textures hold blue, green, red, alpha; image files red, green, blue, alpha.
void SwapRedAndBlue(std::vector<unsigned char>& pixels)
{
    // Testing i + 3 rather than subtracting from size() keeps an empty vector from wrapping round,
    // and leaves an incomplete last pixel alone. Eight bytes give i = 0 and 4.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
}

// The steady clock never runs backwards, so a change of the system time cannot distort a duration.
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The clips print from their own threads; one line at a time.
std::mutex s_consoleLock;
} // namespace

ClipRunner::ClipRunner(const ClipSetup& setup)
    : m_setup(setup), m_sourceBgra(setup.pSource->pixels), m_bPassedBarrier(false), m_nFrame(-1)
{
    // Swapped once here, so that every frame can hand the same pixels to CreateTexture without
    // converting them again.
    SwapRedAndBlue(m_sourceBgra);
}

// Whatever goes wrong, control reaches Close and the barrier below; a failure only ends the frame
// loop early, and its text travels in the result.
ClipResult ClipRunner::Run()
{
    ClipResult result;
    result.sContextKind = m_setup.pContext->Kind();
    Doing(RunWatch::OPENING);
    if (m_setup.pContext->Open())
    {
        std::string sStop;
        for (int nFrame = 0; nFrame < m_setup.nFrames; ++nFrame)
        {
            if (m_setup.pWatch->ShouldStop(sStop))
            {
                Fail(sStop);
                break;
            }
            const bool bDone = RunFrame(nFrame);
            // Comes before the test of bDone, so that a clip whose first frame failed still
            // arrives and the others are not left waiting for it.
            PassBarrier();
            if (!bDone)
                break;
            m_setup.pWatch->FrameDone(m_setup.nClip);
            m_setup.pProgress->FrameDone();
            ReportProgress(nFrame + 1);
        }
    }
    else
        Fail(std::string("no context (") + m_setup.pContext->Kind() + ")");
    // -1 tells the watch that the activity belongs to no frame.
    m_nFrame = -1;
    Doing(RunWatch::CLOSING);
    m_setup.pContext->Close();
    // Does nothing if the loop already arrived. It matters when Open failed, or when the clip was
    // stopped or had no frames before its first RunFrame.
    PassBarrier();
    result.sFailure = m_sFailure;
    return result;
}

// The first call after the first frame, done or not, waits for the other clips.
void ClipRunner::PassBarrier()
{
    if (m_bPassedBarrier)
        return;
    // Later calls return at the test above, so a clip arrives exactly once.
    m_bPassedBarrier = true;
    Doing(RunWatch::WAITING_FOR_CLIPS);
    m_setup.pBarrier->Arrive();
}

void ClipRunner::Doing(RunWatch::Activity activity, int nEffect)
{
    m_setup.pWatch->Doing(m_setup.nClip, activity, m_nFrame, nEffect);
}

bool ClipRunner::RunFrame(int nFrame)
{
    const auto frameStart = std::chrono::steady_clock::now();
    m_nFrame = nFrame;
    Doing(RunWatch::BEGINNING_FRAME);
    FrameRecord record;
    record.nClip = m_setup.nClip;
    record.nFrame = nFrame;
    record.values = m_setup.pSchedule->ValuesAt(m_setup.nClip, nFrame, m_setup.nFrames);
    record.sFile = JoinPath(m_setup.sFolder, OutputFolder::FrameFileName(nFrame));

    IGLContext* pContext = m_setup.pContext->BeginFrame();
    // No EndFrame on this path, as there is no context to give it.
    if (!pContext)
        return Fail("no context for frame " + std::to_string(nFrame));
    RgbaImage result;
    const bool bRendered = Render(pContext, record, result);
    Doing(RunWatch::ENDING_FRAME);
    // Precedes the test of bRendered, so a frame that was begun is also ended when rendering
    // failed.
    m_setup.pContext->EndFrame(pContext);
    if (!bRendered)
        return false;
    if (!m_setup.pWriter)
    {
        record.times.fFrameMilliseconds = MillisecondsSince(frameStart);
        // Without a writer the record is complete here; otherwise it goes to the writer together
        // with frameStart.
        m_setup.pLog->Add(record);
        return true;
    }
    // A file that could not be written stops the clip at its next frame.
    const std::string sWriteFailure = m_setup.pWriter->Failure(m_setup.nClip);
    // Asked before this frame is handed over, so a failure from an earlier one ends the clip and
    // this frame's image is dropped.
    if (!sWriteFailure.empty())
        return Fail(sWriteFailure);
    Doing(RunWatch::WAITING_FOR_WRITERS);
    m_setup.pWriter->Write(std::move(record), std::move(result), frameStart);
    return true;
}

// The vector collects the source and each output, and the loop at the end gives them all back, on
// failure too. They must outlive the read-back, which takes the last of them.
bool ClipRunner::Render(IGLContext* pContext, FrameRecord& record, RgbaImage& result)
{
    const auto renderStart = std::chrono::steady_clock::now();
    std::vector<TextureHandle> textures;
    bool bDone = RenderChain(pContext, record, textures);
    record.times.fRenderMilliseconds = MillisecondsSince(renderStart);
    const auto readBackStart = std::chrono::steady_clock::now();
    Doing(RunWatch::READING_BACK);
    // The short circuit also protects back(): textures is empty when the source could not be
    // created.
    bDone = bDone && ReadBack(pContext, textures.back(), result);
    record.times.fReadBackMilliseconds = MillisecondsSince(readBackStart);
    record.times.effectGpuMilliseconds = m_gpuTimer.End();
    for (TextureHandle& texture : textures)
        m_setup.pWarden->ReleaseTexture(&texture);
    return bDone;
}

// The source texture and every effect's output, in textures; false when one failed.
bool ClipRunner::RenderChain(IGLContext* pContext, FrameRecord& record, std::vector<TextureHandle>& textures)
{
    // The picture is the same in every frame, so a source texture the cache serves again under its
    // name still holds it, and the manager skips the upload.
    const RgbaImage& source = *m_setup.pSource;
    Doing(RunWatch::TAKING_SOURCE);
    TextureHandle input = m_setup.pWarden->CreateTexture(pContext, "host.source", source.nWidth, source.nHeight,
                                                         PF_BGRA8, m_sourceBgra.data(), 0, 0, nullptr);
    if (!input.pTexture)
        return Fail("CreateTexture for the source");
    textures.push_back(input);
    const auto& effects = m_setup.pChain->Effects();
    m_gpuTimer.Begin(static_cast<int>(effects.size()));
    // Mark 0 precedes the first effect and mark i + 1 follows effect i, so three effects give
    // marks 0 to 3, which bound three intervals.
    m_gpuTimer.Mark(0);
    for (size_t i = 0; i < effects.size(); ++i)
    {
        TextureHandle output;
        Doing(RunWatch::IN_EFFECT, static_cast<int>(i));
        const auto callStart = std::chrono::steady_clock::now();
        // The input is the previous effect's output, or the source for the first. The reference
        // into the vector stays valid because the push_back comes only after the call.
        const bool bApplied = Apply(*effects[i], pContext, textures.back(), record.values[i], output);
        record.times.effectCallMilliseconds.push_back(MillisecondsSince(callStart));
        m_gpuTimer.Mark(static_cast<int>(i) + 1);
        // Kept even when Apply refused it, for instance over its size, so that Render releases it.
        if (output.pTexture)
            textures.push_back(output);
        if (!bApplied)
            return false;
    }
    return true;
}

bool ClipRunner::Apply(const EffectLibrary& effect, IGLContext* pContext, const TextureHandle& input,
                       const std::vector<float>& values, TextureHandle& output)
{
    // The frame takes its size from the input, and the size check below holds the output to it, so
    // every texture that passes along the chain has the source's size.
    const EffectFrame frame = {pContext,      &input, input.nWidth, input.nHeight, values.data(),
                               static_cast<int>(values.size())};
    std::string sReason;
    const EffectLibrary::Outcome outcome = effect.Render(frame, &output, sReason);
    if (outcome != EffectLibrary::RENDERED)
        return Fail(effect.Name() + (outcome == EffectLibrary::FAULTED ? " faulted: " : " failed: ") +
                    PrefixFollowingLines(sReason, "    " + effect.Name() + ": "));
    if (!output.pTexture)
        return Fail(effect.Name() + " reported success but handed over no texture");
    if (output.nWidth != frame.nWidth || output.nHeight != frame.nHeight)
        return Fail(effect.Name() + " handed over a " + std::to_string(output.nWidth) + "x" +
                    std::to_string(output.nHeight) + " texture for a " + std::to_string(frame.nWidth) + "x" +
                    std::to_string(frame.nHeight) + " frame");
    return true;
}

bool ClipRunner::ReadBack(IGLContext* pContext, TextureHandle& texture, RgbaImage& result)
{
    result.nWidth = texture.nWidth;
    result.nHeight = texture.nHeight;
    // The cast makes the whole product size_t arithmetic. Rows are packed without padding, which
    // matches the nWidth * 4 given to DumpTexture.
    result.pixels.resize(static_cast<size_t>(result.nWidth) * result.nHeight * 4);
    if (!m_setup.pWarden->DumpTexture(pContext, &texture, result.nWidth, result.nHeight, result.nWidth * 4,
                                      result.pixels.data()))
        return Fail("DumpTexture");
    SwapRedAndBlue(result.pixels);
    return true;
}

// Keeps the first reason, since later ones may only follow from it, and returns false so that
// callers can fail and return in one statement.
bool ClipRunner::Fail(const std::string& sWhat)
{
    if (m_sFailure.empty())
        m_sFailure = sWhat;
    return false;
}

void ClipRunner::ReportProgress(int nFramesDone) const
{
    // A line at each quarter of the clip and at its last frame.
    const int nQuarter = (m_setup.nFrames + 3) / 4;
    // Rounding the quarter up keeps the divisor at 1 or more for any clip with frames. Ten frames
    // give (10 + 3) / 4 = 3, so lines appear at 3, 6, 9 and 10.
    if (nFramesDone % nQuarter != 0 && nFramesDone != m_setup.nFrames)
        return;
    std::lock_guard<std::mutex> guard(s_consoleLock);
    std::printf("clip %d, context %s: %d/%d frames\n", m_setup.nClip, m_setup.pContext->Kind(), nFramesDone,
                m_setup.nFrames);
    std::fflush(stdout);
}
