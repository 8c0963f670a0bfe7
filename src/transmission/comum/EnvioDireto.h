#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The two ways the voiding and status requests travel, chosen by the state:
// the authorities of Goiás (52) and São Paulo (35) are called directly and
// their answer is shown, accent-folded on one line, in the settings page's
// memo; every other state goes file to file.
bool usaEnvioDireto(int uf);

// The direct way: the request file's text goes to `chamada` (one of the
// service calls). An answer is read with the XML parser before anything is
// folded: its element `nomeResposta` is found (also in the detailed form,
// request envelope and whole response) and written again behind the UTF-8
// declaration with only its texts and attribute values folded by
// RemoverAcentos, on one line; that text is left in `memo` (when given) and
// written to `saida` without byte-order mark, and the result is true. An
// error text is folded as it stands, left and written the same way, and shows
// its box: the cause alone for a state or an environment without service,
// else the box's own text, the cause, the library's text as detail and what
// to do; the result is false. Throws std::runtime_error when the request cannot be
// read or the reply cannot be written.
bool enviarDireto(const std::function<QString(const QByteArray &)> &chamada, const QString &nomeResposta,
                  const QString &entrada, const QString &saida, QString *memo);
