/*
 * Replaces the running program with a newer one from an FTP server and applies the database
 * scripts published with it. VersaoFtpNumero fetches the server's version and keeps it, and
 * BaixarAtualizacao refuses to start without a valid one. That method downloads and checks the
 * program, fetches the scripts, and only then swaps the files. ExecutarScripts runs the scripts so
 * listed, or those lying in the folder when no download came before; ListaScripts and
 * m_listaBaixada carry this between the two. Downloads are written through GravacaoNoDisco, and
 * access and download failures are both logged and shown.
 */
#include "core/atualizacao/Atualizacao.h"

#include "core/atualizacao/ConferenciaPrograma.h"

#include "core/log/GravarLog.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/DbError.h"
#include "platform/db/IBScript.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Atualizacao {

namespace {

const QString MensagemAcesso = QStringLiteral("Erro ao acessar o servidor de atualização: ");
const QString MensagemDownload = QStringLiteral("Erro ao baixar a atualização: ");

// "; o programa não foi alterado" at the end of our sentence, before the
// library's own text on the lines below it.
QString naoAlterado(const QString &erro)
{
    // "A\nB" becomes "A; o programa não foi alterado\nB"; without a line break the notice goes at
    // the end.
    const qsizetype fim = erro.indexOf(QLatin1Char('\n'));
    const QString aviso = QStringLiteral("; o programa não foi alterado");
    return fim < 0 ? erro + aviso : erro.left(fim) + aviso + erro.mid(fim);
}

// Paths here follow the settings' folder, which need not be the folder of the running executable
// that BaixarAtualizacao replaces.
QString noPrograma(const QString &nome)
{
    return programFolder() + QLatin1Char('/') + nome;
}

QString pastaScriptsLocal()
{
    return noPrograma(QLatin1String(PastaScripts));
}

QString tamanhos(qint64 recebidos, qint64 esperado)
{
    return QStringLiteral("foram recebidos %1 de %2 bytes").arg(recebidos).arg(esperado);
}

// Why a file could not be written: a full disk named as such, with its folder.
QString motivoGravacao(const QFileDevice &arquivo, int erro)
{
    // EDQUOT, a used-up disk quota, is told to the user as a full disk too.
    if (erro == ENOSPC || erro == EDQUOT)
        return QStringLiteral("disco cheio: não há espaço livre na pasta %1")
            .arg(QFileInfo(arquivo.fileName()).absolutePath());
    // Zero means that no system cause was recorded; Qt's own text then serves, or a general phrase
    // if that is empty as well.
    if (erro != 0)
        return QString::fromLocal8Bit(std::strerror(erro));
    return arquivo.errorString().isEmpty() ? QStringLiteral("falha de gravação") : arquivo.errorString();
}

// A downloaded file's writes, straight to the disk (the file is opened
// unbuffered, so a full disk shows at the write that meets it, with its own
// cause), and failing on purpose where a test simulates a full disk.
class GravacaoNoDisco final : public QIODevice {
public:
    // Both arguments are kept by reference and must outlive this object. The file must already be
    // open: only this wrapper is opened here, unbuffered, so that each write reaches writeData at
    // once.
    GravacaoNoDisco(QFileDevice &arquivo, const SimulacaoDiscoCheio &discoCheio)
        : m_arquivo(arquivo), m_discoCheio(discoCheio)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

