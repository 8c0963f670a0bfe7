#pragma once

// The report preview the user sees before printing: every page of the
// document, and "Imprimir" through the system's print dialog. Installed as
// the program's ReportOutput by main when there is a screen.

#include "platform/report/ReportOutput.h"

class PreviewRelatorio final : public ReportOutput {
public:
    void show(const ReportDocument &document) override;
};
