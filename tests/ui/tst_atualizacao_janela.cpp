// The program update through the real main window (offscreen, by object
// name, scripted dialogs) against the local FTP server and an embedded
// database: the check of the first activation, "Atualizar", the support
// command that runs the scripts at hand, and the update controls outside the
// record groups.

#include "JanelaTeste.h"

#include "core/atualizacao/ConferenciaPrograma.h"
#include "core/settings/Configuracoes.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "support/ftp/FtpServidorTeste.h"
#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/forms/NomesFormularios.h"
#include "ui/forms/TFormSalvando.h"
#include "ui/main/ComandosAtualizacao.h"
#include "ui/main/NomesJanela.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QString Pasta = QStringLiteral("public_html/downloads/atualizacao_VO-DUv/");
// Programs that run here and report VO_VERSAO_FALSA (bytes after an ELF
// program's end change nothing of how it runs).
const QByteArray ProgramaAntigo = readAll(QStringLiteral(VO_PROGRAMA_FALSO)) + QByteArray(40 * 1024, 'a');
const QByteArray ProgramaNovo = readAll(QStringLiteral(VO_PROGRAMA_FALSO)) + QByteArray(150 * 1024 + 3, 'n');
const QString Sucesso = QStringLiteral("O sistema foi atualizado com sucesso!");
const QString Pergunta = QStringLiteral(
    "Existem atualizações disponíveis. Deseja atualizar agora? Se sim, aguarde até o aplicativo fechar sozinho.");

// The version this build carries, one more in its last number, and the same.
QString versaoSeguinte()
{
    QStringList p = TForm2::VersaoExe().split(QLatin1Char('.'));
    p.last() = QString::number(p.last().toInt() + 1);
    return p.join(QLatin1Char('.'));
}

// A main window over a fresh database, with the update server in its
// settings; shown only when the test says so.
struct Janela : JanelaTeste {
    TempProgramFolder pasta;
    ScopedDialogs sd;
    FtpServidorTeste ftp;
    TestDatabaseFile banco;
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 30))};

    Janela(bool automatica, const QString &versaoServidor, const QString &senha = QStringLiteral("segredo"))
    {
        installClock(&relogio);
        IniFile ini(CreateIniFile());
        const QString s = QStringLiteral("Atualizacao");
        ini.WriteString(s, QStringLiteral("AtualizacaoAuto"), automatica ? QStringLiteral("1") : QStringLiteral("0"));
        ini.WriteString(s, QStringLiteral("ServidorFtp"), ftp.endereco());
        ini.WriteString(s, QStringLiteral("UsuarioFtp"), QStringLiteral("atualiza"));
        ini.WriteString(s, QStringLiteral("SenhaFtp"), senha);
        // A server of the local network without TLS: the channel over TLS is
        // exercised below the window (tst_atualizacao).
        ini.WriteString(s, QStringLiteral("PermitirSemTLS"), QStringLiteral("1"));
        ftp.publicar(Pasta + QStringLiteral("VersaoFTP.ini"),
                     "[VersaoFTP]\r\nNumero=" + versaoServidor.toUtf8() + "\r\n");
        ftp.publicar(Pasta + QStringLiteral("atualizacao/VO_DUv"), ProgramaNovo);
        ftp.publicar(Pasta + QStringLiteral("scripts/202001010001.sql"),
                     "CREATE TABLE ATUALIZACAO_T (ID INTEGER);\nINSERT INTO ATUALIZACAO_T VALUES (1);\n");
        ftp.publicar(Pasta + QStringLiteral("scripts/202001010002.sql"), "INSERT INTO ATUALIZACAO_T VALUES (2);\n");
        writeAll(pasta.file(QStringLiteral("VO_DUv")), ProgramaAntigo);
        // The update replaces this folder's program (never the test itself),
        // which reports the version the server announces.
        Atualizacao::instalarExecutavel(pasta.file(QStringLiteral("VO_DUv")));
        qputenv("VO_VERSAO_FALSA", versaoServidor.toUtf8());

        conectar(banco.path());
    }
    ~Janela()
    {
        w.reset();
        Atualizacao::instalarExecutavel(QString());
        installClock(nullptr);
    }
    bool abrirSobre()
    {
        if (!clicarVisivel(NomesJanela::lateral::Configuracoes))
            return false;
        auto *abas = c<QTabWidget>(NomesPaginaConfiguracoes::Abas);
        abas->setCurrentIndex(abas->count() - 1);
        return true;
    }
    bool tabelaExiste()
    {
        return valor(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'ATUALIZACAO_T'")) ==
               QLatin1String("1");
    }
    QByteArray programa() { return readAll(pasta.file(QStringLiteral("VO_DUv"))); }
    QByteArray backup() { return readAll(pasta.file(QStringLiteral("VO_DUv_13122026"))); }
    bool lateraisHabilitados()
    {
        for (const char *n :
             {NomesJanela::lateral::Emitente, NomesJanela::lateral::Cliente, NomesJanela::lateral::Transportadora,
              NomesJanela::lateral::Produto, NomesJanela::lateral::NFe, NomesJanela::lateral::Configuracoes,
              NomesJanela::lateral::Fechar})
            if (!c(n)->isEnabled())
                return false;
        return true;
    }
};

} // namespace