    // After the last block: whatever the file still holds written out, or
    // the reason why not.
    bool concluir()
    {
        // Cleared first, so that a value left by some earlier call is not reported as the cause of
        // this failure.
        errno = 0;
        if (m_arquivo.flush())
            return true;
        setErrorString(motivoGravacao(m_arquivo, errno));
        return false;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dados, qint64 n) override
    {
        // The simulation is asked before the write, with the total the file would reach: after
        // 65536 bytes, a block of 1000 asks about 66536. A refused block is not written at all.
        if (m_discoCheio && m_discoCheio(m_arquivo.fileName(), m_gravados + n)) {
            setErrorString(motivoGravacao(m_arquivo, ENOSPC));
            return -1;
        }
        errno = 0;
        const qint64 escritos = m_arquivo.write(dados, n);
        // A short write counts as a failure, since the rest of the block is not tried again;
        // m_gravados then stays at the last whole block.
        if (escritos != n) {
            setErrorString(motivoGravacao(m_arquivo, errno));
            return -1;
        }
        m_gravados += n;
        return n;
    }

private:
    QFileDevice &m_arquivo;
    const SimulacaoDiscoCheio &m_discoCheio;
    qint64 m_gravados = 0;
};

// A saved file's commit, with a full disk named as such.
bool gravarArquivo(QSaveFile &arquivo, QString &erro)
{
    // Until commit succeeds, the data lies under a temporary name and a file already at the final
    // name is untouched.
    errno = 0;
    if (arquivo.commit())
        return true;
    erro = QStringLiteral("não foi possível gravar %1: %2").arg(arquivo.fileName(), motivoGravacao(arquivo, errno));
    return false;
}

// Zero and negative values fall back to the default, so TempoMaximo=0 does not mean "no limit".
std::chrono::seconds segundosDaConfiguracao(const IniFile &ini, const char *chave, std::chrono::seconds padrao)
{
    const int n = ini.ReadInteger(QLatin1String(Config::Atualizacao), QLatin1String(chave), int(padrao.count()));
    return n > 0 ? std::chrono::seconds(n) : padrao;
}

} // namespace

// Overwrites the fields that the settings hold and leaves the others of the given server as they
// were. An empty host is the sign of "not configured" that lerServidor tests, which is why
// clearing the host alone is enough when reading fails.
ServidorFtp servidorDasConfiguracoes(ServidorFtp s)
{
    try {
        const IniFile ini(CreateIniFile());
        const QString secao = QLatin1String(Config::Atualizacao);
        s.host = ini.ReadString(secao, QStringLiteral("ServidorFtp"), QString()).trimmed();
        s.usuario = ini.ReadString(secao, QStringLiteral("UsuarioFtp"), QString());
        s.senha = ini.ReadString(secao, QStringLiteral("SenhaFtp"), QString());
        // Only the value 1 permits a connection without TLS; a missing key reads as 0.
        s.permitirSemTls = ini.ReadInteger(secao, QStringLiteral("PermitirSemTLS"), 0) == 1;
        const ServidorFtp padrao;
        const int velocidade = ini.ReadInteger(secao, QStringLiteral("VelocidadeMinima"), int(padrao.velocidadeMinima));
        s.velocidadeMinima = velocidade > 0 ? velocidade : padrao.velocidadeMinima;
        s.tempoVelocidadeMinima = segundosDaConfiguracao(ini, "TempoVelocidadeMinima", padrao.tempoVelocidadeMinima);
        // The default is cut to whole seconds because the settings hold whole seconds.
        s.tempoMaximo = segundosDaConfiguracao(ini, "TempoMaximo",
                                               std::chrono::duration_cast<std::chrono::seconds>(padrao.tempoMaximo));
    } catch (const std::exception &e) {
        // An unreadable settings file names no server.
        s.host.clear();
        GravarLog(QStringLiteral("Atualização: configurações do servidor ilegíveis: ") +
                      QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                  true);
    }
    return s;
}

QString textoErroAcesso(const QString &motivo)
{
    return MensagemAcesso + motivo;
}

// The log gets the text on a single line, while the message box keeps its line breaks.
void informarErroAcesso(const QString &motivo)
{
    const QString texto = textoErroAcesso(motivo);
    GravarLog(QString(texto).replace(QLatin1Char('\n'), QLatin1Char(' ')), true);
    dialogs().showMessage(texto);
}

