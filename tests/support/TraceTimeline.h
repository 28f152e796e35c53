// TraceTimeline: Warden's trace file read back and checked for the shape that Perfetto and
// chrome://tracing need: its slices per thread, its counts and its dropped events.
#pragma once

#include <map>
#include <string>
#include <vector>

struct TraceSlice
{
    std::string sName;
    long long nStartNs;
    long long nEndNs;
};

struct TraceTimeline
{
    // Each thread's slices, in the file's order.
    std::map<long long, std::vector<TraceSlice>> threads;
    // Each counter's values, in the file's order.
    std::map<std::string, std::vector<double>> counters;
    double dDropped = -1.0;

    int SlicesNamed(const std::string& sName) const;
};

// False, with the reason in *pProblem, when the file is missing or not JSON, or is not a trace object
// whose every event is a complete slice (name, ph "X", pid, tid, ts, dur) or a count (name, ph "C",
// pid, ts, a numeric args.value), with the dropped events in otherData.
bool ReadTraceTimeline(const std::string& sPath, TraceTimeline& timeline, std::string* pProblem);

// Empty when the slices nest as a viewer reads them (ordered by start, the file's order where starts
// are equal): each slice within the one open around it. Otherwise the first pair that overlaps.
std::string NestingProblem(const std::vector<TraceSlice>& slices);
