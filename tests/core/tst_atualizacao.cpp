// The program update against a local FTP server (pyftpdlib on 127.0.0.1) and
// an embedded database: versions compared number by number, the listing read
// by name, the executable swapped in only when it arrived whole and proved to
// run as the announced version, the swap never leaving the program's name
// without a whole program, and each script in a transaction of its own.

#include "core/atualizacao/Atualizacao.h"
#include "core/atualizacao/ConferenciaPrograma.h"
#include "core/log/GravarLog.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBDatabase.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpsPost.h"
#include "platform/system/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "support/ftp/FtpServidorTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Atualizacao;

namespace {

// The closing slash matters, because file names are appended directly. The same prefix serves to
// publish files, to key the server's scenarios and to find files under the server's root.
const QString Pasta = QStringLiteral("public_html/downloads/atualizacao_VO-DUv/");

// The same size and seed give the same bytes on each run, so whole files can be compared and a
// failure repeats. The array starts uninitialised, which is fine because the loop writes each byte
// before it is returned.
QByteArray binario(int tamanho, quint32 semente)
{
    QByteArray b(tamanho, Qt::Uninitialized);
    QRandomGenerator g(semente);
    for (char &c : b)
        c = char(g.generate() & 0xff);
    return b;
}

// A program that runs here and reports VO_VERSAO_FALSA, made distinct by
// `semente` (bytes after an ELF program's end change nothing of how it runs).
QByteArray programa(quint32 semente, int extra)
{
    // The real program comes first and the filler after it, so the result still starts while its
    // size and content differ by seed. That lets a test tell by a plain byte comparison which
    // program is installed: programaAntigo and programaNovo behave alike when run but are never
    // equal.
    return readAll(QStringLiteral(VO_PROGRAMA_FALSO)) + binario(extra, semente);
}

// Whether the file runs as a program and reports a version.
bool roda(const QString &arquivo)
{
    QProcess p;
    p.start(arquivo, {QLatin1String(ArgumentoVerificarVersao)});
    // A program that cannot start, runs past ten seconds, crashes, returns an error code or prints
    // nothing counts as not running. The version printed is not compared here.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           !p.readAllStandardOutput().trimmed().isEmpty();
}

// Records what the transfer reports. esperado starts at -1 so that a transfer that never announced
// its size differs from one that announced 0. The steps are running totals, not increments:
// atualizacaoCompleta() expects the last one to equal the program's full size.
struct ProgressoGravado final : Progresso {
    qint64 esperado = -1;
    QList<qint64> passos;
    void IdFTP1WorkBegin(qint64 e) override { esperado = e; }
    void IdFTP1Work(qint64 n) override { passos << n; }
};

} // namespace

