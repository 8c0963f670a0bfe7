#pragma once

#include <QString>

// The monthly audit log in the program folder, "QMSLog" + mmyyyy + ".log".
//
// GravarLog appends one line: with `comHora` the date and time, " - " and the
// text; without it a continuation line of 18 blanks, "- " and the text. A new
// month's file starts with a fixed header. A failure to write is shown in the
// application's message box and never reaches the caller: the line is lost and
// the program goes on.
void GravarLog(const QString &texto, bool comHora);

// The current month's log file (for tests and the support tools).
QString arquivoLogAtual();
