#pragma once

#include <QString>

// The optional proxy file "proxy_config.res" in the program folder, read only:
// line 1 the proxy address, line 2 the user, line 3 the password.
inline constexpr const char *NomeArquivoProxy = "proxy_config.res";

// Empties the three outputs, then fills them from the file. True when a proxy
// is configured: the file exists, has at least three lines and its first line
// is not blank. Any failure to read gives false.
bool LerConfiguracaoProxy(QString &endereco, QString &usuario, QString &senha);
