#include "platform/ini/IniFile.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString S = QStringLiteral("S");

// Sets the file's modification time to `segundos` seconds and `ns` nanoseconds
// since the epoch, as a write that long ago would have left it.
// Rewrites the file in place (same inode), as an editor saving over it would.
void escrever(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void definirModificacao(const QString &path, qint64 segundos, long ns)
{
    const timespec tempos[2] = {{time_t(segundos), ns}, {time_t(segundos), ns}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), tempos, 0) == 0);
}

} // namespace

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
        QTest::newRow("trailing and leading blanks trimmed") << f << "IBDB"
                                                             << "UserName"
                                                             << "SYSDBA";
        QTest::newRow("backslashes kept") << f << "IBDB"
                                          << "QmFcIbDBPath"
                                          << "C:\\Dados\\QmAutoIB.GDB";
        QTest::newRow("commas kept") << f << "IBDB"
                                     << "Lista"
                                     << "a,b, c";
        QTest::newRow("empty value is empty, not fallback") << f << "IBDB"
                                                            << "Vazio"
                                                            << "";
        QTest::newRow("key in other letter case") << f << "ibdb"
                                                  << "USERNAME"
                                                  << "SYSDBA";
        QTest::newRow("comment is not a key") << f << "IBDB"
                                              << "; comentario"
                                              << "fb";
        QTest::newRow("trailing blank of event code") << f << "EventoNFe_CCe"
                                                      << "CodigoEvento"
                                                      << "110110";
        QTest::newRow("value up to end of line, '=' kept") << f << "EventoNFe_CCe"
                                                           << "Outra"
                                                           << "com = igual";
        QTest::newRow("missing key gives fallback") << f << "IBDB"
                                                    << "Nada"
                                                    << "fb";
        QTest::newRow("missing section gives fallback") << f << "Outra"
                                                        << "UserName"
                                                        << "fb";
        QTest::newRow("latin-1 file still reads") << QByteArray("[NFe]\nFisco=Informa\xe7\xe3o\n") << "NFe"
                                                  << "Fisco" << QStringLiteral("Informação");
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
        ini.WriteString(QStringLiteral("a"), QStringLiteral("Y"), QStringLiteral("9"));    // in place, other case
        ini.WriteString(QStringLiteral("A"), QStringLiteral("novo"), QStringLiteral("n")); // appended to [A]
        ini.WriteInteger(QStringLiteral("C"), QStringLiteral("k"), 5);                     // new section at the end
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

    void memoLinesNeverBecomeKeysAndARewriteReplacesThemAll()
    {
        const QString p = write("[NFe]\r\nFisco=antigo\r\nUFDestino=BA\r\n");
        IniFile ini(p);
        const QString nfe = QStringLiteral("NFe");
        ini.WriteString(nfe, QStringLiteral("Fisco"),
                        QStringLiteral("primeira\r\nUFDestino=SP\n[Outra]\rFisco=falso\nx=1"));
        const QByteArray escrito = readAll(p);
        QCOMPARE(escrito, QByteArray("[NFe]\r\nFisco=primeira\r\n=UFDestino=SP\r\n=[Outra]\r\n=Fisco=falso\r\n=x=1\r\n"
                                     "UFDestino=BA\r\n"));
        for (const IniFile &f : {ini, IniFile(p)}) {
            QCOMPARE(f.ReadString(nfe, QStringLiteral("Fisco"), {}), QStringLiteral("primeira"));
            QCOMPARE(f.ReadString(nfe, QStringLiteral("UFDestino"), {}), QStringLiteral("BA"));
            QVERIFY(!f.SectionExists(QStringLiteral("Outra")));
            QVERIFY(!f.ValueExists(nfe, QStringLiteral("x")));
            QCOMPARE(f.ReadSection(nfe), QStringList({"Fisco", "UFDestino"}));
        }
        // A shorter value replaces every line of the longer one.
        IniFile(p).WriteString(nfe, QStringLiteral("Fisco"), QStringLiteral("curto"));
        QCOMPARE(readAll(p), QByteArray("[NFe]\r\nFisco=curto\r\nUFDestino=BA\r\n"));
        // A new key with lines goes whole into its section.
        IniFile(p).WriteString(nfe, QStringLiteral("Complementares"), QStringLiteral("a\nb"));
        QCOMPARE(readAll(p), QByteArray("[NFe]\r\nFisco=curto\r\nUFDestino=BA\r\nComplementares=a\r\n=b\r\n"));
    }

    void unchangedLinesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("caminho");   // [IBDB] QmFcIbDBPath as it must read
        QTest::addColumn<QString>("fisco");     // [NFe] Fisco as it must read
        QTest::addColumn<QByteArray>("depois"); // the file after UserName=novo
        const QByteArray latin1 = "[IBDB]\r\nUserName=x\r\nQmFcIbDBPath=/dados/S\xc3\xa3o Paulo/Banco.GDB\r\n"
                                  "[NFe]\r\nFisco=Informa\xe7\xe3o\r\n";
        QTest::newRow("one stray Latin-1 line among UTF-8 ones")
            << latin1 << QStringLiteral("/dados/São Paulo/Banco.GDB") << QStringLiteral("Informação")
            << QByteArray("[IBDB]\r\nUserName=novo\r\nQmFcIbDBPath=/dados/S\xc3\xa3o Paulo/Banco.GDB\r\n"
                          "[NFe]\r\nFisco=Informa\xe7\xe3o\r\n");
        QTest::newRow("UTF-8 mark kept")
            << QByteArray("\xEF\xBB\xBF[IBDB]\nUserName=x\nQmFcIbDBPath=/S\xc3\xa3o\n[NFe]\nFisco=\xc3\xa9\n")
            << QStringLiteral("/São") << QStringLiteral("é")
            << QByteArray("\xEF\xBB\xBF[IBDB]\nUserName=novo\nQmFcIbDBPath=/S\xc3\xa3o\n[NFe]\nFisco=\xc3\xa9\n");
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        const auto emUtf16 = [&utf16](const QString &t) { return QByteArray("\xFF\xFE") + QByteArray(utf16(t)); };
        QTest::newRow("UTF-16 with its mark, read and written as UTF-16")
            << emUtf16(QStringLiteral("[IBDB]\r\nUserName=x\r\nQmFcIbDBPath=C:\\São\r\n[NFe]\r\nFisco=ção\r\n"))
            << QStringLiteral("C:\\São") << QStringLiteral("ção")
            << emUtf16(QStringLiteral("[IBDB]\r\nUserName=novo\r\nQmFcIbDBPath=C:\\São\r\n[NFe]\r\nFisco=ção\r\n"));
        QTest::newRow("mixed line ends and no final break")
            << QByteArray("[IBDB]\nUserName=x\r\nQmFcIbDBPath=p\n[NFe]\r\nFisco=f") << QStringLiteral("p")
            << QStringLiteral("f") << QByteArray("[IBDB]\nUserName=novo\nQmFcIbDBPath=p\n[NFe]\r\nFisco=f");
    }
    void unchangedLinesKeepTheirBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, caminho);
        QFETCH(QString, fisco);
        QFETCH(QByteArray, depois);
        const QString p = write(file);
        IniFile ini(p);
        QVERIFY(ini.ReadError().isEmpty());
        QCOMPARE(ini.ReadString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), {}), caminho);
        QCOMPARE(ini.ReadString(QStringLiteral("NFe"), QStringLiteral("Fisco"), {}), fisco);
        ini.WriteString(QStringLiteral("IBDB"), QStringLiteral("UserName"), QStringLiteral("novo"));
        QCOMPARE(readAll(p), depois);
        // And again: nothing drifts from write to write.
        IniFile(p).WriteString(QStringLiteral("IBDB"), QStringLiteral("UserName"), QStringLiteral("novo"));
        QCOMPARE(readAll(p), depois);
        QCOMPARE(IniFile(p).ReadString(QStringLiteral("IBDB"), QStringLiteral("QmFcIbDBPath"), {}), caminho);
        QVERIFY(!QFileInfo::exists(p + QStringLiteral(".bak")));
    }

    void failedWriteLeavesTheOldFileWhole()
    {
        // A settings file of 150 keys under a size limit (or a full disk).
        QByteArray conteudo = "[S]\n";
        for (int i = 0; i < 150; ++i)
            conteudo += "Chave" + QByteArray::number(i) + "=valor de exemplo " + QByteArray::number(i) + "\n";
        const QString p = write(conteudo);
        IniFile ini(p);
        bool lancou = false;
        QString texto;
        {
            LimiteTamanhoArquivo limite(1024);
            try {
                ini.WriteString(S, QStringLiteral("Chave0"), QStringLiteral("outro"));
            } catch (const IniFileError &e) {
                lancou = true;
                texto = e.text();
            }
        }
        QVERIFY(lancou);
        QVERIFY2(texto.contains(p), qPrintable(texto));
        QCOMPARE(readAll(p), conteudo);
        // No temporary file left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("t.ini?*")}, QDir::Files), QStringList());
    }

    void onlyRegularFilesWithinTheCapAreRead_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "pasta";
        QTest::newRow("larger than the cap") << "grande";
    }
    void onlyRegularFilesWithinTheCapAreRead()
    {
        QFETCH(QString, tipo);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("QmNFeConfig.ini"));
        const QByteArray nome = QFile::encodeName(p);
        if (tipo == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(nome.constData(), 0600), 0);
        else if (tipo == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), p));
        else if (tipo == QLatin1String("pasta"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("QmNFeConfig.ini")));
        else {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[S]\nk=v\n");
            QVERIFY(f.resize(IniFile::MaxFileSize + 1)); // sparse: no disk used
        }
        IniFile ini(p);
        QVERIFY(!ini.ReadError().isEmpty());
        QVERIFY2(ini.ReadError().contains(p), qPrintable(ini.ReadError()));
        QCOMPARE(ini.ReadString(S, QStringLiteral("k"), QStringLiteral("fb")), QStringLiteral("fb"));
        // What could not be read is not replaced.
        QVERIFY_THROWS_EXCEPTION(IniFileError, ini.WriteString(S, QStringLiteral("k"), QStringLiteral("v")));
        const QFileInfo depois(p);
        if (tipo == QLatin1String("zero"))
            QVERIFY(depois.isSymLink());
        else if (tipo == QLatin1String("pasta"))
            QVERIFY(depois.isDir());
        else if (tipo == QLatin1String("grande"))
            QCOMPARE(depois.size(), IniFile::MaxFileSize + 1);
    }

    void fileThatIsNotTextIsCopiedOnceBeforeItsFirstRewrite()
    {
        const QByteArray lixo = QByteArray("\x00\x01\x02", 3) + "lixo\xff\n";
        const QByteArray original = "[S]\nk=1\n" + lixo;
        const QString p = write(original);
        const QString bak = p + QStringLiteral(".bak");
        QFile::remove(bak);
        IniFile ini(p);
        QCOMPARE(ini.ReadString(S, QStringLiteral("k"), {}), QStringLiteral("1"));
        QVERIFY(!QFileInfo::exists(bak)); // reading alone copies nothing
        ini.WriteString(S, QStringLiteral("n"), QStringLiteral("2"));
        QCOMPARE(readAll(bak), original);
        // The odd bytes stay in the file too; only the new line was added.
        QCOMPARE(readAll(p), "[S]\nk=1\n" + lixo + "n=2\n");
        // A later rewrite keeps the first copy.
        IniFile(p).WriteString(S, QStringLiteral("k"), QStringLiteral("3"));
        QCOMPARE(readAll(bak), original);
        QFile::remove(bak);
    }

    // An opened file is parsed once and re-used while it stays the same file;
    // every way another program (or this one) can change it is seen, and the
    // file is read again.
    void aFileChangedOnDiskIsReadAgain_data()
    {
        QTest::addColumn<bool>("antigo"); // last modified an hour before it is first read
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("rewritten in place, same size") << true << "mesmo tamanho"
                                                       << "new1";
        QTest::newRow("rewritten in place, other size") << true << "outro tamanho"
                                                        << "newer";
        QTest::newRow("replaced by a file of the same size and time") << true << "substituido"
                                                                      << "new1";
        QTest::newRow("written through IniFile") << true << "IniFile"
                                                 << "new1";
        // A write within the same tick of the kernel's clock, of the same size,
        // leaves the identity unchanged: a file read just after it was
        // written is not re-used.
        QTest::newRow("rewritten just after it was read, same size and time") << false << "mesmo tamanho e hora"
                                                                              << "new1";
    }

    void aFileChangedOnDiskIsReadAgain()
    {
        QFETCH(bool, antigo);
        QFETCH(QString, mudanca);
        QFETCH(QString, esperado);
        // A file of its own per row: a row's file rewritten in place with the
        // size and time of the last row's would keep its identity.
        const QString p = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini"));
        escrever(p, "[S]\nk=old1\n");
        const qint64 umaHoraAtras = QDateTime::currentSecsSinceEpoch() - 3600;
        if (antigo)
            definirModificacao(p, umaHoraAtras, 123456789);
        struct stat antes {};
        QCOMPARE(::stat(QFile::encodeName(p).constData(), &antes), 0);
        // Read twice, as the program does: the second read may be the re-used one.
        QCOMPARE(IniFile(p).ReadString(S, QStringLiteral("k"), {}), QStringLiteral("old1"));
        QCOMPARE(IniFile(p).ReadString(S, QStringLiteral("k"), {}), QStringLiteral("old1"));

        if (mudanca == QLatin1String("IniFile")) {
            IniFile(p).WriteString(S, QStringLiteral("k"), QStringLiteral("new1"));
        } else if (mudanca == QLatin1String("substituido")) {
            const QString outro = p + QStringLiteral(".novo");
            escrever(outro, "[S]\nk=new1\n");
            definirModificacao(outro, antes.st_mtim.tv_sec, antes.st_mtim.tv_nsec);
            QVERIFY(::rename(QFile::encodeName(outro).constData(), QFile::encodeName(p).constData()) == 0);
        } else {
            escrever(p, mudanca == QLatin1String("outro tamanho") ? "[S]\nk=newer\n" : "[S]\nk=new1\n");
            if (mudanca == QLatin1String("mesmo tamanho e hora"))
                definirModificacao(p, antes.st_mtim.tv_sec, antes.st_mtim.tv_nsec);
        }
        QCOMPARE(IniFile(p).ReadString(S, QStringLiteral("k"), {}), esperado);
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
