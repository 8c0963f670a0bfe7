#pragma once

// Where a rendered report goes for the user to see and print: the preview
// window of the program (installed by ui/), a recorder in the tests. Until
// one is installed, reports are not shown (the PDF file is still written).

class ReportDocument;

class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Shows the document; returns when the user closed it.
    virtual void show(const ReportDocument &document) = 0;
};

ReportOutput &reportOutput();
// Installs `output` (not owned; nullptr restores the silent default).
void installReportOutput(ReportOutput *output);
