// Reading documents that come from outside: only regular files, only up to a
// cap, and the identity that tells whether a file was replaced meanwhile.

#include "platform/system/ArquivoRegular.h"
#include "platform/system/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

class TestArquivoRegular : public QObject {
    Q_OBJECT
private slots:
    // `kind` tells the test what to put at the path and `error` is a fragment of the reason
    // expected. "missing" has no branch there, so nothing is created for it.
    void refusesWhatIsNotADocument_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("FIFO") << "fifo"
                              << "não é um arquivo comum";
        QTest::newRow("/dev/zero") << "device"
                                   << "não é um arquivo comum";
        QTest::newRow("folder") << "folder"
                                << "não é um arquivo comum";
        QTest::newRow("missing") << "missing"
                                 << "Não foi possível abrir";
        QTest::newRow("over the cap") << "large"
                                      << "limite de 16 bytes";
    }
    void refusesWhatIsNotADocument()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString path = dir.filePath("doc.xml");
        if (kind == "fifo") {
            // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait
            // forever; the refusal has to come without such a wait.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == "device") {
            // This device never ends, so it must be refused by its type, not read until the end.
            path = "/dev/zero";
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("doc.xml"));
        } else if (kind == "large") {
            QFile f(path);
            // The text has 5 + 10 + 6 = 21 bytes, above the cap of 16 used below.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("<NFe>0123456789</NFe>") > 16);
        }
        QString why;
        QVERIFY(!lerArquivoRegular(path, 16, &why));
        QVERIFY2(why.contains(error) && why.contains(path), qPrintable(why));
        // No cap of 16 is passed here, so the 21-byte file is left out; the other kinds must be
        // refused by this reader as well.
        if (kind != "large")
            QVERIFY(!lerTextoUtf8(path));
    }

    void identityChangesWithTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nfe.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("<NFe/>") == 6);
        // Closing writes out the buffered bytes, without which the read below could find an empty
        // file.
        f.close();
        const std::optional<ArquivoLido> lido = lerArquivoRegular(path);
        QVERIFY(lido);
        QCOMPARE(lido->conteudo, QByteArray("<NFe/>"));
        // The identity looked up by path must equal the one taken with the read while the file is
        // untouched.
        QCOMPARE(identidadeArquivo(path), std::optional<IdentidadeArquivo>(lido->identidade));
        // Replaced by another file of the same content: another inode.
        const QString other = dir.filePath("outro.xml");
        // The copy is made while the original still exists, so the two have different inodes.
        // std::rename() then replaces the target in one step, which QFile::rename() refuses to do.
        QVERIFY(QFile::copy(path, other));
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        QVERIFY(identidadeArquivo(path) != std::optional<IdentidadeArquivo>(lido->identidade));
        QVERIFY(QFile::remove(path));
        QVERIFY(!identidadeArquivo(path));
    }

    // Whole-file writes: the new bytes at the name, or nothing changed.
    void writesAtomically_data()
    {
        // `before` is what stands at the name beforehand; `written` tells whether the write must
        // succeed.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << "nothing" << true;
        QTest::newRow("existing file replaced, permissions kept") << "file" << true;
        QTest::newRow("through a link") << "link" << true;
        QTest::newRow("dangling link") << "dangling" << true;
        QTest::newRow("no folder") << "no folder" << false;
        QTest::newRow("a folder at the name") << "folder" << false;
    }
    void writesAtomically()
    {
        QFETCH(QString, before);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = before == "no folder" ? dir.filePath("missing/doc.xml") : dir.filePath("doc.xml");
        const QString target = dir.filePath("target.xml");
        const QByteArray name = QFile::encodeName(path);
        if (before == "file") {
            QVERIFY(writeFileAtomically(path, "old"));
            // 0640 differs from the 0644 that a new file gets under the common mask 022, so kept
            // permissions can be told from fresh ones.
            QVERIFY(::chmod(name.constData(), 0640) == 0);
        } else if (before == "link" || before == "dangling") {
            if (before == "link")
                QVERIFY(writeFileAtomically(target, "old"));
            // `path` becomes a link to `target`; in the dangling case the target does not exist
            // yet and the write must create it.
            QVERIFY(QFile::link(target, path));
        } else if (before == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        // The mask can only be read by setting it, so it is put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);

        QString error;
        QCOMPARE(writeFileAtomically(path, "<novo/>", &error), written);
        if (!written) {
            QVERIFY(!error.isEmpty());
            QVERIFY(!QFileInfo(path).isFile());
            // Hidden files are listed too, so a temporary file left by the failed write would
            // show.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<novo/>"));
        struct stat st {};
        QVERIFY(::stat(name.constData(), &st) == 0);
        // stat() follows links, so this is the mode of the file written. With a mask of 022 a new
        // file gets 0666 & ~022 = 0644.
        QCOMPARE(int(st.st_mode & 0777), before == "file" ? 0640 : int(0666 & ~mask));
        // The link itself must survive, with the new bytes in its target.
        if (before == "link" || before == "dangling")
            QVERIFY(QFileInfo(path).isSymLink());
        // No temporary file is left beside it.
        const QStringList expected =
            before == "link" || before == "dangling" ? QStringList{"doc.xml", "target.xml"} : QStringList{"doc.xml"};
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                 expected);
    }
};

// Files alone are tested, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestArquivoRegular)
#include "tst_arquivoregular.moc"
