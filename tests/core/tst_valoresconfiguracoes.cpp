/*
 * Exercises the settings page's load and save against real INI files in a temporary program
 * folder, and the reading of the start-up connection. Most page tests load a ValoresPagina, change
 * some fields, queue an answer for the confirmation dialog, save, and then inspect the file or
 * load it again. The load creates a default file when none exists, so a snapshot of the file has
 * to come after it. Dialogs are scripted and recorded through ScopedDialogs, which lets the tests
 * check the messages as well as the values.
 */
#include "core/settings/Configuracoes.h"
#include "core/settings/ValoresConfiguracoes.h"
#include "core/startup/ConexaoInicio.h"
#include "platform/ini/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QtTest>

namespace {

// "Section/Key" -> value as it stands in the file (not trimmed).
QMap<QString, QString> chaves(const QString &path)
{
    // Keys are flattened into one map, so a key that appears twice in a section keeps its last
    // value. Lines with neither a leading bracket nor an equals sign are skipped.
    QMap<QString, QString> out;
    QString secao;
    const QString texto = QString::fromUtf8(readAll(path));
    // Taken by value because the carriage return is chopped off in place. Files with either line
    // ending therefore give the same map.
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        // For "[IBDB]" the closing bracket is at index 5, so mid(1, 4) gives "IBDB". This test
        // comes before the one for the equals sign, so a section name may contain one.
        if (linha.startsWith(QLatin1Char('[')))
            secao = linha.mid(1, linha.indexOf(QLatin1Char(']')) - 1);
        else if (linha.contains(QLatin1Char('=')))
            out.insert(secao + QLatin1Char('/') + linha.section(QLatin1Char('='), 0, 0),
                       linha.section(QLatin1Char('='), 1));
    }
    return out;
}

// What changed between two snapshots: "Section/Key=value" for each new or changed key.
QStringList mudancas(const QMap<QString, QString> &antes, const QMap<QString, QString> &depois)
{
    // Only the later snapshot is walked, so a key that disappeared is not reported.
    QStringList out;
    for (auto it = depois.begin(); it != depois.end(); ++it)
        if (!antes.contains(it.key()) || antes.value(it.key()) != it.value())
            out << it.key() + QLatin1Char('=') + it.value();
    return out;
}

