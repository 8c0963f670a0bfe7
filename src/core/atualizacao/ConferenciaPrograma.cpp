/*
 * Decides whether a downloaded file may replace the running executable. Its header is first
 * compared with the running program's, so a file of another kind is refused without being started;
 * only then is it run and its printed version compared with the expected one. The first check that
 * fails ends the sequence with its reason, and an empty string means acceptance.
 */
#include "core/atualizacao/ConferenciaPrograma.h"

#include "core/atualizacao/Atualizacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace Atualizacao {

namespace {

QString g_executavel;

// How long the new program may take to print its version.
constexpr int TempoVerificacaoMs = 15000;

// The bytes of an ELF header that say what runs it: the magic number, the
// class (32/64 bits), the byte order and the machine. Empty when the file is
// not an ELF file.
QByteArray tipoElf(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Bytes 0 to 5 hold the magic number, class and byte order, and bytes 18 and 19 the machine,
    // so 20 bytes suffice.
    const QByteArray cabecalho = f.read(20);
    if (cabecalho.size() < 20 || !cabecalho.startsWith("\x7f"
                                                       "ELF"))
        return {};
    return cabecalho.left(6) + cabecalho.mid(18, 2);
}

} // namespace

QString executavelEmUso()
{
    if (!g_executavel.isEmpty())
        return g_executavel;
    return QCoreApplication::applicationFilePath();
}

void instalarExecutavel(const QString &caminho)
{
    g_executavel = caminho;
}

QString conferirPrograma(const QString &arquivo, const NumeroVersao &esperada)
{
    const QByteArray tipo = tipoElf(arquivo);
    if (tipo.isEmpty())
        return QStringLiteral("o arquivo recebido não é um programa executável");
    // If the running program's header cannot be read, its type is empty and differs from this one,
    // so the file is refused.
    if (tipo != tipoElf(QStringLiteral("/proc/self/exe")))
        return QStringLiteral("o programa recebido é para outro tipo de computador");

    QProcess p;
    p.setProgram(arquivo);
    p.setArguments({QLatin1String(ArgumentoVerificarVersao)});
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(TempoVerificacaoMs))
        return QStringLiteral("o programa recebido não pôde ser executado\n%1").arg(p.errorString());
    if (!p.waitForFinished(TempoVerificacaoMs)) {
        p.kill();
        // Gives the killed process up to a second to end before p is destroyed.
        p.waitForFinished(1000);
        return QStringLiteral("o programa recebido não respondeu ao teste");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("o programa recebido falhou ao ser testado (está danificado ou incompleto)");
    const QString impresso = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    // A printed "1.2" matches an expected 1.2.0, since missing trailing numbers count as 0.
    const NumeroVersao versao = NumeroVersao::ler(impresso);
    if (!versao.valida() || versao.comparar(esperada) != 0)
        return QStringLiteral("o programa recebido informa a versão \"%1\" em vez da %2 anunciada pelo servidor")
            .arg(impresso.left(40), esperada.texto());
    return {};
}

} // namespace Atualizacao
