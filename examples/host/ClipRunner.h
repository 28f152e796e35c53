// One clip: on its own thread and context, every frame uploads the source picture, runs the chain of
// effects on it, reads the result back with DumpTexture and hands it to the PNG writers; every
// texture the frame took goes back to the cache before the next. It tells the run's watch what it is
// doing, and stops before a frame when the watch says so.
#pragma once

#include "ClipContext.h"
#include "EffectChain.h"
#include "FirstFrameBarrier.h"
#include "FrameLog.h"
#include "FrameRecord.h"
#include "GpuTimer.h"
#include "ParameterSchedule.h"
#include "PngWriterPool.h"
#include "ProgressMeter.h"
#include "RgbaImage.h"
#include "RunWatch.h"

#include <string>
#include <vector>

struct ClipSetup
{
    int nClip;
    int nFrames;
    const RgbaImage* pSource;
    std::string sFolder; // where the frames go; it exists
    IResourceWarden* pWarden;
    const EffectChain* pChain;
    const ParameterSchedule* pSchedule;
    ClipContext* pContext;
    FirstFrameBarrier* pBarrier;
    PngWriterPool* pWriter; // null: the frames are not written, and go to the log when rendered
    FrameLog* pLog;
    ProgressMeter* pProgress;
    RunWatch* pWatch;
};

struct ClipResult
{
    std::string sContextKind;
    std::string sFailure; // empty when every frame was rendered
};

class ClipRunner
{
public:
    explicit ClipRunner(const ClipSetup& setup);

    ClipResult Run();

private:
    bool RunFrame(int nFrame);
    bool Render(IGLContext* pContext, FrameRecord& record, RgbaImage& result);
    bool RenderChain(IGLContext* pContext, FrameRecord& record, std::vector<TextureHandle>& textures);
    bool Apply(const EffectLibrary& effect, IGLContext* pContext, const TextureHandle& input,
               const std::vector<float>& values, TextureHandle& output);
    bool ReadBack(IGLContext* pContext, TextureHandle& texture, RgbaImage& result);
    bool Fail(const std::string& sWhat);
    void Doing(RunWatch::Activity activity, int nEffect = -1);
    void PassBarrier();
    void ReportProgress(int nFramesDone) const;

    ClipSetup m_setup;
    std::vector<unsigned char> m_sourceBgra;
    std::string m_sFailure;
    bool m_bPassedBarrier;
    int m_nFrame; // the frame being done
    GpuTimer m_gpuTimer;
};
