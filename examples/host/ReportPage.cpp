// The report page.
#include "ReportPage.h"

#include "FrameStatistics.h"
#include "HostText.h"

#include <algorithm>
#include <cstdio>

namespace
{
const int kChartWidth = 760;
const int kChartHeight = 280;
const int kLeft = 60;    // room for the time axis' labels
const int kBottom = 40;  // room for the frame axis' labels
const int kBarHeight = 18;

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
                                "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939",
                                "#8c6d31", "#843c39", "#7b4173", "#3182bd"};

// The colours repeat once they run out: the table holds sixteen, so clip 16 gets 16 % 16 = 0, the
// colour of clip 0. The chart's lines and the table's squares both ask here, which is what ties a
// row to its line.
const char* Colour(size_t nClip)
{
    return kColours[nClip % (sizeof(kColours) / sizeof(kColours[0]))];
}

// Goes through the source text once and appends to a separate string, so the ampersand of an
// entity just written is not escaped again: "a<b" becomes "a&lt;b". Both kinds of quote are
// covered too, so the result also fits inside an attribute value.
std::string Escaped(const std::string& sText)
{
    std::string sEscaped;
    for (const char ch : sText)
        switch (ch)
        {
        case '&':
            sEscaped += "&amp;";
            break;
        case '<':
            sEscaped += "&lt;";
            break;
        case '>':
            sEscaped += "&gt;";
            break;
        case '"':
            sEscaped += "&quot;";
            break;
        case '\'':
            sEscaped += "&#39;";
            break;
        default:
            sEscaped += ch;
        }
    return sEscaped;
}

// pszFormat must take exactly one double. The buffer holds 31 characters and the terminator;
// snprintf cuts a longer text off instead of writing past the end.
std::string Number(const char* pszFormat, double fValue)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), pszFormat, fValue);
    return szText;
}

// Milliseconds for the table, "-" for a figure there is none of.
std::string Milliseconds(double fMilliseconds)
{
    // Any figure below zero counts as missing, so zero itself is still printed, as "0.00".
    return fMilliseconds >= 0.0 ? Number("%.2f", fMilliseconds) : "-";
}

// The time axis runs to the longest frame after the clips' first, which the shader compiles of a
// first frame would otherwise flatten; a longer first frame is drawn at the top, its value kept.
double TimeScale(const std::vector<std::vector<FrameTimes>>& clips)
{
    double fLongest = 0.0;
    double fLongestFirst = 0.0;
    for (const std::vector<FrameTimes>& frames : clips)
        for (size_t i = 0; i < frames.size(); ++i)
        {
            // A reference, so that the one max below updates whichever of the two maxima this
            // frame belongs to.
            double& fLongestOfKind = i == 0 ? fLongestFirst : fLongest;
            fLongestOfKind = std::max(fLongestOfKind, frames[i].fFrameMilliseconds);
        }
    // With first frames of 250 and 300 ms and later ones of up to 20 ms, the top is 20 * 1.1 = 22
    // ms. If no clip got past its first frame, the first frames set the scale instead: 300 gives
    // 330. Without any times the result is 1.0, since Y divides by it.
    const double fTop = fLongest > 0.0 ? fLongest : fLongestFirst;
    return fTop > 0.0 ? fTop * 1.1 : 1.0;
}

// Maps frame numbers and milliseconds to SVG coordinates. One scale is worked out over all clips
// at construction, so that their lines can be compared. It keeps a reference to the clips, which
// must outlive the chart.
class Chart
{
public:
    // The frame count starts at 1, so that the last frame's number, m_nFrames - 1, is 0 and not
    // negative when no clip has a frame.
    explicit Chart(const std::vector<std::vector<FrameTimes>>& clips) : m_clips(clips), m_fTop(TimeScale(clips)), m_nFrames(1)
    {
        for (const std::vector<FrameTimes>& frames : clips)
            m_nFrames = std::max(m_nFrames, static_cast<int>(frames.size()));
    }

    // Spreads the frames over 760 - 60 - 10 = 690 pixels, from x = 60 for the first to 750 for the
    // last. With five frames, frame 2 lies at 60 + 690 * 2 / 4 = 405. A single frame would divide
    // by zero, so it is put in the middle, also at 405.
    double X(size_t nFrame) const
    {
        const double fWidth = kChartWidth - kLeft - 10;
        return kLeft + (m_nFrames > 1 ? fWidth * static_cast<double>(nFrame) / (m_nFrames - 1) : fWidth / 2);
    }
    // SVG's y grows downwards, hence the 1.0 minus. The plot is 280 - 40 - 10 = 230 pixels high: 0
    // ms lies at 240 and the top of the scale at 10. With a top of 22 ms, 11 ms gives 10 + 230 *
    // 0.5 = 125. Longer times are clamped to the top, so no point leaves the plot.
    double Y(double fMilliseconds) const
    {
        const double fHeight = kChartHeight - kBottom - 10;
        return 10 + fHeight * (1.0 - std::min(fMilliseconds, m_fTop) / m_fTop);
    }

