/*
 * Checks how CreateIniFile builds and completes the settings file, and how IniFile and the Config
 * readers take values back from it. The tests work in a TempProgramFolder and look at the result
 * as raw bytes where layout counts, or through IniFile where values count. Messages to the user
 * are collected by ScriptedDialogs, so a test can count them and read their text. The cases go
 * from no file at all, through files with some keys missing, to a path that cannot be written;
 * what holds throughout is that existing values stay and missing keys are added.
 */
#include "core/settings/Configuracoes.h"
#include "platform/ini/IniFile.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// CreateIniFile and CaminhoAplicacao take their folder from the TempProgramFolder, so each test
// declares one before calling them. Tests that call CreateIniFile also set up ScopedDialogs first,
// since a failure there shows a message.
class TestConfiguracoes : public QObject {
    Q_OBJECT
private slots:
    void missingFileGetsEveryKeyInOrder()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        const QString path = CreateIniFile();
        QCOMPARE(path, pasta.file(QStringLiteral("QmNFeConfig.ini")));
        QVERIFY(sd.d.shown().empty());

        // Sections in order of first write, keys in table order, 29 in all.
        const QStringList lines = QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList sections, keys;
        // A line starting with a bracket goes to sections, the rest to keys. What follows the
        // first equals sign is cut off, so "SerieNF=001" is kept as "SerieNF".
        for (const QString &l : lines)
            (l.startsWith(QLatin1Char('[')) ? sections : keys) << l.section(QLatin1Char('='), 0, 0);
        QCOMPARE(sections, QStringList({"[IBDB]", "[NFe]", "[EventoNFe]", "[InutilizacaoNFe]", "[EventoNFe_Canc]",
                                        "[EventoNFe_CCe]", "[Atualizacao]"}));
        // CodigoEvento and DescricaoEvento appear twice because the cancellation and the
        // correction letter sections each have their own pair.
        QCOMPARE(keys, QStringList({"UserName",
                                    "Password",
                                    "ConexaoRemota",
                                    "QmFcIbServerName",
                                    "QmFcIbDBPath",
                                    "Prox_NF_Hom",
                                    "SerieNF",
                                    "ModeloNF",
                                    "UFDestino",
                                    "ModoTransmissao",
                                    "AmbieteDestino",
                                    "VersaoXML",
                                    "CPFCNPJ_Autorizacao",
                                    "RetornoDetalhado",
                                    "PastaNFe",
                                    "Complementares",
                                    "Fisco",
                                    "VersaoXMLEvento",
                                    "xServico",
                                    "CodigoEvento",
                                    "DescricaoEvento",
                                    "CodigoEvento",
                                    "DescricaoEvento",
                                    "CondUsoCCe_1",
                                    "CondUsoCCe_2",
                                    "CondUsoCCe_3",
                                    "CondUsoCCe_4",
                                    "CondUsoCCe_5",
                                    "AtualizacaoAuto"}));
        // Ties the written file to the table: a key added to chavesPadrao has to be added to the
        // list above too.
        QCOMPARE(int(Config::chavesPadrao().size()), 29);
    }

    void defaults()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        IniFile ini(CreateIniFile());
        // The "?" fallback tells a missing key from one stored empty. CPFCNPJ_Autorizacao and
        // Complementares must come back empty, which proves that they were written.
        auto texto = [&](const char *s, const char *k) {
            return ini.ReadString(QLatin1String(s), QLatin1String(k), QStringLiteral("?"));
        };
        QCOMPARE(texto("IBDB", "ConexaoRemota"), QStringLiteral("0"));
        QCOMPARE(texto("IBDB", "QmFcIbServerName"), pasta.path());
        // The default written to the file points to the Banco folder; the fallback used when the
        // file cannot be read points to BancoIB, as unwritableFolderIsReportedAndLogged shows.
        QCOMPARE(texto("IBDB", "QmFcIbDBPath"), pasta.path() + QStringLiteral("/Banco/QmAutoIB.GDB"));
        QCOMPARE(texto("NFe", "VersaoXML"), QStringLiteral("4.00"));
        QCOMPARE(texto("NFe", "ModoTransmissao"), QStringLiteral("0"));
        QCOMPARE(texto("NFe", "AmbieteDestino"), QStringLiteral("1"));
        QCOMPARE(texto("NFe", "CPFCNPJ_Autorizacao"), QString());
        QCOMPARE(texto("NFe", "RetornoDetalhado"), QStringLiteral("0"));
        QCOMPARE(texto("NFe", "PastaNFe"), QDir::homePath() + QStringLiteral("/QMS/NFE/"));
        QCOMPARE(texto("NFe", "Complementares"), QString());
        QCOMPARE(texto("EventoNFe_CCe", "CodigoEvento"), QStringLiteral("110110"));
        QCOMPARE(texto("EventoNFe_Canc", "CodigoEvento"), QStringLiteral("110111"));
        QVERIFY(!ini.ValueExists(QStringLiteral("EventoNFe"), QStringLiteral("VersaoXMLInut")));
        // The typed readers turn the stored text into a number or a truth value: "1" becomes 1 and
        // "0" becomes false.
        QCOMPARE(Config::lerInteiro(ini, Config::NFe, "AmbieteDestino"), 1);
        QCOMPARE(Config::lerBooleano(ini, Config::NFe, "RetornoDetalhado"), false);
        QCOMPARE(Config::lerTexto(ini, Config::Atualizacao, "AtualizacaoAuto"), QStringLiteral("1"));
    }

    void conditionsOfUseJoinIntoTheFixedText()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        IniFile ini(CreateIniFile());
        // The file holds this sentence in five pieces, CondUsoCCe_1 to CondUsoCCe_5. The
        // comparison is exact, so a blank lost or doubled where two pieces meet would fail it.
        const QString esperado = QStringLiteral(
            "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
            "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
            "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
            "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
            "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de "
            "saida.");
        QCOMPARE(Config::condicoesDeUsoCCe(ini), esperado);
        // Missing pieces fall back to the same texts.
        QCOMPARE(Config::condicoesDeUsoCCe(IniFile(pasta.file(QStringLiteral("vazio.ini")))), esperado);
    }

    void partialFileGetsOnlyMissingKeys()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        const QString path = pasta.file(QStringLiteral("QmNFeConfig.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Five keys in two sections, with CRLF line ends and several values that differ from the
        // defaults, so an overwritten value would show.
        f.write("[IBDB]\r\nUserName=\r\nConexaoRemota=1\r\n\r\n[NFe]\r\nVersaoXML=3.10\r\nModoTransmissao=1\r\n"
                "CPFCNPJ_Autorizacao=99.999.999/0001-99\r\n");
        f.close();
        CreateIniFile();
        // Opened after CreateIniFile so that it reads the completed file. The fallbacks below
        // differ from the expected values: a 9 or an "x" would mean that the key was lost.
        IniFile ini(path);
        // Existing keys keep their values, even empty or outdated ones.
        QCOMPARE(ini.ReadString(QStringLiteral("IBDB"), QStringLiteral("UserName"), QStringLiteral("x")), QString());
        QCOMPARE(ini.ReadInteger(QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), 9), 1);
        QCOMPARE(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), {}), QStringLiteral("3.10"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("NFe"), QStringLiteral("ModoTransmissao"), 9), 1);
        // Missing ones are appended to their own sections.
        const QString text = QString::fromUtf8(readAll(path));
        // New keys go in right after the last existing key of the section, ahead of the next
        // header, in table order and with the CRLF the file already uses.
        QVERIFY(text.startsWith(QStringLiteral("[IBDB]\r\nUserName=\r\nConexaoRemota=1\r\nPassword=plumcider\r\n"
                                               "QmFcIbServerName=")));
        QVERIFY(text.indexOf(QStringLiteral("Prox_NF_Hom=1")) > text.indexOf(QStringLiteral("[NFe]")));
        // The closing bracket matters in the search: "[EventoNFe]" does not match
        // "[EventoNFe_Canc]" or "[EventoNFe_CCe]".
        QVERIFY(text.indexOf(QStringLiteral("Prox_NF_Hom=1")) < text.indexOf(QStringLiteral("[EventoNFe]")));
        // Three keys were there and nine are added. A total above 12 would point to a duplicate.
        QCOMPARE(ini.ReadSection(QStringLiteral("NFe")).size(), 12);
        QCOMPARE(int(text.count(QStringLiteral("[NFe]"))), 1);
        // Running again changes nothing.
        const QByteArray before = readAll(path);
        // The file is complete by now, so this call must leave it byte for byte as it was.
        CreateIniFile();
        QCOMPARE(readAll(path), before);
    }

    void keyRemovedByAnotherProgramIsWrittenAgain()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        const QString path = CreateIniFile();
        // Old enough to be re-used between calls.
        const qint64 umaHoraAtras = QDateTime::currentSecsSinceEpoch() - 3600;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // setFileTime works on an open file, hence the open above, which leaves the content
            // alone.
            QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(umaHoraAtras), QFileDevice::FileModificationTime));
        }
        const QByteArray completo = readAll(path);
        // Nothing has changed since the first call, so this one may rely on what is already known
        // and must not touch the bytes.
        CreateIniFile();
        QCOMPARE(readAll(path), completo);
        // Another program (or workstation) drops a key, rewriting the file in place.
        QByteArray semChave = completo;
        semChave.replace("SerieNF=001\n", "");
        // Guards the test itself: if the default value or the line end changed, replace would find
        // nothing and the rest would pass without testing anything.
        QVERIFY(semChave != completo);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(semChave);
        }
        // Must notice that the file was rewritten after the last call. Trusting the earlier result
        // would leave SerieNF out.
        CreateIniFile();
        QCOMPARE(IniFile(path).ReadString(QStringLiteral("NFe"), QStringLiteral("SerieNF"), {}), QStringLiteral("001"));
        QVERIFY(readAll(path).contains("SerieNF=001"));
    }

    void unwritableFolderIsReportedAndLogged()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        // A folder where the settings file should be makes it impossible to write.
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("QmNFeConfig.ini")));
        // The path is returned even when the file could not be created, so the caller gets a name
        // either way.
        const QString path = CreateIniFile();
        QCOMPARE(path, pasta.file(QStringLiteral("QmNFeConfig.ini")));
        // One message for the whole failure, not one for each key that could not be written.
        QCOMPARE(sd.d.shown().size(), size_t(1));
        // The message names the file and why it could not be used.
        const QString texto = sd.d.shown()[0].text;
        QVERIFY2(texto.startsWith(QStringLiteral("Erro no processo de criação de arquivo INI de Configurações "
                                                 "Default.\r")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(path + QStringLiteral(" não é um arquivo comum")), qPrintable(texto));
        QCOMPARE(sd.d.shown()[0].caption, QStringLiteral("Atenção!"));
        QCOMPARE(sd.d.shown()[0].icon, Dialogs::Icon::Error);
        QDir dir(pasta.path());
        const QStringList logs = dir.entryList({QStringLiteral("QMSLog*.log")});
        // The failure also goes to a log in the program folder, which is still writable; just the
        // settings path is blocked.
        QCOMPARE(logs.size(), 1);
        const QString log = QString::fromUtf8(readAll(pasta.file(logs[0])));
        QVERIFY(log.contains(QStringLiteral(" - Erro :: Problemas ao Iniciar processo de criação de arquivo INI "
                                            "default - .Procedure CreateIniFile\r\n")));
        QVERIFY(log.contains(QStringLiteral("                  - Msg  :: Erro ao iniciar processo de criação de "
                                            "arquivo INI com configurações Default. ")));
        QVERIFY(log.endsWith(QStringLiteral(" não é um arquivo comum (é uma pasta, um dispositivo ou um canal) e "
                                            "não foi lido.\r\n")));
        // Readers go on with their fallbacks.
        QCOMPARE(IniFile(path).ReadString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"),
                                          Config::fallbackDBPathInicio()),
                 pasta.path() + QStringLiteral("/BancoIB/QmAutoIB.GDB"));
        QVERIFY(sd.d.unexpected().isEmpty());

        // Met again in the same start (every page reads the settings), it is not shown again.
        CreateIniFile();
        CreateIniFile();
        QCOMPARE(sd.d.shown().size(), size_t(1));
    }

    void missingKeysGoToDiskInOneWrite()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        const QString path = pasta.file(QStringLiteral("QmNFeConfig.ini"));
        // 27 bytes holding one of the 29 keys, so 28 are left to add.
        const QByteArray antes = "[IBDB]\r\nUserName=operador\r\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(antes);
        f.close();
        {
            // Room for a few more keys, not for all 28: a key-by-key writer
            // would leave a half-completed file.
            LimiteTamanhoArquivo limite(300);
            CreateIniFile();
        }
        // All or nothing: when the completed text does not fit, the file keeps its old bytes, with
        // no added key and no cut-off line.
        QCOMPARE(readAll(path), antes);
        // The settings file's failure (the log, under the same limit, may fail after it).
        QVERIFY(!sd.d.shown().empty());
        QVERIFY2(sd.d.shown()[0].text.startsWith(QStringLiteral("Erro no processo de criação de arquivo INI")),
                 qPrintable(sd.d.shown()[0].text));
        QVERIFY2(sd.d.shown()[0].text.contains(path), qPrintable(sd.d.shown()[0].text));
        // Without the limit, all of them at once.
        CreateIniFile();
        QCOMPARE(IniFile(path).ReadString(QStringLiteral("IBDB"), QStringLiteral("UserName"), {}),
                 QStringLiteral("operador"));
        // The seven are CodigoEvento, DescricaoEvento and the five CondUsoCCe pieces. The section
        // comes near the end of the table, so finding it whole shows that the write got that far.
        QCOMPARE(IniFile(path).ReadSection(QStringLiteral("EventoNFe_CCe")).size(), 7);
    }

    // Callers can append a file name directly to the result, without adding a separator of their
    // own.
    void caminhoAplicacaoEndsWithSeparator()
    {
        TempProgramFolder pasta;
        QCOMPARE(CaminhoAplicacao(), pasta.path() + QLatin1Char('/'));
    }
};

// Starts the tests without a GUI application. The moc file is included after the class because
// Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestConfiguracoes)
#include "tst_configuracoes.moc"