// QVERIFY returns from the function it stands in, so this helper has to return void. A failed open
// marks the test as failed but does not stop the caller. The file is closed when f goes out of
// scope, so the bytes are there for the next reader.
void escrever(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestPaginaConfiguracoes : public QObject {
    Q_OBJECT
private slots:
    void readsEveryKeyOfAFreshFile()
    {
        // A fresh folder has no QmNFeConfig.ini, so the load below has to create one before it can
        // read the defaults.
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        QCOMPARE(v.userName, QStringLiteral("SYSDBA"));
        QCOMPARE(v.password, QStringLiteral("plumcider"));
        QCOMPARE(v.conexaoRemota, 0);
        // The default server name and the database path both come from the program folder, so they
        // differ in each run and are compared with pasta.path().
        QCOMPARE(v.serverName, pasta.path());
        QCOMPARE(v.dbPath, pasta.path() + QStringLiteral("/Banco/QmAutoIB.GDB"));
        QCOMPARE(v.proxNFHom, QStringLiteral("1"));
        QCOMPARE(v.ufDestino, QStringLiteral("BA"));
        QCOMPARE(v.modoTransmissao, 0);
        QCOMPARE(v.ambienteDestino, 1);
        QCOMPARE(v.versaoXML, QStringLiteral("4.00"));
        QCOMPARE(v.retornoDetalhado, false);
        QCOMPARE(v.cpfCnpjAutorizacao, QString());
        QCOMPARE(v.pastaNFe, QDir::homePath() + QStringLiteral("/QMS/NFE/"));
        QCOMPARE(v.versaoXMLEvento, QStringLiteral("1.00"));
        QCOMPARE(v.xServico, QStringLiteral("INUTILIZAR"));
        QCOMPARE(v.codigoEventoCanc, QStringLiteral("110111"));
        QCOMPARE(v.descricaoEventoCanc, QStringLiteral("Cancelamento"));
        QCOMPARE(v.codigoEventoCCe, QStringLiteral("110110")); // written with a trailing blank
        QCOMPARE(v.descricaoEventoCCe, QStringLiteral("Carta de Correcao"));
        // The array counts from 0 and the keys from 1: index 4 is stored as CondUsoCCe_5.
        QVERIFY(v.condUsoCCe[4].startsWith(QStringLiteral("cadastrais que implique")));
        QCOMPARE(v.atualizacaoAuto, true);
        // Not written by CreateIniFile: its fallback.
        QCOMPARE(v.versaoXMLInut, QStringLiteral("4.00"));
        // Creating the default file is silent when it succeeds.
        QVERIFY(sd.d.shown().empty());
    }

    void storedValuesBecomeIndexes_data()
    {
        QTest::addColumn<QByteArray>("conexao");
        QTest::addColumn<QByteArray>("atualizacao");
        QTest::addColumn<int>("indice");
        QTest::addColumn<bool>("marcado");
        QTest::newRow("remote, ticked") << QByteArray("1") << QByteArray("1") << 1 << true;
        // The index is held between -1 and 1, so 5 becomes 1 and the -3 of the next row becomes
        // -1.
        QTest::newRow("beyond the items is limited") << QByteArray("5") << QByteArray("0") << 1 << false;
        QTest::newRow("below -1 is limited") << QByteArray("-3") << QByteArray("2") << -1 << false;
        // Text that is not a number gives 0 instead of a limit. The update value is compared after
        // trimming, so " 1 " still ticks the box, while the 2 in the row above does not.
        QTest::newRow("not a number reads as the default") << QByteArray("abc") << QByteArray(" 1 ") << 0 << true;
        QTest::newRow("empty values") << QByteArray("") << QByteArray("") << 0 << false;
    }
    void storedValuesBecomeIndexes()
    {
        QFETCH(QByteArray, conexao);
        QFETCH(QByteArray, atualizacao);
        QFETCH(int, indice);
        QFETCH(bool, marcado);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        // Written before the load, so that the load finds this file and not the defaults. The two
        // keys sit in different sections and are checked independently.
        escrever(pasta.file(QStringLiteral("QmNFeConfig.ini")),
                 "[IBDB]\r\nConexaoRemota=" + conexao + "\r\n[Atualizacao]\r\nAtualizacaoAuto=" + atualizacao + "\r\n");
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        QCOMPARE(v.conexaoRemota, indice);
        QCOMPARE(v.atualizacaoAuto, marcado);
    }

    void missingKeysTakeThePageFallbacks()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        // A folder in the file's place: CreateIniFile fails and every key is missing.
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("QmNFeConfig.ini")));
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        // One failure gives one message: the missing keys that follow are filled in without
        // further dialogs.
        QCOMPARE(sd.d.texts().size(), 1);
        QCOMPARE(sd.d.texts()[0],
                 QStringLiteral("Erro no processo de criação de arquivo INI de Configurações Default.\r"
                                "%1 não é um arquivo comum (é uma pasta, um dispositivo ou um canal) "
                                "e não foi lido.")
                     .arg(pasta.file(QStringLiteral("QmNFeConfig.ini"))));
        // No placeholder document: it would be saved and written into every invoice.
        QCOMPARE(v.cpfCnpjAutorizacao, QString());
        // Fallbacks are returned as they are, trailing blank included, while a value read from the
        // file is trimmed. That is why the fresh file above gives the same code without the blank.
        QCOMPARE(v.codigoEventoCanc, QStringLiteral("110111 "));
        QCOMPARE(v.codigoEventoCCe, QStringLiteral("110110 "));
        QCOMPARE(v.condUsoCCe[2], QStringLiteral("esteja relacionado com: I - as variaveis que determinam o valor do "
                                                 "imposto tais como: base de calculo,"));
        QCOMPARE(v.condUsoCCe[3], QStringLiteral("aliquota, diferenca de preco, quantidade, valor da operacao ou da "
                                                 "prestacao; II - a correcao de dados "));
        QCOMPARE(v.userName, QStringLiteral("SYSDBA"));
        QCOMPARE(v.versaoXMLInut, QStringLiteral("4.00"));
    }

    void saveWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QStringList>("esperado");
        // A local save stores a single blank as the server name. The default file holds the
        // program folder there, so this key changes even when no field was edited. The other local
        // cases list it for the same reason.
        QTest::newRow("nothing changed, local") << 0 << QStringList{QStringLiteral("IBDB/QmFcIbServerName= ")};
        QTest::newRow("remote with a server")
            << 1 << QStringList{QStringLiteral("IBDB/ConexaoRemota=1"), QStringLiteral("IBDB/QmFcIbServerName=srv")};
        // One edited field changes two keys: the folder part of the path is stored separately in
        // QmFcIbDBDir.
        QTest::newRow("another database path")
            << 2
            << QStringList{QStringLiteral("IBDB/QmFcIbDBDir=/dados/nfe"),
                           QStringLiteral("IBDB/QmFcIbDBPath=/dados/nfe/QmAutoIB.GDB"),
                           QStringLiteral("IBDB/QmFcIbServerName= ")};
        // Selections are stored as their index, and both Booleans as 0 or 1.
        QTest::newRow("indexes, Boolean and the update box")
            << 3
            << QStringList{QStringLiteral("Atualizacao/AtualizacaoAuto=0"), QStringLiteral("IBDB/QmFcIbServerName= "),
                           QStringLiteral("NFe/AmbieteDestino=0"),          QStringLiteral("NFe/ModoTransmissao=2"),
                           QStringLiteral("NFe/RetornoDetalhado=1"),        QStringLiteral("NFe/UFDestino=SP")};
        QTest::newRow("texts of every sub-page") << 4
                                                 << QStringList{QStringLiteral("EventoNFe/VersaoXMLEvento=1.01"),
                                                                QStringLiteral("EventoNFe_CCe/CondUsoCCe_5=fim"),
                                                                QStringLiteral("EventoNFe_Canc/DescricaoEvento=Canc"),
                                                                QStringLiteral("IBDB/Password=segredo"),
                                                                QStringLiteral("IBDB/QmFcIbServerName= "),
                                                                QStringLiteral("InutilizacaoNFe/xServico=INUT"),
                                                                QStringLiteral("NFe/Fisco=fisco")};
    }
    void saveWritesOnlyWhatChanged()
    {
        QFETCH(int, caso);
        QFETCH(QStringList, esperado);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        const QString arquivo = pasta.file(QStringLiteral("QmNFeConfig.ini"));
        // Taken after the load, which creates the file. An earlier snapshot would be empty and
        // every key would count as changed.
        const auto antes = chaves(arquivo);
        switch (caso) {
        case 1:
            v.conexaoRemota = 1;
            v.serverName = QStringLiteral("srv");
            break;
        case 2:
            v.dbPath = QStringLiteral("/dados/nfe/QmAutoIB.GDB");
            break;
        case 3:
            v.modoTransmissao = 2;
            v.ambienteDestino = 0;
            v.retornoDetalhado = true;
            v.ufDestino = QStringLiteral("SP");
            v.atualizacaoAuto = false;
            break;
        case 4:
            v.password = QStringLiteral("segredo");
            v.fisco = QStringLiteral("fisco");
            v.versaoXMLEvento = QStringLiteral("1.01");
            v.descricaoEventoCanc = QStringLiteral("Canc");
            v.condUsoCCe[4] = QStringLiteral("fim");
            v.xServico = QStringLiteral("INUT");
            // Stored with a trailing blank, read back without it: unchanged, not rewritten.
            v.codigoEventoCCe = QStringLiteral("110110");
            break;
        default:
            break;
        }
        // The answer has to be queued before the save, because the save asks its question during
        // the call.
        sd.d.queueButton(Dialogs::Yes);
        QCOMPARE(Config::SalvarConfiguracoes(v), Dialogs::Yes);
        // A successful save shows the question and nothing more. The literal is a size_t because
        // QCOMPARE wants the same type on both sides.
        QCOMPARE(sd.d.shown().size(), size_t(1));
        QCOMPARE(sd.d.shown()[0].text, QStringLiteral("Deseja Salvar as Configurações?"));
        QCOMPARE(sd.d.shown()[0].caption, QStringLiteral("Atenção!"));
        QCOMPARE(sd.d.shown()[0].icon, Dialogs::Icon::Question);
        QCOMPARE(sd.d.shown()[0].buttons, Dialogs::Yes | Dialogs::No | Dialogs::Cancel);
        QStringList feitas = mudancas(antes, chaves(arquivo));
        feitas.sort();
        // The map yields its entries ordered by key alone, but the lists hold "key=value" texts,
        // which can sort differently: X comes before X1, yet "X1=" comes before "X=". Sorting both
        // lists makes the order irrelevant.
        esperado.sort();
        QCOMPARE(feitas, esperado);
    }

    void noAndCancelWriteNothing_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::newRow("No") << int(Dialogs::No);
        QTest::newRow("Cancel") << int(Dialogs::Cancel);
    }
    void noAndCancelWriteNothing()
    {
        QFETCH(int, resposta);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        // Gives the save something to write; without an edit, an unchanged user name would prove
        // nothing.
        v.userName = QStringLiteral("outro");
        // Raw bytes are compared here, not parsed keys, so rewriting the same values with other
        // line endings would also fail the test.
        const QByteArray antes = readAll(pasta.file(QStringLiteral("QmNFeConfig.ini")));
        sd.d.queueButton(Dialogs::Button(resposta));
        QCOMPARE(int(Config::SalvarConfiguracoes(v)), resposta);
        QCOMPARE(readAll(pasta.file(QStringLiteral("QmNFeConfig.ini"))), antes);
    }

    void keysMissingFromTheFileStayMissing()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        // The load filled this field from its fallback, as the default file has no such key. Even
        // an edited value must not add the key.
        v.versaoXMLInut = QStringLiteral("9.99");
        sd.d.queueButton(Dialogs::Yes);
        Config::SalvarConfiguracoes(v);
        const IniFile ini(pasta.file(QStringLiteral("QmNFeConfig.ini")));
        QVERIFY(!ini.ValueExists(QStringLiteral("EventoNFe"), QStringLiteral("VersaoXMLInut")));
        // Once present it follows the page.
        IniFile(pasta.file(QStringLiteral("QmNFeConfig.ini")))
            .WriteString(QStringLiteral("EventoNFe"), QStringLiteral("VersaoXMLInut"), QStringLiteral("4.00"));
        // Each save asks again and so needs its own queued answer. The page still holds 9.99,
        // which now replaces the 4.00 just written.
        sd.d.queueButton(Dialogs::Yes);
        Config::SalvarConfiguracoes(v);
        QCOMPARE(IniFile(pasta.file(QStringLiteral("QmNFeConfig.ini")))
                     .ReadString(QStringLiteral("EventoNFe"), QStringLiteral("VersaoXMLInut"), {}),
                 QStringLiteral("9.99"));
    }

    void memoLinesAreWrittenAsTheyAre()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        v.complementares = QStringLiteral("linha 1\nlinha 2");
        sd.d.queueButton(Dialogs::Yes);
        Config::SalvarConfiguracoes(v);
        // The further line follows as a continuation line, never a key of its own.
        QVERIFY(readAll(pasta.file(QStringLiteral("QmNFeConfig.ini"))).contains("Complementares=linha 1\n=linha 2\n"));
        Config::ValoresPagina lido;
        Config::LerConfiguracoes(lido);
        // Only the text on the key's own line comes back, so a memo of several lines is reduced to
        // its first line by a save and a load.
        QCOMPARE(lido.complementares, QStringLiteral("linha 1"));
    }

    void localSaveReadsBackAsEmptyServer()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        // conexaoRemota is still 0 from the default file, so this name is replaced by the single
        // blank. Reading trims that blank, which gives the empty string below.
        v.serverName = QStringLiteral("ignorado");
        sd.d.queueButton(Dialogs::Yes);
        Config::SalvarConfiguracoes(v);
        Config::ValoresPagina lido;
        Config::LerConfiguracoes(lido);
        QCOMPARE(lido.serverName, QString());
    }

    void unwritableFileIsReportedAndNothingIsSaved()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        Config::ValoresPagina v;
        Config::LerConfiguracoes(v);
        v.conexaoRemota = 1;
        // A folder in the file's place: every write fails.
        const QString arquivo = pasta.file(QStringLiteral("QmNFeConfig.ini"));
        // The load has just created the file, and mkdir fails while a file of that name exists, so
        // it is removed first.
        QVERIFY(QFile::remove(arquivo));
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("QmNFeConfig.ini")));
        // Drops what was recorded so far, so that the texts checked below start with the question.
        sd.d.clear();
        sd.d.queueButton(Dialogs::Yes);
        // Starts as false so that the check below proves the save set it. The return value cannot
        // show the failure, since it is still the button that was pressed.
        bool falhou = false;
        QCOMPARE(Config::SalvarConfiguracoes(v, &falhou), Dialogs::Yes);
        QVERIFY(falhou);
        // The question, CreateIniFile's own report, then the save's: nothing saved, and why.
        const QStringList textos = sd.d.texts();
        QCOMPARE(textos.size(), 3);
        QCOMPARE(textos[0], QStringLiteral("Deseja Salvar as Configurações?"));
        QVERIFY(textos[1].startsWith(
            QStringLiteral("Erro no processo de criação de arquivo INI de Configurações Default.")));
        QVERIFY2(
            textos[2].startsWith(
                QStringLiteral("As Configurações não foram salvas: o arquivo %1 ficou como estava.\r").arg(arquivo)),
            qPrintable(textos[2]));
        // The reason for the failure follows the fixed first sentence in the same message.
        QVERIFY2(textos[2].contains(QStringLiteral("não é um arquivo comum")), qPrintable(textos[2]));
        QVERIFY(sd.d.unexpected().isEmpty());
    }

    void folderOfAPath_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("pasta");
        QTest::newRow("unix") << "/dados/nfe/QmAutoIB.GDB"
                              << "/dados/nfe";
        // Both kinds of slash are recognised whatever the platform, as a database path may belong
        // to a remote Windows server. The separator before the file name is not part of the
        // result.
        QTest::newRow("windows") << "D:\\Dados\\QmAutoIB.GDB"
                                 << "D:\\Dados";
        QTest::newRow("no folder") << "QmAutoIB.GDB"
                                   << "";
    }
    void folderOfAPath()
    {
        QFETCH(QString, caminho);
        QFETCH(QString, pasta);
        QCOMPARE(Config::pastaDoCaminho(caminho), pasta);
    }

    void startUpConnection_data()
    {
        QTest::addColumn<QByteArray>("ibdb");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("remota");
        // With ConexaoRemota=0 the stored server name is ignored and the path alone is the
        // database name.
        QTest::newRow("local file") << QByteArray(
                                           "ConexaoRemota=0\r\nQmFcIbServerName=srv\r\nQmFcIbDBPath=/d/Q.GDB\r\n")
                                    << "/d/Q.GDB" << false;
        // A remote name is the server, a colon and the path as stored. The drive letter's own
        // colon and the backslashes are left as they are.
        QTest::newRow("server over TCP")
            << QByteArray("ConexaoRemota=1\r\nQmFcIbServerName=srv\r\nQmFcIbDBPath=D:\\Dados\\QmAutoIB.GDB\r\n")
            << "srv:D:\\Dados\\QmAutoIB.GDB" << true;
    }
    void startUpConnection()
    {
        QFETCH(QByteArray, ibdb);
        QFETCH(QString, nome);
        QFETCH(bool, remota);
        TempProgramFolder pasta;
        // The row's keys are appended without a section header, so they belong to the IBDB section
        // opened here.
        escrever(pasta.file(QStringLiteral("c.ini")), "[IBDB]\r\nUserName=u\r\nPassword=p\r\n" + ibdb);
        const ConexaoInicio c = LerConexaoInicio(IniFile(pasta.file(QStringLiteral("c.ini"))));
        QCOMPARE(c.nomeBanco(), nome);
        QCOMPARE(c.remota, remota);
        QCOMPARE(c.parametros(), QStringList({"user_name=u", "password=p"}));
    }

    void startUpFallbacksApplyToMissingKeys()
    {
        TempProgramFolder pasta;
        // This file is never created, so each key is missing and every value below is a fallback.
        const ConexaoInicio c = LerConexaoInicio(IniFile(pasta.file(QStringLiteral("nenhum.ini"))));
        // The fallback server name is a message text. The connection falls back to local, and a
        // local database name does not include the server.
        QCOMPARE(c.servidor, QStringLiteral("Erro Lendo ServerName"));
        // This fallback uses the folder BancoIB, while the default file read by the page tests
        // names Banco.
        QCOMPARE(c.caminho, pasta.path() + QStringLiteral("/BancoIB/QmAutoIB.GDB"));
        QCOMPARE(c.remota, false);
        QCOMPARE(c.parametros(), QStringList({"user_name=SYSDBA", "password=plumcider"}));
    }
};

QTEST_GUILESS_MAIN(TestPaginaConfiguracoes)
#include "tst_valoresconfiguracoes.moc"