    std::string Axes() const
    {
        std::string sSvg = "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"10\" x2=\"" + std::to_string(kLeft) +
                           "\" y2=\"" + Number("%.1f", Y(0)) + "\" stroke=\"#444\"/>\n";
        sSvg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + Number("%.1f", Y(0)) + "\" x2=\"" +
                std::to_string(kChartWidth - 10) + "\" y2=\"" + Number("%.1f", Y(0)) + "\" stroke=\"#444\"/>\n";
        // Labels at zero, half and full scale. The 4 added to y lowers the text's baseline, so
        // that the digits sit about level with their value.
        for (double fTick : {0.0, m_fTop / 2, m_fTop})
            sSvg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Number("%.1f", Y(fTick) + 4) +
                    "\" text-anchor=\"end\">" + Number("%.1f", fTick) + "</text>\n";
        // The middle label uses integer division: ten frames are labelled 0, 4 and 9.
        for (int nFrame : {0, (m_nFrames - 1) / 2, m_nFrames - 1})
            sSvg += "<text x=\"" + Number("%.1f", X(nFrame)) + "\" y=\"" + Number("%.1f", Y(0) + 16) +
                    "\" text-anchor=\"middle\">" + std::to_string(nFrame) + "</text>\n";
        sSvg += "<text x=\"" + std::to_string((kChartWidth + kLeft) / 2) + "\" y=\"" + std::to_string(kChartHeight - 4) +
                "\" text-anchor=\"middle\">frame</text>\n";
        // The rotation turns the text about its own anchor point, so the coordinates in rotate
        // must stay equal to the x and y given before them.
        sSvg += "<text x=\"14\" y=\"" + std::to_string(kChartHeight / 2) + "\" transform=\"rotate(-90 14 " +
                std::to_string(kChartHeight / 2) + ")\" text-anchor=\"middle\">frame time, ms</text>\n";
        return sSvg;
    }

    // Builds both lists in one pass, so the n-th value and the n-th point belong to the same
    // frame. The values are written as measured, while the points go through Y and may be clamped:
    // reading the page back must use data-ms, not the points. A clip without frames yields a
    // polyline with empty lists.
    std::string Line(size_t nClip) const
    {
        std::string sValues;
        std::string sPoints;
        const std::vector<FrameTimes>& frames = m_clips[nClip];
        for (size_t i = 0; i < frames.size(); ++i)
        {
            sValues += (i ? " " : "") + Number("%.4f", frames[i].fFrameMilliseconds);
            sPoints += (i ? " " : "") + Number("%.1f", X(i)) + "," + Number("%.1f", Y(frames[i].fFrameMilliseconds));
        }
        return "<polyline class=\"frame-times\" data-clip=\"" + std::to_string(nClip) + "\" data-ms=\"" + sValues +
               "\" points=\"" + sPoints + "\" fill=\"none\" stroke=\"" + Colour(nClip) + "\" stroke-width=\"1.5\"/>\n";
    }

private:
    const std::vector<std::vector<FrameTimes>>& m_clips;
    double m_fTop;
    int m_nFrames;
};

// Draws the axes first, so that the lines lie over them, then adds a table row per clip. clipKinds
// is indexed along with clips and must have at least as many entries.
std::string FrameChart(const ReportContent& content)
{
    const Chart chart(content.clips);
    std::string sHtml = "<h2>Frame times per clip</h2>\n<svg width=\"" + std::to_string(kChartWidth) +
                        "\" height=\"" + std::to_string(kChartHeight) + "\" font-size=\"11\">\n" + chart.Axes();
    for (size_t i = 0; i < content.clips.size(); ++i)
        sHtml += chart.Line(i);
    sHtml += "</svg>\n<table>\n<tr><th>clip</th><th>context</th><th>frames</th><th>first, ms</th>"
             "<th>median, ms</th><th>95th percentile, ms</th></tr>\n";
    for (size_t i = 0; i < content.clips.size(); ++i)
    {
        // SpreadOf takes a list of clips, so the single clip is wrapped in a list of one.
        const FrameSpread spread = SpreadOf({content.clips[i]});
        sHtml += "<tr><td><span style=\"color:" + std::string(Colour(i)) + "\">&#9632;</span> " + std::to_string(i) +
                 "</td><td>" + Escaped(content.clipKinds[i]) + "</td><td>" + std::to_string(content.clips[i].size()) +
                 "</td><td>" + Milliseconds(spread.fFirst) + "</td><td>" + Milliseconds(spread.fMedian) +
                 "</td><td>" + Milliseconds(spread.fPercentile95) + "</td></tr>\n";
    }
    return sHtml + "</table>\n<p>A frame's time is its clip's thread from the frame's start to its hand-over to "
                   "the PNG writers. The axis runs to the longest frame after the first ones; a first frame "
                   "above it is drawn at the top.</p>\n";
}

