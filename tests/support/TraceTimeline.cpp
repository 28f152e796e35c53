// Reading the trace file and checking how its slices nest.
#include "support/TraceTimeline.h"

#include "support/JsonValue.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
// Times are microseconds printed to the nanosecond; compared in whole nanoseconds.
long long Nanoseconds(double dMicroseconds)
{
    // A decimal such as 1.001 has no exact binary form, so the product is rounded rather than cut
    // off, which could lose a nanosecond.
    return std::llround(dMicroseconds * 1000.0);
}

bool HasNumber(const JsonValue& event, const char* pszName)
{
    const JsonValue* pValue = event.Find(pszName);
    return pValue && pValue->IsNumber();
}

// Gives an empty text when the event was filed under its thread or counter, otherwise the reason
// it was refused. The members are checked before they are read, because Find gives null for a
// missing one.
std::string ReadEvent(const JsonValue& event, TraceTimeline& timeline)
{
    const JsonValue* pName = event.Find("name");
    const JsonValue* pPhase = event.Find("ph");
    if (!pName || !pName->IsString() || !pPhase || !pPhase->IsString() || !HasNumber(event, "pid") ||
        !HasNumber(event, "ts"))
        return "an event without its name, ph, pid or ts";
    const double dStart = event.Find("ts")->dValue;
    if (pPhase->sValue == "X")
    {
        if (!HasNumber(event, "tid") || !HasNumber(event, "dur") || event.Find("dur")->dValue < 0)
            return "the slice " + pName->sValue + " without its tid or dur";
        // The end is rounded from the sum and not added up from rounded parts: ts 1.5 and dur 2.25
        // give 1500 and 3750 ns.
        timeline.threads[std::llround(event.Find("tid")->dValue)].push_back(
            {pName->sValue, Nanoseconds(dStart), Nanoseconds(dStart + event.Find("dur")->dValue)});
        return "";
    }
    const JsonValue* pArgs = event.Find("args");
    if (pPhase->sValue != "C" || !pArgs || !HasNumber(*pArgs, "value"))
        return "the event " + pName->sValue + " neither a slice nor a count with its value";
    timeline.counters[pName->sValue].push_back(pArgs->Find("value")->dValue);
    return "";
}

std::string ReadTrace(const JsonValue& trace, TraceTimeline& timeline)
{
    const JsonValue* pEvents = trace.Find("traceEvents");
    const JsonValue* pOther = trace.Find("otherData");
    if (!pEvents || pEvents->kind != JsonValue::JSON_ARRAY || !pOther || !HasNumber(*pOther, "droppedEvents"))
        return "no traceEvents array or no otherData.droppedEvents";
    timeline.dDropped = pOther->Find("droppedEvents")->dValue;
    for (const JsonValue& event : pEvents->items)
    {
        // Reading stops at the first bad event, and the events before it stay in the timeline.
        const std::string sProblem = ReadEvent(event, timeline);
        if (!sProblem.empty())
            return sProblem;
    }
    return "";
}
} // namespace

int TraceTimeline::SlicesNamed(const std::string& sName) const
{
    int nCount = 0;
    for (const auto& thread : threads)
        nCount += static_cast<int>(std::count_if(thread.second.begin(), thread.second.end(),
                                                 [&sName](const TraceSlice& slice) { return slice.sName == sName; }));
    return nCount;
}

bool ReadTraceTimeline(const std::string& sPath, TraceTimeline& timeline, std::string* pProblem)
{
    // Cleared first, so that a timeline used again does not mix two files; dDropped is back at -1
    // until the trace's own figure is read.
    timeline = TraceTimeline();
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
    {
        *pProblem = "no file " + sPath;
        return false;
    }
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string sText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JsonValue trace;
    if (!ParseJson(sText, trace, pProblem))
        return false;
    *pProblem = ReadTrace(trace, timeline);
    // The problem text is written on success too, as an empty one, so pProblem must not be null.
    return pProblem->empty();
}

// Walks the slices by start with a stack of those still open. Slices 0-10, 2-5 and 5-8 nest: 2-5
// is popped when 5-8 starts, and 8 lies within 10. Slices 0-10 and 5-12 do not, since 12 is past
// 10.
std::string NestingProblem(const std::vector<TraceSlice>& slices)
{
    std::vector<TraceSlice> ordered = slices;
    // The sort must be stable, because equal starts keep the file's order: 0-10 before 0-5 nests,
    // while 0-5 before 0-10 is reported.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TraceSlice& a, const TraceSlice& b) { return a.nStartNs < b.nStartNs; });
    std::vector<const TraceSlice*> open;
    for (const TraceSlice& slice : ordered)
    {
        // An end equal to the next start closes the slice, so 0-10 and 10-20 are neighbours and
        // not an overlap.
        while (!open.empty() && open.back()->nEndNs <= slice.nStartNs)
            open.pop_back();
        if (!open.empty() && slice.nEndNs > open.back()->nEndNs)
            return slice.sName + " at " + std::to_string(slice.nStartNs) + " ns ends after " + open.back()->sName +
                   ", open around it, at " + std::to_string(open.back()->nEndNs) + " ns";
        open.push_back(&slice);
    }
    return "";
}
