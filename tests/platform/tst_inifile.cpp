#include "platform/ini/IniFile.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString write(const QByteArray &bytes)
    {
        const QString p = m_dir.filePath(QStringLiteral("t.ini"));
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return p;
    }

private slots:
    void readsOddContent_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray f = "[IBDB]\r\nUserName=  SYSDBA  \r\nQmFcIbDBPath=C:\\Dados\\QmAutoIB.GDB\r\n"
                             "Lista=a,b, c\r\nVazio=\r\n; comentario=1\r\n[EventoNFe_CCe]\r\n"
                             "CodigoEvento=110110 \r\nOutra = com = igual\r\n";
        QTest::newRow("trailing and leading blanks trimmed") << f << "IBDB" << "UserName" << "SYSDBA";
        QTest::newRow("backslashes kept") << f << "IBDB" << "QmFcIbDBPath" << "C:\\Dados\\QmAutoIB.GDB";
        QTest::newRow("commas kept") << f << "IBDB" << "Lista" << "a,b, c";
        QTest::newRow("empty value is empty, not fallback") << f << "IBDB" << "Vazio" << "";
        QTest::newRow("key in other letter case") << f << "ibdb" << "USERNAME" << "SYSDBA";
        QTest::newRow("comment is not a key") << f << "IBDB" << "; comentario" << "fb";
        QTest::newRow("trailing blank of event code") << f << "EventoNFe_CCe" << "CodigoEvento" << "110110";
        QTest::newRow("value up to end of line, '=' kept") << f << "EventoNFe_CCe" << "Outra" << "com = igual";
        QTest::newRow("missing key gives fallback") << f << "IBDB" << "Nada" << "fb";
        QTest::newRow("missing section gives fallback") << f << "Outra" << "UserName" << "fb";
        QTest::newRow("latin-1 file still reads")
            << QByteArray("[NFe]\nFisco=Informa\xe7\xe3o\n") << "NFe" << "Fisco" << QStringLiteral("Informação");
    }
    void readsOddContent()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        IniFile ini(write(file));
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("fb")), expected);
    }

    void integersAndBooleans_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::newRow("1") << "1" << 1 << true;
        QTest::newRow("0") << "0" << 0 << false;
        QTest::newRow("non-zero is true") << "7" << 7 << true;
        QTest::newRow("negative") << "-2" << -2 << true;
        QTest::newRow("not a number gives fallback") << "abc" << 42 << true;
        QTest::newRow("empty gives fallback") << "" << 42 << true;
        QTest::newRow("decimal gives fallback") << "1.5" << 42 << true;
    }
    void integersAndBooleans()
    {
        QFETCH(QString, value);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        IniFile ini(write("[S]\nK=" + value.toUtf8() + "\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 42), asInt);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), asBool);
    }

    void longValueIsCut()
    {
        IniFile ini(write("[S]\nK=" + QByteArray(3000, 'x') + "\n"));
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}).size(), 2047);
    }

    void writesKeepEverythingElse()
    {
        const QString p = write("; settings\r\n[A]\r\nx=C:\\a\\b\r\ny=1,2\r\n\r\n[B]\r\nz=3\r\n");
        IniFile ini(p);
        ini.WriteString(QStringLiteral("a"), QStringLiteral("Y"), QStringLiteral("9"));     // in place, other case
        ini.WriteString(QStringLiteral("A"), QStringLiteral("novo"), QStringLiteral("n")); // appended to [A]
        ini.WriteInteger(QStringLiteral("C"), QStringLiteral("k"), 5);                       // new section at the end
        QCOMPARE(readAll(p), QByteArray("; settings\r\n[A]\r\nx=C:\\a\\b\r\nY=9\r\nnovo=n\r\n\r\n[B]\r\nz=3\r\n"
                                        "\r\n[C]\r\nk=5\r\n"));
        IniFile again(p);
        QCOMPARE(again.ReadString(QStringLiteral("A"), QStringLiteral("novo"), {}), QStringLiteral("n"));
        QCOMPARE(again.ReadSection(QStringLiteral("A")), QStringList({"x", "Y", "novo"}));
    }

    void newFileUsesPlainLineEnds()
    {
        const QString p = m_dir.filePath(QStringLiteral("novo.ini"));
        IniFile ini(p);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
        ini.WriteBool(QStringLiteral("S"), QStringLiteral("b"), true);
        ini.WriteString(QStringLiteral("T"), QStringLiteral("c"), QString());
        QCOMPARE(readAll(p), QByteArray("[S]\na=1\nb=1\n\n[T]\nc=\n"));
        QVERIFY(ini.ValueExists(QStringLiteral("t"), QStringLiteral("C")));
    }

    void memoReadsBackFirstLine()
    {
        const QString p = m_dir.filePath(QStringLiteral("memo.ini"));
        IniFile ini(p);
        ini.WriteString(QStringLiteral("NFe"), QStringLiteral("Fisco"), QStringLiteral("linha 1\nlinha 2"));
        QCOMPARE(IniFile(p).ReadString(QStringLiteral("NFe"), QStringLiteral("Fisco"), {}), QStringLiteral("linha 1"));
    }

    void unwritableFileThrows()
    {
        IniFile ini(QStringLiteral("/proc/nao-existe/t.ini"));
        QVERIFY_THROWS_EXCEPTION(IniFileError,
                                 ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