std::string CacheChart(const CacheFigures& cache)
{
    // Starts at 1 so that the scale below does not divide by zero when no kind had a request.
    LONG nLargest = 1;
    for (const CacheKind& kind : kCacheKinds)
        nLargest = std::max(nLargest, Since(cache.end.anMade, cache.start.anMade, kind.nKind) +
                                          Since(cache.end.anReused, cache.start.anReused, kind.nKind));
    // The longest bar gets 760 - 260 = 500 pixels and starts at x = 110, after the kind's name. If
    // the largest total is 100, a kind with 90 hits and 10 misses has a scale of 5: green from 110
    // to 560, red on to 610, and the counts' text from 616.
    const double fScale = (kChartWidth - 260.0) / static_cast<double>(nLargest);
    // The height allows kBarHeight + 8 for each kind, the same step by which nY advances below;
    // change the two together.
    std::string sSvg = "<svg width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
                       std::to_string(static_cast<int>(sizeof(kCacheKinds) / sizeof(kCacheKinds[0])) * (kBarHeight + 8) + 10) +
                       "\" font-size=\"11\">\n";
    int nY = 4;
    for (const CacheKind& kind : kCacheKinds)
    {
        const LONG nHits = Since(cache.end.anReused, cache.start.anReused, kind.nKind);
        const LONG nMisses = Since(cache.end.anMade, cache.start.anMade, kind.nKind);
        const std::string sY = std::to_string(nY);
        sSvg += "<g class=\"cache-kind\" data-kind=\"" + std::string(kind.pszName) + "\" data-hits=\"" +
                std::to_string(nHits) + "\" data-misses=\"" + std::to_string(nMisses) + "\">\n";
        sSvg += "<text x=\"0\" y=\"" + std::to_string(nY + 13) + "\">" + kind.pszName + "</text>\n";
        sSvg += "<rect x=\"110\" y=\"" + sY + "\" width=\"" + Number("%.1f", nHits * fScale) + "\" height=\"" +
                std::to_string(kBarHeight) + "\" fill=\"#2ca02c\"/>\n";
        sSvg += "<rect x=\"" + Number("%.1f", 110 + nHits * fScale) + "\" y=\"" + sY + "\" width=\"" +
                Number("%.1f", nMisses * fScale) + "\" height=\"" + std::to_string(kBarHeight) + "\" fill=\"#d62728\"/>\n";
        sSvg += "<text x=\"" + Number("%.1f", 116 + (nHits + nMisses) * fScale) + "\" y=\"" + std::to_string(nY + 13) +
                "\">" + std::to_string(nHits) + " served again, " + std::to_string(nMisses) + " made</text>\n</g>\n";
        nY += kBarHeight + 8;
    }
    return sSvg + "</svg>\n";
}

std::string CacheSection(const ReportContent& content)
{
    std::string sHtml = "<h2>The cache, as Warden.dll counts it</h2>\n";
    // Without a reading at the end there is nothing to compare the start with, so a sentence takes
    // the chart's place.
    if (!content.cache.bEndRead)
        return sHtml + "<p>The manager's figures could not be read at the end of this run.</p>\n";
    return sHtml + CacheChart(content.cache) +
           "<p>Per kind of object, the requests the cache served with an idle object (green, hits) and those "
           "for which it made one (red, misses), over the run.</p>\n";
}
} // namespace

// An existing file is emptied on opening. Returns false if the file cannot be opened, written or
// closed.
bool WriteReportPage(const std::string& sPath, const ReportContent& content)
{
    std::FILE* pFile = std::fopen(sPath.c_str(), "w");
    if (!pFile)
        return false;
    const std::string sPage = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                              "<title>Example host run</title>\n<style>body { font-family: sans-serif; } "
                              "td, th { padding: 2px 10px; text-align: right; }</style>\n</head>\n<body>\n"
                              "<h1>Example host run</h1>\n<p>" +
                              Escaped(content.sRun) + "</p>\n" + FrameChart(content) + CacheSection(content) +
                              "</body>\n</html>\n";
    // The output is buffered, so an error such as a full disk may show up only when fclose flushes
    // it; both results count. fclose stands first in the condition so that the file is closed even
    // after a failed fputs.
    const bool bWritten = std::fputs(sPage.c_str(), pFile) >= 0;
    return std::fclose(pFile) == 0 && bWritten;
}
