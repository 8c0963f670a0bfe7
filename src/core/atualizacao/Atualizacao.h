#pragma once

#include "platform/net/ClienteFtp.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class IBDatabase;
class IBTransaction;

// The program's update over FTP: the version published on the update server,
// the new executable swapped in for the running one (the previous one kept
// under a dated name), and the SQL scripts published beside it, run against
// the database.
//
// Server layout (paths from the FTP account's home folder):
//   public_html/downloads/atualizacao_VO-DUv/VersaoFTP.ini       [VersaoFTP] Numero=a.b.c.d
//   public_html/downloads/atualizacao_VO-DUv/atualizacao/VO_DUv  the new executable
//   public_html/downloads/atualizacao_VO-DUv/scripts/*.sql       the scripts, run in name order
// Program folder: "VersaoFTP.ini" (the last one downloaded) and the folder
// "Scripts". Beside the running executable: the backups "VO_DUv_ddmmyyyy"
// ("VO_DUv_ddmmyyyy_2"... for further updates that day).
//
// The server and its account are the settings [Atualizacao] ServidorFtp
// (host or host:port), UsuarioFtp and SenhaFtp. The server must speak explicit
// TLS unless PermitirSemTLS=1; VelocidadeMinima (bytes per second, 1024),
// TempoVelocidadeMinima (seconds, 30) and TempoMaximo (seconds per transfer,
// 1800) bound every transfer.

namespace Atualizacao {

inline constexpr const char *PastaRemota = "public_html/downloads/atualizacao_VO-DUv/";
inline constexpr const char *ArquivoVersaoRemoto = "public_html/downloads/atualizacao_VO-DUv/VersaoFTP.ini";
inline constexpr const char *ExecutavelRemoto = "public_html/downloads/atualizacao_VO-DUv/atualizacao/VO_DUv";
inline constexpr const char *PastaScriptsRemota = "public_html/downloads/atualizacao_VO-DUv/scripts/";
inline constexpr const char *ArquivoVersaoLocal = "VersaoFTP.ini";
inline constexpr const char *NomeExecutavel = "VO_DUv";
inline constexpr const char *PastaScripts = "Scripts";

// The largest executable and script accepted from the server.
inline constexpr qint64 TamanhoMaximoExecutavel = qint64(512) * 1024 * 1024;
inline constexpr qint64 TamanhoMaximoScript = qint64(16) * 1024 * 1024;

// A dotted version ("1.0.10.2"): numbers compared one by one as integers, a
// missing trailing number counting as 0. Text that is not such a version is
// invalid, and an invalid version is never older nor newer than another.
class NumeroVersao {
public:
    static NumeroVersao ler(const QString &texto);
    bool valida() const { return !m_partes.isEmpty(); }
    // Negative, 0 or positive, as this version is older, equal or newer.
    int comparar(const NumeroVersao &outra) const;
    QString texto() const { return m_texto; }

private:
    QList<qint64> m_partes;
    QString m_texto;
};

// True only when both are valid and `servidor` is newer than `atual`.
bool versaoMaisNova(const NumeroVersao &servidor, const NumeroVersao &atual);

// The script's file name when a listing entry (a bare name or a path) names a
// script that may be stored: letters, digits, "_", "-" and "." only, ending in
// ".sql", not starting with "."; nullopt otherwise.
std::optional<QString> nomeScriptSeguro(const QString &entrada);

// "VO_DUv_ddmmyyyy": the previous executable kept by an update on `data`.
QString nomeBackup(const QDate &data);
// The backup name for `data` that no file in `pasta` has yet: nomeBackup, or
// with "_2", "_3"... after it when an earlier update of that day kept one.
QString nomeBackupLivre(const QString &pasta, const QDate &data);

// Receives the progress of the executable's download.
class Progresso {
public:
    virtual ~Progresso() = default;
    virtual void IdFTP1WorkBegin(qint64 esperado) = 0;
    virtual void IdFTP1Work(qint64 recebidos) = 0;
    // Asked about once a second during every transfer of the update (on the
    // thread that runs it); false cancels the transfer.
    virtual bool continuar() { return true; }
};

// The server and its limits from the settings ([Atualizacao]), over `atual`
// (which keeps its time-outs and roots file); an empty host when no server
// is set or the settings cannot be read.
ServidorFtp servidorDasConfiguracoes(ServidorFtp atual = {});

// Called before each block is written to a downloaded file with the file's
// name and the bytes it would then hold; true makes the write fail as on a
// full disk (tests).
using SimulacaoDiscoCheio = std::function<bool(const QString &arquivo, qint64 bytes)>;

// The version published on the server: the version file downloaded into the
// program folder (as "VersaoFTP.ini") and its [VersaoFTP] Numero read.
// `versao` is set only when the file arrived and holds a valid version;
// otherwise `erro` says what went wrong (the transfer, the disk, or a file
// that is no version file). Shows nothing; runs on any thread.
struct ConsultaVersao {
    std::optional<NumeroVersao> versao;
    QString erro;
};
ConsultaVersao consultarVersao(ClienteFtp &cliente, const SimulacaoDiscoCheio &discoCheio = {});

// "Erro ao acessar o servidor de atualização: " and the reason (our cause,
// then curl's text on a "Detalhe: " line when there is one).
QString textoErroAcesso(const QString &motivo);
// That text shown, and written to the audit log on one line.
void informarErroAcesso(const QString &motivo);

struct FalhaScript {
    QString arquivo;  // the script's file name
    QString mensagem; // the runner's message, with the line
};

struct ResultadoScripts {
    QStringList aplicados;
    std::vector<FalhaScript> falhas;
    bool ok() const { return falhas.empty(); }
    // The names of the failed scripts with their messages, one per line.
    QString descricaoFalhas() const;
};

// The update routines over one FTP client. Messages go through the Dialogs
// service; nothing throws.
class Atualizador {
public:
    Atualizador();
    ~Atualizador();