// Downloads the version file, puts it in the program folder and reads the number back from there.
// The result carries either a valid version or a reason in erro; each early return leaves the
// version unset.
ConsultaVersao consultarVersao(ClienteFtp &cliente, const SimulacaoDiscoCheio &discoCheio)
{
    ConsultaVersao r;
    const QString local = noPrograma(QLatin1String(ArquivoVersaoLocal));
    // The old copy goes first, so that after a failed download no earlier version number is left
    // lying in the folder.
    QFile::remove(local);
    QSaveFile arquivo(local);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        r.erro = QStringLiteral("não foi possível gravar %1: %2").arg(local, motivoGravacao(arquivo, errno));
        return r;
    }
    GravacaoNoDisco gravacao(arquivo, discoCheio);
    qint64 recebidos = 0;
    if (!cliente.Baixar(QLatin1String(ArquivoVersaoRemoto), gravacao, 64 * 1024, {}, recebidos, r.erro))
        return r;
    if (!gravacao.concluir()) {
        r.erro = QStringLiteral("não foi possível gravar %1: %2").arg(local, gravacao.errorString());
        return r;
    }
    // The commit must come before the reading below, which opens the file by its final name.
    if (!gravarArquivo(arquivo, r.erro))
        return r;
    const QString ilegivel = QStringLiteral("o arquivo de versão do servidor (%1) não pôde ser lido: ")
                                 .arg(QLatin1String(ArquivoVersaoRemoto));
    QString numero;
    try {
        const IniFile ini(local);
        numero = ini.ReadString(QStringLiteral("VersaoFTP"), QStringLiteral("Numero"), QString()).trimmed();
    } catch (const std::exception &) {
        r.erro = ilegivel + QStringLiteral("não é um arquivo de configurações");
        return r;
    }
    const NumeroVersao versao = NumeroVersao::ler(numero);
    // An empty number is also invalid, so it is tested first to get its own message. The cut to 40
    // characters keeps the message short whatever the file holds.
    if (numero.isEmpty())
        r.erro = ilegivel + QStringLiteral("não traz a versão em [VersaoFTP] Numero");
    else if (!versao.valida())
        r.erro = ilegivel +
                 QStringLiteral("[VersaoFTP] Numero traz \"%1\", que não é um número de versão").arg(numero.left(40));
    else
        r.versao = versao;
    return r;
}

