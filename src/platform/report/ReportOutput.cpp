/*
 * Keeps one program-wide pointer to the installed output and falls back to an object that shows
 * nothing while it is null.
 */
#include "platform/report/ReportOutput.h"

namespace {
class SilentOutput final : public ReportOutput {
public:
    void show(const ReportDocument &) override {}
};
SilentOutput g_silent;
ReportOutput *g_installed = nullptr;
} // namespace

ReportOutput &reportOutput()
{
    return g_installed ? *g_installed : static_cast<ReportOutput &>(g_silent);
}

void installReportOutput(ReportOutput *output)
{
    g_installed = output;
}