    // The running program's version text, "a.b.c.d".
    QString VersaoAtual;
    // Size in bytes of the new executable on the server; 0 until a download.
    qint64 TamanhoDownload = 0;
    // The version the server announced at the last VersaoFtpNumero; the new
    // program must report it before it is installed.
    NumeroVersao VersaoServidor;
    // The scripts fetched by the last BaixarAtualizacao, in running order.
    QStringList ListaScripts;

    ClienteFtp IdFTP1;

    void setProgresso(Progresso *p) { m_progresso = p; }
    // Called at each step of the swap: 1 before the backup is made, 2 between
    // the backup and the rename, 3 after the rename (tests stop the process
    // there to prove that every moment leaves a whole program).
    std::function<void(int passo)> aoPassoDaTroca;
    SimulacaoDiscoCheio simularDiscoCheio;

    // Server and account from the settings; false when no server is set.
    bool lerServidor();

    // Connects and logs in (disconnecting first). A failure shows "Erro ao
    // acessar o servidor de atualização: " and the reason, and gives false.
    [[nodiscard]] bool ConectarFtp();
    NumeroVersao VersaoAtualNumero() const;
    // Downloads the version file into the program folder and reads its
    // [VersaoFTP] Numero (consultarVersao). A failed transfer or a file that
    // holds no valid version shows the access message with the reason and
    // gives nullopt.
    [[nodiscard]] std::optional<NumeroVersao> VersaoFtpNumero();
    // Downloads the new executable to a temporary file beside the running
    // one (executavelEmUso), checks its size against the server's, marks it
    // executable and proves it runs and reports VersaoServidor
    // (conferirPrograma); downloads the scripts into "Scripts"; and only then
    // keeps the running executable under a backup name of the day that no
    // earlier backup has, and renames the new one over it in one step. Any
    // failure shows "Erro ao baixar a atualização: " and the reason, removes
    // what this run downloaded and leaves the program as it was; false then.
    [[nodiscard]] bool BaixarAtualizacao();
    // Runs each script of ListaScripts (when no download ran in this program,
    // the scripts kept in "Scripts", in name order) in a transaction of its
    // own: a script that runs to its end is committed and deleted; a failing
    // one is rolled back, kept, and written to the audit log with its file and
    // line, and the next script runs. `principal` (the window's transaction)
    // is committed, retaining, before the first.
    ResultadoScripts ExecutarScripts(IBDatabase &banco, IBTransaction *principal);

private:
    bool baixarScripts(QStringList &baixados, QString &erro);
    Progresso *m_progresso = nullptr;
    bool m_listaBaixada = false;
};

} // namespace Atualizacao