// Accepts groups of digits parted by dots: "1.10.2" gives the parts 1, 10 and 2, while "1.0b"
// gives none. The text is kept in both cases. Nine digits a part always fit in qint64.
NumeroVersao NumeroVersao::ler(const QString &texto)
{
    NumeroVersao v;
    v.m_texto = texto.trimmed();
    static const QRegularExpression formato(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
    if (!formato.match(v.m_texto).hasMatch())
        return v;
    for (const QString &parte : v.m_texto.split(QLatin1Char('.')))
        v.m_partes << parte.toLongLong();
    return v;
}

// Compares part by part as numbers, so 1.10 is above 1.9. A missing part counts as 0, which makes
// 1.2 equal to 1.2.0.
int NumeroVersao::comparar(const NumeroVersao &outra) const
{
    const qsizetype n = std::max(m_partes.size(), outra.m_partes.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 a = i < m_partes.size() ? m_partes[i] : 0;
        const qint64 b = i < outra.m_partes.size() ? outra.m_partes[i] : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

// Both validity tests are needed: a number without parts compares like 0, so an unreadable current
// version would otherwise make nearly any server version look newer.
bool versaoMaisNova(const NumeroVersao &servidor, const NumeroVersao &atual)
{
    return servidor.valida() && atual.valida() && servidor.comparar(atual) > 0;
}

// Reduces a server's listing entry to a plain file name, so that it cannot lead outside the
// scripts folder: "a/b/001.sql" becomes "001.sql". A leading dot, a space or an ending other than
// lower-case ".sql" gives nullopt; the longest name accepted has 104 characters.
std::optional<QString> nomeScriptSeguro(const QString &entrada)
{
    QString nome = entrada.trimmed();
    const qsizetype barra = nome.lastIndexOf(QLatin1Char('/'));
    if (barra >= 0)
        nome = nome.mid(barra + 1);
    static const QRegularExpression seguro(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,99}\\.sql$"));
    if (!seguro.match(nome).hasMatch())
        return std::nullopt;
    return nome;
}

QString nomeBackup(const QDate &data)
{
    return QLatin1String(NomeExecutavel) + QLatin1Char('_') + data.toString(QStringLiteral("ddMMyyyy"));
}

// Tries the dated name, then the same with _2, _3 and so on. The link test is separate because
// exists() follows links and reports a dangling one as absent, though its name is taken.
QString nomeBackupLivre(const QString &pasta, const QDate &data)
{
    const QString base = nomeBackup(data);
    QString nome = base;
    for (int n = 2;
         QFileInfo::exists(pasta + QLatin1Char('/') + nome) || QFileInfo(pasta + QLatin1Char('/') + nome).isSymLink();
         ++n)
        nome = base + QLatin1Char('_') + QString::number(n);
    return nome;
}

QString ResultadoScripts::descricaoFalhas() const
{
    QStringList linhas;
    for (const FalhaScript &f : falhas)
        linhas << QStringLiteral("%1: %2").arg(f.arquivo, f.mensagem);
    return linhas.join(QLatin1Char('\n'));
}

// The client calls this to learn whether to stop. It looks at m_progresso at each call, so a
// progress object may be set later; without one nothing is interrupted.
Atualizador::Atualizador()
{
    IdFTP1.interromper = [this] { return m_progresso && !m_progresso->continuar(); };
}

Atualizador::~Atualizador() = default;

// Reads the settings anew at each connection, so a changed server takes effect without restarting
// the program.
bool Atualizador::lerServidor()
{
    IdFTP1.configurar(servidorDasConfiguracoes(IdFTP1.servidor()));
    return !IdFTP1.servidor().host.isEmpty();
}

bool Atualizador::ConectarFtp()
{
    QString erro;
    if (!lerServidor()) {
        informarErroAcesso(QStringLiteral("o endereço do servidor não foi configurado ([Atualizacao] ServidorFtp no "
                                          "arquivo de configurações)."));
        return false;
    }
    if (IdFTP1.Conectar(erro))
        return true;
    informarErroAcesso(erro);
    return false;
}

NumeroVersao Atualizador::VersaoAtualNumero() const
{
    return NumeroVersao::ler(VersaoAtual);
}

// A failed query also resets VersaoServidor, so that a number from an earlier query cannot let
// BaixarAtualizacao go ahead.
std::optional<NumeroVersao> Atualizador::VersaoFtpNumero()
{
    const ConsultaVersao r = consultarVersao(IdFTP1, simularDiscoCheio);
    VersaoServidor = r.versao.value_or(NumeroVersao());
    if (!r.versao)
        informarErroAcesso(r.erro);
    return r.versao;
}

// Fetches the scripts in name order. Each finished file is added to baixados at once, so that the
// caller can delete those already in place when a later one fails.
bool Atualizador::baixarScripts(QStringList &baixados, QString &erro)
{
    QStringList entradas;
    if (!IdFTP1.ListarNomes(QLatin1String(PastaScriptsRemota), entradas, erro))
        return false;
    QStringList nomes;
    // Entries that reduce to the same name are fetched once. Refused names are logged only if they
    // end in .sql; other entries are passed over silently.
    for (const QString &entrada : entradas) {
        const std::optional<QString> nome = nomeScriptSeguro(entrada);
        if (nome) {
            if (!nomes.contains(*nome))
                nomes << *nome;
        } else if (entrada.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) {
            GravarLog(QStringLiteral("Atualização: script ignorado, nome não permitido: %1").arg(entrada), true);
        }
    }
    // Published names carry their date and order ("202001010001.sql").
    std::sort(nomes.begin(), nomes.end());
    const QString pasta = pastaScriptsLocal();
    // With nothing to fetch no folder is made, and the method still succeeds with an empty list.
    if (!nomes.isEmpty() && !QDir().mkpath(pasta)) {
        erro = QStringLiteral("não foi possível criar a pasta %1").arg(pasta);
        return false;
    }
    for (const QString &nome : std::as_const(nomes)) {
        const QString remoto = QLatin1String(PastaScriptsRemota) + nome;
        qint64 tamanho = 0;
        if (!IdFTP1.Tamanho(remoto, tamanho, erro))
            return false;
        if (tamanho > TamanhoMaximoScript) {
            erro = QStringLiteral("o script %1 excede o limite de %2 bytes").arg(nome).arg(TamanhoMaximoScript);
            return false;
        }
        const QString local = pasta + QLatin1Char('/') + nome;
        // A return before the commit discards the partial data, so the folder never shows a
        // half-received script under its own name.
        QSaveFile arquivo(local);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            erro = QStringLiteral("não foi possível gravar %1: %2").arg(local, motivoGravacao(arquivo, errno));
            return false;
        }
        GravacaoNoDisco gravacao(arquivo, simularDiscoCheio);
        qint64 recebidos = 0;
        if (!IdFTP1.Baixar(remoto, gravacao, tamanho, {}, recebidos, erro))
            return false;
        // Catches a transfer that ended early without reporting an error.
        if (recebidos != tamanho) {
            erro = QStringLiteral("o script %1 chegou incompleto (%2)").arg(nome, tamanhos(recebidos, tamanho));
            return false;
        }
        if (!gravacao.concluir()) {
            erro = QStringLiteral("não foi possível gravar %1: %2").arg(local, gravacao.errorString());
            return false;
        }
        // On the disk before it takes its name: a power cut leaves the whole
        // script or none.
        QString motivo;
        if (!sincronizarNoDisco(arquivo, &motivo)) {
            erro = QStringLiteral("não foi possível gravar %1 no disco: %2").arg(local, motivo);
            return false;
        }
        if (!gravarArquivo(arquivo, erro))
            return false;
        (void)sincronizarPasta(pasta);
        baixados << local;
    }
    // Set only once all the scripts have arrived; it holds bare names, to which ExecutarScripts
    // adds the folder.
    ListaScripts = nomes;
    return true;
}

// Steps that can fail come before the swap where possible, so a false return leaves the old
// program in place, with the reason already logged and shown.
bool Atualizador::BaixarAtualizacao()
{
    QStringList baixados;
    // Scripts fetched in this attempt must go: ExecutarScripts runs whatever lies in the folder
    // when no download was completed, and would apply them under the old program.
    const auto falhar = [&](const QString &erro) {
        for (const QString &f : std::as_const(baixados))
            QFile::remove(f);
        GravarLog(QString(MensagemDownload + erro).replace(QLatin1Char('\n'), QLatin1Char(' ')), true);
        dialogs().showMessage(MensagemDownload + erro);
        return false;
    };
    // The running program is what gets replaced, wherever it lies; the
    // settings' folder may be another one (VO_DUV_HOME).
    const QString executavel = executavelEmUso();
    const QString pastaExecutavel = QFileInfo(executavel).absolutePath();
    QString erro;
    if (!VersaoServidor.valida())
        return falhar(QStringLiteral("o servidor não informou uma versão válida; o programa não foi alterado"));

    qint64 tamanho = 0;
    if (!IdFTP1.Tamanho(QLatin1String(ExecutavelRemoto), tamanho, erro))
        return falhar(erro);
    // The size is also the count that the finished download must match, so an absent or absurd one
    // ends the update here.
    if (tamanho <= 0 || tamanho > TamanhoMaximoExecutavel)
        return falhar(
            QStringLiteral("o servidor informou um tamanho inválido (%1 bytes) para o novo programa").arg(tamanho));
    TamanhoDownload = tamanho;

    // What an update stopped by force left behind.
    for (const QString &sobra :
         QDir(pastaExecutavel).entryList({QStringLiteral(".VO_DUv.novo.*")}, QDir::Files | QDir::Hidden))
        QFile::remove(pastaExecutavel + QLatin1Char('/') + sobra);
    // Beside the program, so that the final rename stays on one file system.
    // A plain file (not QTemporaryFile, which may keep a descriptor): a file
    // still open for writing cannot be run, and it must run before the swap.
    QFile novo(pastaExecutavel + QStringLiteral("/.VO_DUv.novo.") +
               QString::number(QRandomGenerator::global()->generate64(), 36));
    // Each return before the swap deletes the partial program. The flag is set once the rename has
    // moved the file away.
    bool instalado = false;
    const auto limpar = qScopeGuard([&] {
        if (!instalado)
            QFile::remove(novo.fileName());
    });
    // NewOnly refuses a name that already exists, so nothing else in the folder can be
    // overwritten.
    if (!novo.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return falhar(QStringLiteral("não é possível gravar na pasta do programa %1 (%2); o programa não foi alterado")
                          .arg(pastaExecutavel, motivoGravacao(novo, errno)));
    GravacaoNoDisco gravacao(novo, simularDiscoCheio);
    if (m_progresso)
        m_progresso->IdFTP1WorkBegin(tamanho);
    qint64 recebidos = 0;
    const ClienteFtp::Progresso progresso = [this](qint64 n) {
        if (m_progresso)
            m_progresso->IdFTP1Work(n);
    };
    if (!IdFTP1.Baixar(QLatin1String(ExecutavelRemoto), gravacao, tamanho, progresso, recebidos, erro))
        return falhar(naoAlterado(erro));
    if (recebidos != tamanho)
        return falhar(QStringLiteral("o novo programa chegou incompleto (%1); o programa não foi alterado")
                          .arg(tamanhos(recebidos, tamanho)));
    // What the file object still holds must be written out before the sync below, or the sync
    // would miss it.
    if (!gravacao.concluir())
        return falhar(
            naoAlterado(QStringLiteral("não foi possível gravar %1: %2").arg(novo.fileName(), gravacao.errorString())));
    // The whole program on the disk before it takes the running one's name.
    if (QString motivo; !sincronizarNoDisco(novo, &motivo))
        return falhar(
            naoAlterado(QStringLiteral("não foi possível gravar %1 no disco: %2").arg(novo.fileName(), motivo)));
    // A newly created file has no execute permission, and without it neither the check below nor
    // the next start could run it.
    novo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    // Closed (but kept) so that it can run: a file open for writing cannot.
    novo.close();
    // An empty answer means that the program passed; otherwise it is the reason, and the old
    // program stays.
    if (const QString motivo = conferirPrograma(novo.fileName(), VersaoServidor); !motivo.isEmpty())
        return falhar(naoAlterado(motivo));

    // The scripts come before the swap, so that a new program is not installed without the
    // database changes published with it.
    if (!baixarScripts(baixados, erro))
        return falhar(naoAlterado(erro));

    // The swap. The running program gets a second name first (a hard link,
    // or a copy where links are not possible), under a backup name no earlier
    // update used; then the new one is renamed over it, which replaces it in
    // one step: at every moment the program's name holds a whole program.
    const auto passo = [this](int n) {
        // The hook, when set, is called before the backup (1), before the rename (2) and after the
        // installation (3).
        if (aoPassoDaTroca)
            aoPassoDaTroca(n);
    };
    passo(1);
    const QString nomeCopia = nomeBackupLivre(pastaExecutavel, agora().date());
    const QString backup = pastaExecutavel + QLatin1Char('/') + nomeCopia;
    const bool haviaExecutavel = QFileInfo::exists(executavel);
    // The copy is tried only if the link fails. Both leave the original name in place, and with no
    // program there yet no backup is needed.
    if (haviaExecutavel &&
        ::link(QFile::encodeName(executavel).constData(), QFile::encodeName(backup).constData()) != 0 &&
        !QFile::copy(executavel, backup))
        return falhar(QStringLiteral("não foi possível guardar o programa atual como %1; o programa não foi alterado")
                          .arg(backup));
    passo(2);
    // std::rename replaces an existing target; QFile::rename would refuse.
    if (std::rename(QFile::encodeName(novo.fileName()).constData(), QFile::encodeName(executavel).constData()) != 0) {
        // Taken before the backup is removed, since that call may change errno.
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        if (haviaExecutavel)
            QFile::remove(backup);
        return falhar(
            QStringLiteral("não foi possível instalar o novo programa em %1 (%2); o programa não foi alterado")
                .arg(executavel, motivo));
    }
    instalado = true;
    // The rename itself on the disk.
    (void)sincronizarPasta(pastaExecutavel);
    passo(3);
    // From now on ExecutarScripts trusts ListaScripts, even an empty one, and does not look in the
    // folder.
    m_listaBaixada = true;
    GravarLog(QStringLiteral("Atualização: novo programa %1 instalado em %2 (%3 bytes)%4")
                  .arg(VersaoServidor.texto(), executavel)
                  .arg(tamanho)
                  .arg(haviaExecutavel ? QStringLiteral(", anterior guardado como %1").arg(nomeCopia) : QString()),
              true);
    return true;
}

// Runs each script on its own: a failure is recorded in the result and the next script still runs.
ResultadoScripts Atualizador::ExecutarScripts(IBDatabase &banco, IBTransaction *principal)
{
    ResultadoScripts r;
    QStringList lista = ListaScripts;
    if (!m_listaBaixada) {
        // The scripts left in the folder (kept after a failure, or put there by support).
        lista.clear();
        // Sorted by name, because the names carry the order in which scripts must run.
        const QStringList arquivos =
            QDir(pastaScriptsLocal()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString &a : arquivos)
            if (nomeScriptSeguro(a))
                lista << a;
    }
    if (lista.isEmpty())
        return r;
    // Writes the pending work before the scripts start, but keeps the transaction open for the
    // queries that depend on it.
    if (principal && principal->InTransaction()) {
        try {
            principal->CommitRetaining();
        } catch (const std::exception &e) {
            // The scripts run in transactions of their own all the same.
            GravarLog(QStringLiteral("Atualização: a transação aberta não pôde ser gravada antes dos scripts: ") +
                          QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                      true);
        }
    }
    for (const QString &nome : std::as_const(lista)) {
        const QString caminho = pastaScriptsLocal() + QLatin1Char('/') + nome;
        QString mensagem;
        const std::optional<QByteArray> texto = lerTextoUtf8(caminho);
        if (!texto) {
            mensagem = QStringLiteral("o arquivo %1 não pôde ser lido").arg(caminho);
        } else {
            try {
                IBScript script(banco);
                script.setScript(QString::fromUtf8(*texto));
                // Commits structure changes as they run, so that later statements of the script
                // can use a new table or column.
                script.setAutoDDL(true);
                script.ExecuteScript();
            } catch (const DbError &e) {
                mensagem = e.message();
            } catch (const std::exception &e) {
                mensagem = QString::fromUtf8(e.what());
            }
        }
        // An applied script is deleted so that it does not run twice. A failed one stays in the
        // folder for a later run.
        if (mensagem.isEmpty()) {
            r.aplicados << nome;
            QFile::remove(caminho);
            GravarLog(QStringLiteral("Atualização: script %1 aplicado").arg(nome), true);
        } else {
            r.falhas.push_back({nome, mensagem});
            GravarLog(QStringLiteral("Atualização: falha no script %1 (mantido em %2)").arg(nome, caminho), true);
            GravarLog(mensagem.simplified(), false);
        }
    }
    // Back to the folder as source: a later call without a new download picks up the scripts that
    // failed here.
    ListaScripts.clear();
    m_listaBaixada = false;
    return r;
}

} // namespace Atualizacao
