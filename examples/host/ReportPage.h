// report.html beside frames.csv: a page that needs nothing else (no scripts, no other files, no
// network), with every clip's frame times over the run drawn as inline SVG, one line per clip, and
// the cache's hits and misses per kind of object as the manager counts them. Each line carries its
// values (data-ms, one per frame) and each kind its counts, so that the page can be read back.
#pragma once

#include "CacheFigures.h"
#include "FrameRecord.h"

#include <string>
#include <vector>

struct ReportContent
{
    std::string sRun;                            // one line on the run as a whole
    std::vector<std::string> clipKinds;          // per clip: the kind of its context
    std::vector<std::vector<FrameTimes>> clips;  // per clip: its frames done, in frame order
    CacheFigures cache;
};

bool WriteReportPage(const std::string& sPath, const ReportContent& content);
