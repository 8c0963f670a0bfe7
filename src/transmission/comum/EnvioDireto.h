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
// service calls); the reply text, folded with RemoverAcentos, is left in
// `memo` (when given) and written to `saida` as one line without byte-order
// mark. Returns true when the reply is an answer (it begins with "<"); an
// error text shows its box ("Valor do parâmetro iUF desconhecido", "Valor do
// parâmetro iTipo desconhecido", "Exception disparada durante transmissão.
// Mensagem: ..." or the transmission error) and gives false.
bool enviarDireto(const std::function<QString(const QByteArray &)> &chamada, const QString &entrada,
                  const QString &saida, QString *memo);