// Each test row gets its own program folder, dialogs, server and database from init(), and
// cleanup() takes them down. The usual path through Atualizador is ConectarFtp, VersaoFtpNumero,
// BaixarAtualizacao and then ExecutarScripts; preparar() covers the first two. Tests of failures
// stop along that path and then check that the program, its backups, the temporary download and
// the scripts folder are as before.
class TestAtualizacao : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> pasta;
    std::unique_ptr<ScopedDialogs> sd;
    std::unique_ptr<FtpServidorTeste> ftp;
    std::unique_ptr<TestDatabaseFile> arquivoBanco;
    std::unique_ptr<IBDatabase> db;
    // The fixed day gives the backups a name known in advance: 13 December 2026 becomes
    // VO_DUv_13122026. A test that changed this date would have to change the expected names with
    // it.
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    const QByteArray programaAntigo = programa(1, 70 * 1024);
    // Built once with the test object and shared by all rows. Both sizes exceed 64 KiB, which the
    // full-disk case needs in order to fail part of the way through, and the new program exceeds
    // the 100 KiB after which some scenarios cut the transfer.
    const QByteArray programaNovo = programa(2, 300 * 1024 + 17);

    // Writes the address of the server currently held in ftp, so it has to run after that server
    // has started and again whenever it is replaced. The other keys of the section are left alone,
    // which lets a test add its own limits or permissions.
    void configurar(const QString &usuario, const QString &senha)
    {
        IniFile ini(CreateIniFile());
        ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("ServidorFtp"), ftp->endereco());
        ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("UsuarioFtp"), usuario);
        ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("SenhaFtp"), senha);
    }
    // The test PKI's server certificate and key, for a server over TLS.
    static QStringList certificadoTls()
    {
        // With the variable unset the path becomes /servidor/server.crt, so callers test that the
        // file exists before starting a server. The first element is the certificate and the
        // second the key.
        const QString pki = qEnvironmentVariable("VO_SEFAZ_PKI");
        return {pki + QStringLiteral("/servidor/server.crt"), pki + QStringLiteral("/servidor/server.key")};
    }
    // A server that speaks no TLS in place of the usual one, the same files published.
    void servidorSemTls()
    {
        // The new server has its own address and an empty set of files, which is why the settings
        // are written and the files published again after the swap. Anything a test published
        // earlier is gone, so its own files must be published after this call.
        ftp = std::make_unique<FtpServidorTeste>();
        QVERIFY2(ftp->iniciado(), qPrintable(ftp->erro()));
        configurar(QStringLiteral("atualiza"), QStringLiteral("segredo"));
        publicarPadrao();
    }
    void publicarPadrao()
    {
        ftp->publicar(Pasta + QStringLiteral("VersaoFTP.ini"), "[VersaoFTP]\r\nNumero=1.0.10.2\r\n");
        ftp->publicar(Pasta + QStringLiteral("atualizacao/VO_DUv"), programaNovo);
        // The second script inserts into the table this one creates, so applying them out of name
        // order would make the second fail. Their rows, 1 and 2, show afterwards which scripts
        // took effect.
        ftp->publicar(Pasta + QStringLiteral("scripts/202001010001.sql"),
                      "CREATE TABLE ATUALIZACAO_T (ID INTEGER);\nINSERT INTO ATUALIZACAO_T VALUES (1);\n");
        ftp->publicar(Pasta + QStringLiteral("scripts/202001010002.sql"), "INSERT INTO ATUALIZACAO_T VALUES (2);\n");
        // Names that must never reach the scripts folder.
        ftp->publicar(Pasta + QStringLiteral("scripts/leia me.sql"), "DROP TABLE PEDIDOS;\n");
        ftp->publicar(Pasta + QStringLiteral("scripts/notas.txt"), "texto");
    }
    QString noPrograma(const QString &nome) const { return pasta->file(nome); }
    // Connected, with the server's version read, as the update command does.
    void preparar(Atualizador &a)
    {
        // The running version is given by hand in place of the test binary's own. The server's
        // version has to be read before a download, since BaixarAtualizacao() refuses to install
        // when no valid one is known. Tests that make the transfer fail set their scenario after
        // this call, so that these two steps still succeed.
        a.VersaoAtual = QStringLiteral("1.0.9.30");
        QVERIFY(a.ConectarFtp());
        QVERIFY(a.VersaoFtpNumero());
    }
    QStringList backups(const QString &pastaExecutavel) const
    {
        // The underscore in the pattern leaves out VO_DUv itself, and the star also takes in the
        // numbered copies of a day, such as VO_DUv_13122026_2.
        return QDir(pastaExecutavel).entryList({QStringLiteral("VO_DUv_*")}, QDir::Files, QDir::Name);
    }
    QString valor(const QString &sql) { return firstValue(*db, sql); }
    bool tabelaExiste()
    {
        // RDB$RELATIONS is Firebird's own list of tables. The name is in capitals because names
        // created without quotes are stored that way. Asking the catalogue avoids the error that a
        // select on a missing table would raise.
        return valor(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'ATUALIZACAO_T'")) ==
               QLatin1String("1");
    }
    QStringList sobras() const
    {
        // The temporary download begins with a dot, so QDir lists it only with the Hidden filter.
        // Without that filter this list would be empty even with a leftover in the folder, and the
        // checks on it would prove nothing.
        return QDir(pasta->path()).entryList({QStringLiteral(".VO_DUv.novo*")}, QDir::Files | QDir::Hidden);
    }
    QStringList scriptsLocais() const
    {
        // A Scripts folder that does not exist gives an empty list, the same as an empty one, so
        // the tests need not know whether the download created it.
        return QDir(noPrograma(QStringLiteral("Scripts"))).entryList(QDir::Files, QDir::Name);
    }

private slots:
    // Qt calls this before each data row, not once for a whole test function, so a row that swaps
    // the program or changes the environment does not affect the next.
    void init()
    {
        // The tables of versions and names need no server.
        const QByteArray funcao = QTest::currentTestFunction();
        // The comparison is by function name, so renaming one of these tests means changing it
        // here too. tlsQuandoOferecido() builds its own folder, dialogs and server, because it
        // must begin without the test CA among the roots. cleanup() still runs for all three, and
        // resetting empty pointers does nothing.
        if (funcao == "versoes" || funcao == "nomesDaListagem" || funcao == "tlsQuandoOferecido")
            return;
        pasta = std::make_unique<TempProgramFolder>();
        sd = std::make_unique<ScopedDialogs>();
        installClock(&relogio);
        // The server speaks explicit TLS with the test PKI's certificate, whose
        // CA goes among the extra roots beside the program.
        const QStringList tls = certificadoTls();
        QVERIFY2(QFile::exists(tls[0]), "the test certificates (fixture sefaz_pki) are not there");
        // The CA lies beside the server certificate and has to be in place before the first
        // connection, or the session would be refused as coming from an unknown root. QFile::copy
        // does not overwrite, so the check also relies on the folder being new.
        QVERIFY(QFile::copy(QFileInfo(tls[0]).absolutePath() + QStringLiteral("/ca.crt"), arquivoRaizesExtras()));
        ftp = std::make_unique<FtpServidorTeste>(QStringLiteral("atualiza"), QStringLiteral("segredo"), 240, tls);
        QVERIFY2(ftp->iniciado(), qPrintable(ftp->erro()));
        arquivoBanco = std::make_unique<TestDatabaseFile>();
        db = std::make_unique<IBDatabase>();
        openEmbedded(*db, arquivoBanco->path());
        QFile f(noPrograma(QStringLiteral("VO_DUv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(programaAntigo);
        f.close();
        // The execute permission is added after the file is closed and complete.
        // interrompidaNaTroca() runs this file as a program when the update was killed before the
        // rename, so content alone would not be enough.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        // The program the update replaces is this folder's, not the test itself.
        instalarExecutavel(noPrograma(QStringLiteral("VO_DUv")));
        // The fake program inherits this from the environment and prints it as its version. It is
        // set again for each row because programaRecusado() changes it and nothing restores it
        // afterwards.
        qputenv("VO_VERSAO_FALSA", "1.0.10.2");
        configurar(QStringLiteral("atualiza"), QStringLiteral("segredo"));
        publicarPadrao();
    }
    void cleanup()
    {
        // Taken down roughly in reverse of init(). The connection closes before its database file
        // goes, the clock is detached from the fixture, and the program folder goes last because
        // the settings, the log and the programs lie in it. The empty name withdraws the program
        // set in init().
        instalarExecutavel(QString());
        db.reset();
        arquivoBanco.reset();
        ftp.reset();
        installClock(nullptr);
        sd.reset();
        pasta.reset();
    }

    void versoes_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("atual");
        QTest::addColumn<bool>("oferece");
        QTest::newRow("later build") << "1.0.3.26"
                                     << "1.0.3.25" << true;
        QTest::newRow("equal") << "1.0.3.25"
                               << "1.0.3.25" << false;
        QTest::newRow("older") << "1.0.3.24"
                               << "1.0.3.25" << false;
        // Read from the left, 1 and 0 tie and 10 against 9 decides. Compared as text, "10" would
        // sort before "9" and the update would not be offered.
        QTest::newRow("10 after 9, not as text") << "1.0.10.2"
                                                 << "1.0.9.30" << true;
        // The first part settles it: 2 beats 1 whatever follows. Joined into single numbers these
        // would be 2000 and 1999999, and the order would be reversed.
        QTest::newRow("fewer digits overall is still newer") << "2.0.0.0"
                                                             << "1.99.99.99" << true;
        QTest::newRow("beyond 16 bits") << "4.0.0.0"
                                        << "3.27.67.99" << true;
        QTest::newRow("missing numbers count as 0") << "1.0"
                                                    << "1.0.0.0" << false;
        QTest::newRow("one more number") << "1.0.0.0.1"
                                         << "1.0.0.0" << true;
        QTest::newRow("blanks around") << " 1.0.0.46 "
                                       << "1.0.0.45" << true;
        QTest::newRow("not a number") << "abc"
                                      << "1.0.0.45" << false;
        QTest::newRow("empty") << ""
                               << "1.0.0.45" << false;
        QTest::newRow("empty part") << "1..0.46"
                                    << "1.0.0.45" << false;
        QTest::newRow("sign") << "-1.0.0.46"
                              << "1.0.0.45" << false;
        QTest::newRow("letters in a part") << "1.0.0.46b"
                                           << "1.0.0.45" << false;
        // The server's number is valid here, but without a known running version nothing can be
        // called newer, so no update is offered.
        QTest::newRow("running version unknown") << "1.0.0.46"
                                                 << "" << false;
    }
    void versoes()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, atual);
        QFETCH(bool, oferece);
        QCOMPARE(versaoMaisNova(NumeroVersao::ler(servidor), NumeroVersao::ler(atual)), oferece);
    }

    void nomesDaListagem_data()
    {
        // The input is one line of the server's listing and the second column the file name taken
        // from it. An empty expected name means the entry is refused.
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("nome");
        QTest::newRow("bare name") << "202001010001.sql"
                                   << "202001010001.sql";
        // The folders are cut off up to the last slash, since some servers list full paths. What
        // remains has to pass the same rules as a bare name, so the row with the folder alone ends
        // in nothing.
        QTest::newRow("with the remote folder") << "public_html/downloads/atualizacao_VO-DUv/scripts/a.sql"
                                                << "a.sql";
        QTest::newRow("short name kept whole") << "a.sql"
                                               << "a.sql";
        QTest::newRow("long name kept whole") << "2020010100010002_clientes.sql"
                                              << "2020010100010002_clientes.sql";
        QTest::newRow("trailing CR of the listing") << "b-1.sql\r"
                                                    << "b-1.sql";
        QTest::newRow("not a script") << "leiame.txt"
                                      << "";
        QTest::newRow("blank") << "leia me.sql"
                               << "";
        QTest::newRow("hidden") << ".x.sql"
                                << "";
        QTest::newRow("only the extension") << ".sql"
                                            << "";
        QTest::newRow("parent folder") << ".."
                                       << "";
        // The backslash is not treated as a separator: the name is refused whole and not reduced
        // to x.sql.
        QTest::newRow("backslash path") << "..\\..\\x.sql"
                                        << "";
        QTest::newRow("shell characters") << "a;rm.sql"
                                          << "";
        QTest::newRow("accented") << "atualização.sql"
                                  << "";
        QTest::newRow("folder only") << "public_html/downloads/"
                                     << "";
    }
    void nomesDaListagem()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, nome);
        // A refusal is an empty optional, turned here into a null QString. Qt treats null and
        // empty strings as equal, so it matches the "" of the table.
        QCOMPARE(nomeScriptSeguro(entrada).value_or(QString()), nome);
    }

    // Newer version: the executable swapped in with the dated backup, the
    // scripts applied in name order and deleted; a second update on the same
    // day replaces that day's backup.
    void atualizacaoCompleta()
    {
        Atualizador a;
        ProgressoGravado progresso;
        // Set before the download, since the sizes and steps checked below are reported while the
        // transfer runs.
        a.setProgresso(&progresso);
        a.VersaoAtual = QStringLiteral("1.0.9.30");
        QVERIFY(a.ConectarFtp());
        const std::optional<NumeroVersao> servidor = a.VersaoFtpNumero();
        QVERIFY(servidor);
        QCOMPARE(servidor->texto(), QStringLiteral("1.0.10.2"));
        QVERIFY(versaoMaisNova(*servidor, a.VersaoAtualNumero()));
        // Reading the version leaves the server's file beside the program, where it is found under
        // its own name.
        QVERIFY(QFile::exists(noPrograma(QStringLiteral("VersaoFTP.ini"))));

        QVERIFY(a.BaixarAtualizacao());
        QCOMPARE(sd->d.texts(), QStringList());
        // Inside TLS on both channels.
        QVERIFY(a.IdFTP1.Protegido());
        QStringList comandos;
        for (const QJsonObject &c : ftp->comandos())
            comandos << (c.value("cmd").toString() + QLatin1Char(' ') + c.value("arg").toString()).trimmed();
        // AUTH as the very first command means that the login follows inside TLS. PROT P asks for
        // the data connections to be encrypted too; without it the control channel alone would be
        // protected.
        QVERIFY2(comandos.value(0).startsWith(QStringLiteral("AUTH")) && comandos.contains(QStringLiteral("PROT P")),
                 qPrintable(comandos.join(QLatin1String(", "))));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaNovo);
        QVERIFY(QFileInfo(noPrograma(QStringLiteral("VO_DUv"))).isExecutable());
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv_13122026"))), programaAntigo);
        QCOMPARE(sobras(), QStringList());
        // Both the size and the progress refer to the program alone: the two scripts fetched in
        // the same update do not add to them.
        QCOMPARE(a.TamanhoDownload, qint64(programaNovo.size()));
        QCOMPARE(progresso.esperado, qint64(programaNovo.size()));
        QVERIFY(!progresso.passos.isEmpty());
        QCOMPARE(progresso.passos.last(), qint64(programaNovo.size()));
        // Four files were published in the scripts folder. "leia me.sql" is left out for its blank
        // and notas.txt for its extension, and the local folder holds exactly the files in the
        // list.
        QCOMPARE(a.ListaScripts, QStringList({"202001010001.sql", "202001010002.sql"}));
        QCOMPARE(scriptsLocais(), a.ListaScripts);

        const ResultadoScripts r = a.ExecutarScripts(*db, nullptr);
        QVERIFY2(r.ok(), qPrintable(r.descricaoFalhas()));
        QCOMPARE(r.aplicados, QStringList({"202001010001.sql", "202001010002.sql"}));
        // The inner select puts the rows in order before LIST joins them, so the text compared
        // does not depend on how the database returns them.
        QCOMPARE(valor(QStringLiteral("select list(ID, ',') from (select ID from ATUALIZACAO_T order by ID)")),
                 QStringLiteral("1,2"));
        QCOMPARE(scriptsLocais(), QStringList());

        // The same day again, with yet another program and no scripts.
        const QByteArray terceiro = programa(3, 5000);
        ftp->publicar(Pasta + QStringLiteral("atualizacao/VO_DUv"), terceiro);
        // The scripts are deleted directly in the server's folder, so that the next listing holds
        // no acceptable name and ListaScripts must come back empty, not keep the two of the first
        // update.
        QFile::remove(ftp->raiz() + QLatin1Char('/') + Pasta + QStringLiteral("scripts/202001010001.sql"));
        QFile::remove(ftp->raiz() + QLatin1Char('/') + Pasta + QStringLiteral("scripts/202001010002.sql"));
        QVERIFY(a.ConectarFtp());
        QVERIFY(a.BaixarAtualizacao());
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), terceiro);
        // Each update of the day keeps its own copy: the first program is not lost.
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv_13122026"))), programaAntigo);
        // The second copy of a day takes the suffix _2 and holds the program installed in between,
        // while the name without a suffix stays with the one that was there first.
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv_13122026_2"))), programaNovo);
        QCOMPARE(a.ListaScripts, QStringList());
        QVERIFY(a.ExecutarScripts(*db, nullptr).aplicados.isEmpty());
    }

    // A failing script is rolled back, kept, logged with its file and line;
    // the scripts after it still run.
    void scriptComFalha()
    {
        ftp->publicar(Pasta + QStringLiteral("scripts/202001010002.sql"),
                      "INSERT INTO ATUALIZACAO_T VALUES (20);\n\nINSERT INTO TABELA_QUE_NAO_EXISTE VALUES (1);\n");
        ftp->publicar(Pasta + QStringLiteral("scripts/202001010003.sql"), "INSERT INTO ATUALIZACAO_T VALUES (3);\n");
        Atualizador a;
        preparar(a);
        QVERIFY(a.BaixarAtualizacao());
        const ResultadoScripts r = a.ExecutarScripts(*db, nullptr);
        // Script 3 is applied although script 2 failed before it. Only the failed one remains in
        // the local folder, since applied scripts are deleted there.
        QCOMPARE(r.aplicados, QStringList({"202001010001.sql", "202001010003.sql"}));
        QCOMPARE(int(r.falhas.size()), 1);
        QCOMPARE(r.falhas[0].arquivo, QStringLiteral("202001010002.sql"));
        QVERIFY2(r.falhas[0].mensagem.contains(QStringLiteral("linha 3")), qPrintable(r.falhas[0].mensagem));
        QVERIFY(r.descricaoFalhas().startsWith(QStringLiteral("202001010002.sql: ")));
        // The failed script's first insert went with it.
        QCOMPARE(valor(QStringLiteral("select list(ID, ',') from (select ID from ATUALIZACAO_T order by ID)")),
                 QStringLiteral("1,3"));
        QCOMPARE(scriptsLocais(), QStringList({"202001010002.sql"}));
        const QByteArray log = readAll(arquivoLogAtual());
        QVERIFY2(log.contains("202001010002.sql") && log.contains("linha 3"), log.constData());

        // Run again from the folder (the support command): it fails the same
        // way and stays; nothing else runs twice.
        const ResultadoScripts again = a.ExecutarScripts(*db, nullptr);
        QCOMPARE(again.aplicados, QStringList());
        QCOMPARE(int(again.falhas.size()), 1);
        QCOMPARE(valor(QStringLiteral("select count(*) from ATUALIZACAO_T")), QStringLiteral("2"));
    }

    // A download that does not arrive whole changes nothing: the program, its
    // backup, the scripts folder and the database stay as they were.
    void downloadIncompleto_data()
    {
        // Each scenario maps a fault of the server to the remote path it strikes and a value in
        // bytes, so the other files are served normally. An empty motivo means that no particular
        // text is required beyond the general message.
        QTest::addColumn<QJsonObject>("cenario");
        QTest::addColumn<QString>("motivo");
        const QString exe = Pasta + QStringLiteral("atualizacao/VO_DUv");
        const QString script = Pasta + QStringLiteral("scripts/202001010002.sql");
        QTest::newRow("program shorter than announced")
            << QJsonObject{{"tamanho_anunciado", QJsonObject{{exe, programaNovo.size() + 4096}}}}
            << "atualizacao/VO_DUv";
        QTest::newRow("server stops mid-transfer")
            << QJsonObject{{"parar_apos", QJsonObject{{exe, 100 * 1024}}}} << "atualizacao/VO_DUv";
        // The program itself arrives whole in this row and the next, and still it must not be
        // installed: the swap has to wait until the scripts are complete too. The script has 38
        // bytes, far from the 4000 announced here and cut after 10 in the row below.
        QTest::newRow("script shorter than announced")
            << QJsonObject{{"tamanho_anunciado", QJsonObject{{script, 4000}}}} << "202001010002.sql";
        QTest::newRow("server stops in a script") << QJsonObject{{"parar_apos", QJsonObject{{script, 10}}}} << "";
    }
    void downloadIncompleto()
    {
        QFETCH(QJsonObject, cenario);
        QFETCH(QString, motivo);
        Atualizador a;
        preparar(a);
        // Set after preparar(), so that connecting and reading the version go normally and the
        // fault strikes in the download.
        ftp->setCenario(cenario);
        QVERIFY(!a.BaixarAtualizacao());
        const QStringList textos = sd->d.texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].startsWith(QStringLiteral("Erro ao baixar a atualização: ")), qPrintable(textos[0]));
        QVERIFY2(textos[0].contains(QStringLiteral("o programa não foi alterado")), qPrintable(textos[0]));
        if (!motivo.isEmpty())
            QVERIFY2(textos[0].contains(motivo), qPrintable(textos[0]));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaAntigo);
        QVERIFY(!QFile::exists(noPrograma(QStringLiteral("VO_DUv_13122026"))));
        QCOMPARE(sobras(), QStringList());
        QCOMPARE(scriptsLocais(), QStringList());
        // Running the scripts after the failed download finds none to apply. The missing table
        // confirms it in the database, since the first script would have created it.
        QVERIFY(a.ExecutarScripts(*db, nullptr).aplicados.isEmpty());
        QVERIFY(!tabelaExiste());
    }

    void acessoRecusado_data()
    {
        // An empty servidor keeps the address of the running server, and "-" stands for a blank
        // setting. Anything else is written as the address.
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("detalhe"); // curl's text on the "Detalhe: " line; empty: no such line
        QTest::newRow("wrong password") << ""
                                        << "errada"
                                        << "recusou o usuário ou a senha: confira UsuarioFtp e SenhaFtp"
                                        << "Access denied";
        QTest::newRow("no server set") << "-"
                                       << "segredo"
                                       << "ServidorFtp"
                                       << "";
        // Port 1 on the local machine has no listener, so the connection is refused at once and
        // the row needs no timeout.
        QTest::newRow("nobody listening") << "127.0.0.1:1"
                                          << "segredo"
                                          << "recusou a conexão ou não responde: verifique a conexão com a internet"
                                          << "Failed to connect to 127.0.0.1 port 1";
    }
    void acessoRecusado()
    {
        QFETCH(QString, servidor);
        QFETCH(QString, senha);
        QFETCH(QString, motivo);
        QFETCH(QString, detalhe);
        configurar(QStringLiteral("atualiza"), senha);
        // Written after configurar(), which would otherwise put the running server's address back
        // over it.
        if (!servidor.isEmpty()) {
            IniFile ini(CreateIniFile());
            ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("ServidorFtp"),
                            servidor == QLatin1String("-") ? QString() : servidor);
        }
        Atualizador a;
        QVERIFY(!a.ConectarFtp());
        QVERIFY(!a.IdFTP1.Conectado());
        const QStringList textos = sd->d.texts();
        QCOMPARE(textos.size(), 1);
        // The cause has to be on the first line, before any line break, so that the curl text
        // below it cannot satisfy the check by chance.
        QVERIFY2(textos[0].startsWith(QStringLiteral("Erro ao acessar o servidor de atualização: ")) &&
                     textos[0].section(QLatin1Char('\n'), 0, 0).contains(motivo),
                 qPrintable(textos[0]));
        if (detalhe.isEmpty())
            QVERIFY2(!textos[0].contains(QLatin1Char('\n')), qPrintable(textos[0]));
        else
            QVERIFY2(textos[0].section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("Detalhe: ") + detalhe),
                     qPrintable(textos[0]));
        // The audit log keeps the whole text on one line.
        const QString log = QString::fromUtf8(readAll(arquivoLogAtual()));
        // The dialog may have two lines but the log entry has one, so the line break is replaced
        // by a blank before searching for the text.
        QVERIFY2(log.contains(QString(textos[0]).replace(QLatin1Char('\n'), QLatin1Char(' '))), qPrintable(log));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaAntigo);
    }

    // A server that offers explicit TLS gets the session inside it, verified
    // against the roots beside the program; an unknown root refuses it.
    void tlsQuandoOferecido()
    {
        const QString pki = qEnvironmentVariable("VO_SEFAZ_PKI");
        // Without the certificates this test is skipped, whereas init() makes the tests that
        // depend on them fail.
        if (pki.isEmpty() || !QFile::exists(pki + QStringLiteral("/servidor/server.crt")))
            QSKIP("the test certificates (fixture sefaz_pki) are not there");
        TempProgramFolder programa;
        ScopedDialogs dialogos;
        FtpServidorTeste servidor(
            QStringLiteral("atualiza"), QStringLiteral("segredo"), 120,
            {pki + QStringLiteral("/servidor/server.crt"), pki + QStringLiteral("/servidor/server.key")});
        QVERIFY2(servidor.iniciado(), qPrintable(servidor.erro()));
        servidor.publicar(Pasta + QStringLiteral("VersaoFTP.ini"), "[VersaoFTP]\r\nNumero=2.0.0.0\r\n");
        {
            IniFile ini(CreateIniFile());
            ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("ServidorFtp"), servidor.endereco());
            ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("UsuarioFtp"), QStringLiteral("atualiza"));
            ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("SenhaFtp"), QStringLiteral("segredo"));
        }
        {
            Atualizador a;
            // The CA is not yet beside the program, so curl cannot verify the certificate and the
            // connection must fail, not fall back to a session in the clear. The inner block ends
            // this Atualizador before the root is added; the second one starts afresh.
            QVERIFY(!a.ConectarFtp());
            QVERIFY2(dialogos.d.texts().value(0).contains(QStringLiteral("A conexão segura com o servidor de "
                                                                         "atualização")) &&
                         dialogos.d.texts().value(0).contains(QStringLiteral("\nDetalhe: SSL certificate problem")),
                     qPrintable(dialogos.d.texts().value(0)));
        }
        QVERIFY(QFile::copy(pki + QStringLiteral("/servidor/ca.crt"),
                            programa.file(QStringLiteral("raizes_icp_brasil.pem"))));
        // Drops the message of the refused attempt, so that the empty list expected below speaks
        // for the second connection alone.
        dialogos.d.clear();
        Atualizador a;
        QVERIFY2(a.ConectarFtp(), qPrintable(dialogos.d.texts().join(QLatin1Char('\n'))));
        QVERIFY(a.IdFTP1.Protegido());
        QVERIFY(dialogos.d.texts().isEmpty());
        // The transfers over TLS run in the other tests of this file.
    }

    // A program that would not run here, or is not the version announced, is
    // never installed: the program and its folder stay as they were and the
    // message says why.
    void programaRecusado_data()
    {
        QTest::addColumn<QByteArray>("publicado");
        QTest::addColumn<QByteArray>("versaoImpressa");
        QTest::addColumn<QString>("motivo");
        const QByteArray bom = programa(2, 1000);
        // Changing the copy leaves bom intact, because QByteArray detaches on the first write. The
        // next rows still publish the unchanged program.
        QByteArray outraMaquina = bom;
        // The field takes two bytes, low byte first, so 0xb7 followed by 0 reads as 183.
        outraMaquina[18] = char(0xb7); // e_machine: AArch64
        outraMaquina[19] = 0;
        // One third of the program is published as a complete file, so the announced and received
        // sizes agree. The size check cannot catch it, and the refusal has to come from trying to
        // run it.
        QTest::newRow("truncated, size as announced")
            << bom.left(bom.size() / 3) << QByteArray("1.0.10.2") << "falhou ao ser testado";
        // Run by a shell, this would print exactly the expected version. It is refused for what
        // kind of file it is, before its answer could count.
        QTest::newRow("shell script") << QByteArray("#!/bin/sh\necho 1.0.10.2\n") << QByteArray("1.0.10.2")
                                      << "não é um programa executável";
        QTest::newRow("another architecture") << outraMaquina << QByteArray("1.0.10.2") << "outro tipo de computador";
        QTest::newRow("another version") << bom << QByteArray("1.0.10.1")
                                         << "informa a versão \"1.0.10.1\" em vez da 1.0.10.2";
        QTest::newRow("prints garbage") << bom << QByteArray("Segmentation fault") << "em vez da 1.0.10.2";
    }
    void programaRecusado()
    {
        QFETCH(QByteArray, publicado);
        QFETCH(QByteArray, versaoImpressa);
        QFETCH(QString, motivo);
        ftp->publicar(Pasta + QStringLiteral("atualizacao/VO_DUv"), publicado);
        // The environment has to change before the download, because BaixarAtualizacao() starts
        // the received program and that process inherits the value.
        qputenv("VO_VERSAO_FALSA", versaoImpressa);
        Atualizador a;
        preparar(a);
        QVERIFY(!a.BaixarAtualizacao());
        const QStringList textos = sd->d.texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].startsWith(QStringLiteral("Erro ao baixar a atualização: ")) && textos[0].contains(motivo) &&
                     textos[0].contains(QStringLiteral("o programa não foi alterado")),
                 qPrintable(textos[0]));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaAntigo);
        // No backup may be left either: the received program is tested before the installed one is
        // copied aside.
        QCOMPARE(backups(pasta->path()), QStringList());
        QCOMPARE(sobras(), QStringList());
        QCOMPARE(scriptsLocais(), QStringList());
    }

    // A version file whose number is no version installs nothing.
    void versaoIlegivelNaoInstala()
    {
        ftp->publicar(Pasta + QStringLiteral("VersaoFTP.ini"), "[VersaoFTP]\r\nNumero=versao nova\r\n");
        Atualizador a;
        a.VersaoAtual = QStringLiteral("1.0.9.30");
        QVERIFY(a.ConectarFtp());
        QVERIFY(!a.VersaoFtpNumero());
        // VersaoFtpNumero() has already shown its own message. Clearing it makes the first text
        // below the one from BaixarAtualizacao(), which must refuse by itself even if the caller
        // ignores the missing version.
        sd->d.clear();
        QVERIFY(!a.BaixarAtualizacao());
        QVERIFY2(sd->d.texts().value(0).contains(QStringLiteral("versão válida")), qPrintable(sd->d.texts().value(0)));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaAntigo);
    }

    // The program replaced is the running one wherever it lies (the settings
    // may live in another folder, VO_DUV_HOME); its backup goes beside it.
    void executavelForaDaPastaDosDados()
    {
        QTemporaryDir instalacao;
        const QString exe = instalacao.filePath(QStringLiteral("VO_DUv"));
        // QFile::copy keeps the permissions, so the program in the new folder can be run like the
        // original. instalarExecutavel() then makes that copy the one to be replaced, until
        // cleanup() withdraws it.
        QVERIFY(QFile::copy(noPrograma(QStringLiteral("VO_DUv")), exe));
        instalarExecutavel(exe);
        Atualizador a;
        preparar(a);
        QVERIFY2(a.BaixarAtualizacao(), qPrintable(sd->d.texts().join('\n')));
        QCOMPARE(readAll(exe), programaNovo);
        QVERIFY(roda(exe));
        QCOMPARE(readAll(instalacao.filePath(QStringLiteral("VO_DUv_13122026"))), programaAntigo);
        // The program of the same name in the data folder is untouched and gets no backup, so the
        // replacement follows the registered executable and not the settings folder.
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaAntigo);
        QCOMPARE(backups(pasta->path()), QStringList());
        const QByteArray log = readAll(arquivoLogAtual());
        QVERIFY2(log.contains(exe.toUtf8()) && log.contains("VO_DUv_13122026"), log.constData());
    }

    // The update killed at any moment of the swap leaves a whole program that
    // starts under the program's name; the next update completes.
    void interrompidaNaTroca_data()
    {
        // The number is the one aoPassoDaTroca receives as the swap advances; the child kills
        // itself when it reaches this value.
        QTest::addColumn<int>("passo");
        QTest::newRow("before the backup") << 1;
        QTest::newRow("between backup and rename") << 2;
        QTest::newRow("after the rename") << 3;
    }
    void interrompidaNaTroca()
    {
        QFETCH(int, passo);
        // The update runs in a child process so that it can be killed for real while the test goes
        // on. The child works on the same folder and server, and what it leaves on disk is what
        // the parent examines.
        const pid_t filho = fork();
        QVERIFY(filho >= 0);
        if (filho == 0) {
            Atualizador a;
            a.VersaoAtual = QStringLiteral("1.0.9.30");
            a.aoPassoDaTroca = [passo](int p) {
                if (p == passo)
                    raise(SIGKILL);
            };
            const bool ok = a.ConectarFtp() && a.VersaoFtpNumero() && a.BaixarAtualizacao();
            // _exit skips the destructors and exit handlers inherited from the parent, which could
            // otherwise take down the folder, the server or the database the parent still uses.
            _exit(ok ? 0 : 1);
        }
        int estado = 0;
        QCOMPARE(waitpid(filho, &estado, 0), filho);
        // Death by this very signal proves that the chosen step was reached. A child that failed
        // earlier or finished the update would exit normally and fail here, not pass without
        // testing the swap.
        QVERIFY(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
        const QByteArray agoraInstalado = readAll(noPrograma(QStringLiteral("VO_DUv")));
        // Either program is acceptable, depending on whether the rename had happened, but nothing
        // in between: no missing file, no partial one.
        QVERIFY(agoraInstalado == programaAntigo || agoraInstalado == programaNovo);
        QVERIFY(roda(noPrograma(QStringLiteral("VO_DUv"))));

        Atualizador a;
        preparar(a);
        QVERIFY2(a.BaixarAtualizacao(), qPrintable(sd->d.texts().join('\n')));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaNovo);
        QVERIFY(roda(noPrograma(QStringLiteral("VO_DUv"))));
        QCOMPARE(sobras(), QStringList());
        // The count is a lower bound because the killed run may have left a copy besides that of
        // the second update. Whatever the step, the name without a suffix must hold the first
        // program.
        QVERIFY(backups(pasta->path()).size() >= 1);
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv_13122026"))), programaAntigo);
    }

    // A version file whose number is no version offers nothing, and says why.
    void versaoIlegivelNoServidor()
    {
        ftp->publicar(Pasta + QStringLiteral("VersaoFTP.ini"), "[VersaoFTP]\r\nNumero=versao nova\r\n");
        Atualizador a;
        a.VersaoAtual = QStringLiteral("1.0.0.1");
        QVERIFY(a.ConectarFtp());
        QVERIFY(!a.VersaoFtpNumero());
        QVERIFY(!a.VersaoServidor.valida());
        // The whole message is compared, so the remote path, the section and the unreadable value
        // must all appear in it, and it must be the one dialog shown.
        QCOMPARE(sd->d.texts(), QStringList({QStringLiteral(
                                    "Erro ao acessar o servidor de atualização: o arquivo de versão do servidor "
                                    "(public_html/downloads/atualizacao_VO-DUv/VersaoFTP.ini) não pôde ser "
                                    "lido: [VersaoFTP] Numero traz \"versao nova\", que não é um número de "
                                    "versão")}));
    }

    // Servers and disks that misbehave: each ends in seconds (the limits
    // lowered here) with its cause named, and the program stays as it was.
    void servidoresHostis_data()
    {
        // The stage tells which call is expected to fail; those before it must succeed.
        // tempoMaximo at 0 leaves the total limit as configured by default, and an empty
        // discoCheio means the disk is never full.
        QTest::addColumn<QString>("etapa"); // where it fails: conectar, versao, baixar
        QTest::addColumn<QJsonObject>("cenario");
        QTest::addColumn<QByteArray>("versaoPublicada");
        QTest::addColumn<bool>("semTls"); // a server that offers no TLS in place of the usual one
        QTest::addColumn<int>("tempoMaximo");
        QTest::addColumn<QString>("discoCheio"); // the file name that finds the disk full
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("detalhe"); // curl's text on the "Detalhe: " line; empty: no such line
        const QString exe = Pasta + QStringLiteral("atualizacao/VO_DUv");
        const QString versao = Pasta + QStringLiteral("VersaoFTP.ini");
        const QByteArray valida = "[VersaoFTP]\r\nNumero=1.0.10.2\r\n";
        QTest::newRow("no TLS offered") << "conectar" << QJsonObject() << valida << true << 0 << ""
                                        << "não oferece conexão segura (TLS)"
                                        << "";
        // The length is passed because the bytes include a zero, at which a plain C string would
        // end. All 14 are published.
        QTest::newRow("version file is garbage")
            << "versao" << QJsonObject() << QByteArray("\x7f\x01\xfe binario \x00\x02", 14) << false << 0 << ""
            << "não traz a versão em [VersaoFTP] Numero"
            << "";
        QTest::newRow("version file empty") << "versao" << QJsonObject() << QByteArray() << false << 0 << ""
                                            << "não traz a versão em [VersaoFTP] Numero"
                                            << "";
        // The padding brings the file from 30 to 630 bytes, which at 2 bytes per second would take
        // over five minutes. The limit on slowness has to end it long before that.
        QTest::newRow("version file trickles") << "versao" << QJsonObject{{"gotejar", QJsonObject{{versao, 2}}}}
                                               << QByteArray(valida + QByteArray(600, ';')) << false << 0 << ""
                                               << "está lento demais"
                                               << "Operation too slow";
        QTest::newRow("program trickles at 20 bytes/s")
            << "baixar" << QJsonObject{{"gotejar", QJsonObject{{exe, 20}}}} << valida << false << 0 << ""
            << "está lento demais: menos de 1024 bytes por segundo durante 2 s"
            << "Operation too slow";
        // 8000 bytes per second is above the minimum of 1024, so the slowness rule does not fire.
        // The program has over 300 KiB and needs more than 38 seconds at that rate, so the total
        // limit of 2 seconds ends it.
        QTest::newRow("program fast enough, but beyond the total limit")
            << "baixar" << QJsonObject{{"gotejar", QJsonObject{{exe, 8000}}}} << valida << false << 2 << ""
            << "passou do tempo máximo de 2 s"
            << "Operation timed out";
        QTest::newRow("program cut short")
            << "baixar" << QJsonObject{{"parar_apos", QJsonObject{{exe, 100 * 1024}}}} << valida << false << 0 << ""
            << "o programa não foi alterado"
            << "transfer closed with";
        QTest::newRow("disk full for the version file")
            << "versao" << QJsonObject() << valida << false << 0 << "VersaoFTP.ini"
            << "disco cheio"
            << "";
        // The name is a prefix: the temporary file has more after the last dot. The leading dot
        // also tells the test's disk simulation that this is the large file.
        QTest::newRow("disk full for the program")
            << "baixar" << QJsonObject() << valida << false << 0 << ".VO_DUv.novo."
            << "disco cheio"
            << "";
        QTest::newRow("disk full for a script")
            << "baixar" << QJsonObject() << valida << false << 0 << "202001010002.sql"
            << "disco cheio"
            << "";
    }
    void servidoresHostis()
    {
        QFETCH(QString, etapa);
        QFETCH(QJsonObject, cenario);
        QFETCH(QByteArray, versaoPublicada);
        QFETCH(bool, semTls);
        QFETCH(int, tempoMaximo);
        QFETCH(QString, discoCheio);
        QFETCH(QString, motivo);
        QFETCH(QString, detalhe);
        // The server is replaced first, because this publishes the standard files again; the row's
        // version file and scenario have to be applied to the new one.
        if (semTls)
            servidorSemTls();
        ftp->publicar(Pasta + QStringLiteral("VersaoFTP.ini"), versaoPublicada);
        ftp->setCenario(cenario);
        {
            IniFile ini(CreateIniFile());
            const QString s = QStringLiteral("Atualizacao");
            // Two seconds of slowness are enough to give up, which keeps the trickling rows short.
            // This is the "2 s" in their expected message.
            ini.WriteString(s, QStringLiteral("TempoVelocidadeMinima"), QStringLiteral("2"));
            if (tempoMaximo > 0)
                ini.WriteString(s, QStringLiteral("TempoMaximo"), QString::number(tempoMaximo));
        }
        Atualizador a;
        a.VersaoAtual = QStringLiteral("1.0.9.30");
        QString pastaCheia;
        // The program finds the disk full after its first blocks, the small files at once.
        if (!discoCheio.isEmpty())
            a.simularDiscoCheio = [&](const QString &arquivo, qint64 bytes) {
                // The program is let through up to 65536 bytes and fails at the next report above
                // that, so a partial temporary file exists and has to be removed. For the small
                // files the space is 0, and the first byte already finds the disk full.
                const qint64 espaco = discoCheio.startsWith(QLatin1Char('.')) ? 64 * 1024 : 0;
                if (!QFileInfo(arquivo).fileName().startsWith(discoCheio) || bytes <= espaco)
                    return false;
                // The folder is kept because the message must name the one where space ran out; a
                // value here also proves that the simulation was reached.
                pastaCheia = QFileInfo(arquivo).absolutePath();
                return true;
            };
        QElapsedTimer cronometro;
        cronometro.start();
        bool ok = a.ConectarFtp();
        // Each stage must succeed unless it is the one the row names, so a fault that shows too
        // early or too late fails the test and does not pass for the expected one.
        QVERIFY2(ok == (etapa != QLatin1String("conectar")), qPrintable(sd->d.texts().join('\n')));
        if (ok) {
            ok = a.VersaoFtpNumero().has_value();
            QVERIFY2(ok == (etapa != QLatin1String("versao")), qPrintable(sd->d.texts().join('\n')));
        }
        if (ok)
            QVERIFY(!a.BaixarAtualizacao());
        // The bound covers all stages together and is far above the 2-second limits, so a slow
        // machine passes while a transfer left without a limit does not.
        QVERIFY2(cronometro.elapsed() < 20000, qPrintable(QString::number(cronometro.elapsed())));

        const QStringList textos = sd->d.texts();
        // One failure gives one dialog: neither the stages before it nor the clean-up after it may
        // add another.
        QCOMPARE(textos.size(), 1);
        const QString inicio = etapa == QLatin1String("baixar")
                                   ? QStringLiteral("Erro ao baixar a atualização: ")
                                   : QStringLiteral("Erro ao acessar o servidor de atualização: ");
        QVERIFY2(textos[0].startsWith(inicio) && textos[0].contains(motivo), qPrintable(textos[0]));
        // Our cause in Portuguese on the first line; curl's own words only on the detail line below.
        const QString causa = textos[0].section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(!causa.contains(QStringLiteral("Operation")) && !causa.contains(QStringLiteral("timed out")),
                 qPrintable(causa));
        if (detalhe.isEmpty())
            QVERIFY2(!textos[0].contains(QStringLiteral("Detalhe:")), qPrintable(textos[0]));
        else
            QVERIFY2(textos[0].section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("Detalhe: ") + detalhe),
                     qPrintable(textos[0]));
        if (!discoCheio.isEmpty()) {
            QVERIFY(!pastaCheia.isEmpty());
            QVERIFY2(textos[0].contains(QStringLiteral("disco cheio: não há espaço livre na pasta ") + pastaCheia),
                     qPrintable(textos[0]));
        }
        if (semTls) {
            // The refusal names the setting that would allow the connection, the same one that
            // semTlsPermitido() turns on.
            QVERIFY2(textos[0].contains(QStringLiteral("PermitirSemTLS=1")), qPrintable(textos[0]));
            // Nothing of the account went out in the clear.
            for (const QJsonObject &c : ftp->comandos())
                QVERIFY2(c.value("cmd").toString() != QLatin1String("USER") &&
                             c.value("cmd").toString() != QLatin1String("PASS"),
                         qPrintable(c.value("cmd").toString()));
        }
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaAntigo);
        QCOMPARE(backups(pasta->path()), QStringList());
        QCOMPARE(sobras(), QStringList());
        QCOMPARE(scriptsLocais(), QStringList());
    }

    // A server of the local network without TLS, allowed in the settings:
    // the update runs in the clear.
    void semTlsPermitido()
    {
        servidorSemTls();
        {
            IniFile ini(CreateIniFile());
            ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("PermitirSemTLS"), QStringLiteral("1"));
        }
        Atualizador a;
        preparar(a);
        // The session must report itself as unprotected even though it was permitted, so the
        // setting does not pass for encryption.
        QVERIFY(!a.IdFTP1.Protegido());
        QVERIFY2(a.BaixarAtualizacao(), qPrintable(sd->d.texts().join('\n')));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaNovo);
        QCOMPARE(a.ListaScripts, QStringList({"202001010001.sql", "202001010002.sql"}));
    }

    // The progress asked to stop: the transfer ends at once as cancelled.
    void canceladoPeloProgresso()
    {
        // At 4000 bytes per second the program would take over 76 seconds, so a transfer that ends
        // within the 10 seconds allowed below was stopped by the request and did not finish.
        ftp->setCenario(QJsonObject{{"gotejar", QJsonObject{{Pasta + QStringLiteral("atualizacao/VO_DUv"), 4000}}}});
        struct Cancela final : Progresso {
            QElapsedTimer desde;
            void IdFTP1WorkBegin(qint64) override { desde.start(); }
            void IdFTP1Work(qint64) override {}
            // Until the transfer begins the timer is not valid and the answer is to go on, since
            // elapsed time would mean nothing yet. From 1200 ms after the beginning it asks to
            // stop, when a few thousand bytes have arrived.
            bool continuar() override { return !desde.isValid() || desde.elapsed() < 1200; }
        } progresso;
        Atualizador a;
        preparar(a);
        a.setProgresso(&progresso);
        QElapsedTimer cronometro;
        cronometro.start();
        QVERIFY(!a.BaixarAtualizacao());
        QVERIFY(cronometro.elapsed() < 10000);
        // The connection must record the end as a cancellation, which tells it apart from a server
        // that failed at the same moment.
        QVERIFY(a.IdFTP1.Cancelado());
        QVERIFY2(sd->d.texts().value(0).startsWith(
                     QStringLiteral("Erro ao baixar a atualização: A operação foi cancelada pelo usuário")),
                 qPrintable(sd->d.texts().value(0)));
        QCOMPARE(readAll(noPrograma(QStringLiteral("VO_DUv"))), programaAntigo);
        QCOMPARE(sobras(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestAtualizacao)
#include "tst_atualizacao.moc"