class TestAtualizacaoJanela : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY(!TForm2::VersaoExe().isEmpty());
    }

    // Automatic update ticked and a newer version: the first activation asks,
    // Yes installs the program with its backup, applies the scripts, says so
    // and closes the window.
    void ativacaoOfereceEAtualiza()
    {
        Janela j(true, versaoSeguinte());
        QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
        j.sd.d.queueButton(Dialogs::Yes);
        QVERIFY(j.mostrarAtivada());
        // The server is asked behind the window; the question comes with its answer.
        QTRY_VERIFY_WITH_TIMEOUT(!j.w->isVisible(), 20000);
        QVERIFY(j.sd.d.unexpected().isEmpty());
        const auto &mostrados = j.sd.d.shown();
        QCOMPARE(int(mostrados.size()), 2);
        QCOMPARE(mostrados[0].text, Pergunta);
        QCOMPARE(mostrados[0].caption, QStringLiteral("Atenção!"));
        QVERIFY(mostrados[0].buttons == Dialogs::Buttons(Dialogs::Yes | Dialogs::No));
        QCOMPARE(mostrados[1].text, Sucesso);
        QVERIFY(!j.w->isVisible());
        QCOMPARE(j.programa(), ProgramaNovo);
        QCOMPARE(j.backup(), ProgramaAntigo);
        QCOMPARE(j.valor(QStringLiteral("select count(*) from ATUALIZACAO_T")), QStringLiteral("2"));
        QCOMPARE(QDir(j.pasta.file(QStringLiteral("Scripts"))).entryList(QDir::Files), QStringList());
    }

    // The server is asked once per program start: coming back to the window
    // from another form asks nothing again.
    void ativacaoUmaVezPorInicio()
    {
        Janela j(true, versaoSeguinte());
        QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
        j.sd.d.queueButton(Dialogs::No);
        QVERIFY(j.mostrarAtivada());
        QTRY_COMPARE_WITH_TIMEOUT(j.sd.d.texts(), QStringList({Pergunta}), 20000);
        QCOMPARE(j.ftp.logins(), 1);
        // Focus goes to another form of the program and comes back.
        QWidget outra;
        outra.show();
        outra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&outra));
        outra.close();
        j.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.w.get()));
        QTest::qWait(50);
        QCOMPARE(j.sd.d.texts(), QStringList({Pergunta}));
        QCOMPARE(j.ftp.logins(), 1);
        QVERIFY(j.w->isVisible());
        QCOMPARE(j.programa(), ProgramaAntigo);
    }

    // Automatic update off: nothing is asked at activation; "Atualizar" with
    // the same version on the server says so and changes nothing.
    void atualizarJaAtualizado()
    {
        Janela j(false, TForm2::VersaoExe());
        QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
        QVERIFY(j.mostrarAtivada());
        QCOMPARE(j.ftp.logins(), 0);
        QVERIFY(!j.c<QCheckBox>(NomesPaginaConfiguracoes::sobre::AtualizarAutomaticamente)->isChecked());
        QVERIFY(j.abrirSobre());
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::sobre::Atualizar));
        QCOMPARE(j.sd.d.texts(), QStringList({QStringLiteral("O sistema já está atualizado.")}));
        QVERIFY(!FormSalvando || !FormSalvando->isVisible());
        QVERIFY(j.w->isVisible());
        QVERIFY(j.lateraisHabilitados());
        QCOMPARE(j.programa(), ProgramaAntigo);
        QVERIFY(!j.tabelaExiste());
    }

    // "Atualizar" with a newer version, one script failing: the others are
    // applied, the failure named, never the success text.
    void atualizarComScriptComFalha()
    {
        Janela j(false, versaoSeguinte());
        QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
        j.ftp.publicar(Pasta + QStringLiteral("scripts/202001010002.sql"), "INSERT INTO NAO_EXISTE VALUES (2);\n");
        j.ftp.publicar(Pasta + QStringLiteral("scripts/202001010003.sql"), "INSERT INTO ATUALIZACAO_T VALUES (3);\n");
        QVERIFY(j.mostrarAtivada());
        QVERIFY(j.abrirSobre());
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::sobre::Atualizar));
        const QStringList textos = j.sd.d.texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY(!textos.contains(Sucesso));
        QVERIFY2(textos[0].contains(QStringLiteral("202001010002.sql")) &&
                     textos[0].contains(QStringLiteral("linha 1")),
                 qPrintable(textos[0]));
        QVERIFY(!textos[0].contains(QStringLiteral("202001010003.sql")));
        QVERIFY(j.sd.d.shown()[0].icon == Dialogs::Icon::Error);
        QCOMPARE(j.valor(QStringLiteral("select list(ID, ',') from (select ID from ATUALIZACAO_T order by ID)")),
                 QStringLiteral("1,3"));
        QCOMPARE(QDir(j.pasta.file(QStringLiteral("Scripts"))).entryList(QDir::Files),
                 QStringList({QStringLiteral("202001010002.sql")}));
        QCOMPARE(j.programa(), ProgramaNovo);
        QVERIFY(!j.w->isVisible());
    }

    // A download that does not arrive whole, or a refused login: a clear
    // message, the program, the database and the window as they were.
    void atualizarSemSucesso_data()
    {
        QTest::addColumn<QJsonObject>("cenario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("versao"); // empty: the next version
        const QString exe = Pasta + QStringLiteral("atualizacao/VO_DUv");
        QTest::newRow("truncated download")
            << QJsonObject{{"tamanho_anunciado", QJsonObject{{exe, 200 * 1024}}}} << "segredo"
            << "Erro ao baixar a atualização: "
            << "";
        QTest::newRow("server stops mid-transfer")
            << QJsonObject{{"parar_apos", QJsonObject{{exe, 64 * 1024}}}} << "segredo"
            << "Erro ao baixar a atualização: "
            << "";
        QTest::newRow("wrong password") << QJsonObject() << "errada"
                                        << "Erro ao acessar o servidor de atualização: "
                                        << "";
        QTest::newRow("version file that is no version")
            << QJsonObject() << "segredo"
            << "Erro ao acessar o servidor de atualização: o arquivo de versão do servidor "
               "(public_html/downloads/atualizacao_VO-DUv/VersaoFTP.ini) não pôde ser lido: "
            << "<html>erro 404</html>";
    }
    void atualizarSemSucesso()
    {
        QFETCH(QJsonObject, cenario);
        QFETCH(QString, senha);
        QFETCH(QString, inicio);
        QFETCH(QString, versao);
        Janela j(false, versao.isEmpty() ? versaoSeguinte() : versao, senha);
        QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
        j.ftp.setCenario(cenario);
        QVERIFY(j.mostrarAtivada());
        QVERIFY(j.abrirSobre());
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::sobre::Atualizar));
        const QStringList textos = j.sd.d.texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].startsWith(inicio), qPrintable(textos[0]));
        QVERIFY(j.w->isVisible());
        QVERIFY(j.lateraisHabilitados());
        QVERIFY(j.c(NomesPaginaConfiguracoes::sobre::Atualizar)->isEnabled());
        QVERIFY(!FormSalvando || !FormSalvando->isVisible());
        QCOMPARE(j.programa(), ProgramaAntigo);
        QVERIFY(!QFile::exists(j.pasta.file(QStringLiteral("VO_DUv_13122026"))));
        QVERIFY(!j.tabelaExiste());
    }

    // "Atualizar" against a server that trickles the program: the progress
    // form's button ends it at once, and nothing changed.
    void cancelarAtualizacao()
    {
        Janela j(false, versaoSeguinte());
        QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
        j.ftp.setCenario(QJsonObject{{"gotejar", QJsonObject{{Pasta + QStringLiteral("atualizacao/VO_DUv"), 20}}}});
        QVERIFY(j.mostrarAtivada());
        QVERIFY(j.abrirSobre());
        bool formularioVisto = false;
        QTimer cancelar;
        cancelar.setInterval(200);
        QObject::connect(&cancelar, &QTimer::timeout, [&] {
            // The program's download is under way once the side buttons are off.
            if (!FormSalvando || !FormSalvando->isVisible() || j.lateraisHabilitados())
                return;
            auto *botao = FormSalvando->findChild<QPushButton *>(
                QString::fromLatin1(NomesFormularios::salvando::CancelarAtualizacao));
            if (!botao || !botao->isVisible())
                return;
            formularioVisto = true;
            cancelar.stop();
            // The window takes no input meanwhile: the form is modal.
            QCOMPARE(FormSalvando->windowModality(), Qt::ApplicationModal);
            botao->click();
        });
        cancelar.start();
        QElapsedTimer cronometro;
        cronometro.start();
        QVERIFY(j.clicarVisivel(NomesPaginaConfiguracoes::sobre::Atualizar));
        QVERIFY(formularioVisto);
        QVERIFY2(cronometro.elapsed() < 15000, qPrintable(QString::number(cronometro.elapsed())));
        const QStringList textos = j.sd.d.texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].startsWith(QStringLiteral("Erro ao baixar a atualização: A operação foi cancelada pelo "
                                                     "usuário")),
                 qPrintable(textos[0]));
        QVERIFY(j.w->isVisible());
        QVERIFY(j.lateraisHabilitados());
        QVERIFY(!FormSalvando->isVisible());
        QCOMPARE(j.programa(), ProgramaAntigo);
        QVERIFY(!QFile::exists(j.pasta.file(QStringLiteral("VO_DUv_13122026"))));
        QVERIFY(!j.tabelaExiste());
    }

    // Automatic update against a server that trickles the version file: the
    // window is there and works at once; the check ends by itself when the
    // server stays below the lowest speed, and says why.
    void inicioComServidorLento()
    {
        Janela j(true, versaoSeguinte());
        QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
        {
            IniFile ini(CreateIniFile());
            ini.WriteString(QStringLiteral("Atualizacao"), QStringLiteral("TempoVelocidadeMinima"),
                            QStringLiteral("3"));
        }
        j.ftp.publicar(Pasta + QStringLiteral("VersaoFTP.ini"),
                       "[VersaoFTP]\r\nNumero=" + versaoSeguinte().toUtf8() + "\r\n" + QByteArray(400, ';'));
        j.ftp.setCenario(QJsonObject{{"gotejar", QJsonObject{{Pasta + QStringLiteral("VersaoFTP.ini"), 20}}}});
        QVERIFY(j.mostrarAtivada());
        auto *comandos = j.w->findChild<ComandosAtualizacao *>(QString::fromLatin1(NomesJanela::comandos::Atualizacao));
        QVERIFY(comandos);
        QVERIFY(comandos->verificando());
        // Meanwhile the window works.
        QVERIFY(j.clicarVisivel(NomesJanela::lateral::Emitente));
        QVERIFY(j.abrirSobre());
        QVERIFY(comandos->verificando());
        QTRY_VERIFY_WITH_TIMEOUT(!comandos->verificando(), 20000);
        const QStringList textos = j.sd.d.texts();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos[0].startsWith(QStringLiteral("Erro ao acessar o servidor de atualização: ")) &&
                     textos[0].contains(QStringLiteral("lento demais")),
                 qPrintable(textos[0]));
        QVERIFY(j.w->isVisible());
        QCOMPARE(j.programa(), ProgramaAntigo);
    }

    // The window closed while the check waits for a server that says
    // nothing: the check stops with it, without holding the program.
    void fecharDuranteVerificacao_data()
    {
        QTest::addColumn<bool>("semSaudacao");
        QTest::newRow("no greeting") << true;
        QTest::newRow("version file trickles") << false;
    }
    void fecharDuranteVerificacao()
    {
        QFETCH(bool, semSaudacao);
        QTcpServer mudo; // accepts (the system does) and never says a word
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        QElapsedTimer cronometro;
        {
            Janela j(true, versaoSeguinte());
            QVERIFY2(j.ftp.iniciado(), qPrintable(j.ftp.erro()));
            if (semSaudacao)
                IniFile(CreateIniFile())
                    .WriteString(QStringLiteral("Atualizacao"), QStringLiteral("ServidorFtp"),
                                 QStringLiteral("127.0.0.1:%1").arg(mudo.serverPort()));
            else
                j.ftp.setCenario(QJsonObject{{"gotejar", QJsonObject{{Pasta + QStringLiteral("VersaoFTP.ini"), 1}}}});
            QVERIFY(j.mostrarAtivada());
            auto *comandos =
                j.w->findChild<ComandosAtualizacao *>(QString::fromLatin1(NomesJanela::comandos::Atualizacao));
            QVERIFY(comandos && comandos->verificando());
            QTest::qWait(300);
            cronometro.start();
        }
        QVERIFY2(cronometro.elapsed() < 5000, qPrintable(QString::number(cronometro.elapsed())));
    }

    // The support command runs the scripts left in the scripts folder.
    void comandoDeTesteDosScripts()
    {
        Janela j(false, TForm2::VersaoExe());
        QVERIFY(j.mostrarAtivada());
        QDir().mkpath(j.pasta.file(QStringLiteral("Scripts")));
        QFile f(j.pasta.file(QStringLiteral("Scripts/202001010001.sql")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE ATUALIZACAO_T (ID INTEGER);\n");
        f.close();
        j.c<QPushButton>(NomesPaginaConfiguracoes::sobre::TesteAtualizacao)->click();
        QCOMPARE(j.sd.d.texts(), QStringList());
        QVERIFY(j.tabelaExiste());
        QVERIFY(!f.exists());
    }

    // "Fechar" on the settings page and "Novo"/"Cancelar" on the issuer page
    // leave the update controls as they were.
    void controlesForaDosGrupos()
    {
        Janela j(false, TForm2::VersaoExe());
        QVERIFY(j.mostrarAtivada());
        QVERIFY(j.abrirSobre());
        QVERIFY(j.clicarVisivel(NomesJanela::lateral::Fechar));
        QVERIFY(j.clicarVisivel(NomesJanela::lateral::Emitente));
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Novo));
        QVERIFY(j.clicarVisivel(NomesJanela::barra::Cancelar));
        QVERIFY(j.abrirSobre());
        QVERIFY(j.c(NomesPaginaConfiguracoes::sobre::Atualizar)->isEnabled());
        QVERIFY(j.c(NomesPaginaConfiguracoes::sobre::AtualizarAutomaticamente)->isEnabled());
        QVERIFY(j.c(NomesPaginaConfiguracoes::notaFiscal::TestarStatus)->isEnabled());
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }
};

QTEST_MAIN(TestAtualizacaoJanela)
#include "tst_atualizacao_janela.moc"
