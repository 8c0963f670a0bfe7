#pragma once

#include <QString>

namespace Atualizacao {

class NumeroVersao;

// The argument that makes the program print its version on standard output
// and end at once, before any window, settings or database.
inline constexpr const char *ArgumentoVerificarVersao = "--verificar-versao";

// The executable an update replaces: the running program's own file
// (wherever the program folder is), or the one installed for tests.
QString executavelEmUso();
// Tests name the file an update replaces; empty restores the running program.
void instalarExecutavel(const QString &caminho);

// Proves that `arquivo` is a program this machine runs and that it is the
// version the server announced: an executable of the running program's own
// kind (ELF class, byte order and machine), which, started with
// ArgumentoVerificarVersao, ends normally within a few seconds printing
// `esperada`. Empty when it is; otherwise why not, in Portuguese.
QString conferirPrograma(const QString &arquivo, const NumeroVersao &esperada);

} // namespace Atualizacao
