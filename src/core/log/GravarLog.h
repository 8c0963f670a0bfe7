#pragma once

#include <QString>

// The monthly audit log in the program folder, "QMSLog" + mmyyyy + ".log".
//
// GravarLog appends one line: with `comHora` the date and time, " - " and the
// text; without it a continuation line of 18 blanks, "- " and the text. A new
// month's file starts with a fixed header. A failure to write is shown in the
// application's message box, with the file and the system's reason, once per
// start for the same file and reason; it never reaches the caller: the line is
// lost and the program goes on.
void GravarLog(const QString &texto, bool comHora);

// Shows an error message (caption "Atenção!", OK) once per start
// (mostrarErroUmaVez): a failure met again and again is told once.
void avisarErroUmaVez(const QString &texto);
// Why writing `arquivo` failed, from the system's reason `erro`: a missing
// folder or one that cannot be written is named as such.
QString motivoGravacao(const QString &arquivo, const QString &erro);

// The current month's log file (for tests and the support tools).
QString arquivoLogAtual();
