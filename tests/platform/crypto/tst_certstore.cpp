#include "platform/crypto/CertStore.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray derOf(const QString &pem)
{
    QByteArray text = readAll(testPem(pem));
    text = text.mid(text.indexOf('\n') + 1);
    text.truncate(text.indexOf("-----END"));
    return QByteArray::fromBase64(text);
}

QByteArray sha256Of(const QString &pem)
{
    return QCryptographicHash::hash(derOf(pem), QCryptographicHash::Sha256);
}

QString run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestCertStore_ : public QObject {
    Q_OBJECT
private slots:
    void positionsFollowFileNamesAndIgnoreOtherFiles()
    {
        TestCertStore store;
        store.add("empresa-a.pfx", "b.pfx");
        store.add("empresa-a.pfx", "A.P12");
        store.add("empresa-a.pfx", "a.pfx");
        store.add("empresa-a.pfx", "c.pfx.bak");
        QFile(store.file("leia-me.txt")).open(QIODevice::WriteOnly);
        QDir(store.path()).mkdir("pasta.pfx");
        CertStore certs;
        QCOMPARE(certs.folder(), store.path());
        QCOMPARE(certs.count(), 3);
        QCOMPARE(certs.filePath(0), store.file("A.P12"));
        QCOMPARE(certs.filePath(1), store.file("a.pfx"));
        QCOMPARE(certs.filePath(2), store.file("b.pfx"));
        QCOMPARE(certs.filePath(3), QString());
        QCOMPARE(certs.filePath(-1), QString());
        // A second enumeration of the same folder agrees.
        CertStore again(store.path());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(again.filePath(i), certs.filePath(i));
    }

    void defaultFolderComesFromTheEnvironment()
    {
        TestCertStore store;
        QCOMPARE(CertStore::defaultFolder(), store.path());
        qunsetenv("VO_CERT_DIR");
        QVERIFY(CertStore::defaultFolder().endsWith("/Vo-DUv/certificados"));
        qputenv("VO_CERT_DIR", QFile::encodeName(store.path()));
    }

    void whatThePickerShows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pem");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QString>("subjectCn");
        QTest::addColumn<QString>("subjectO");
        QTest::addColumn<QString>("issuerCn");
        QTest::addColumn<bool>("key");
        QTest::addColumn<int>("chain");
        const QString cnA = "EMPRESA TESTE LTDA:12345678000195";
        const QString inter = "AC Intermediaria de Teste";
        const QByteArray serialA = QByteArray::fromHex("008001A3FF"); // DER keeps the leading zero
        QTest::newRow("key, empty password") << "empresa-a.pfx"
                                             << "a.crt" << serialA << cnA << "EMPRESA TESTE LTDA" << inter << true << 0;
        QTest::newRow("leaf picked out of its chain")
            << "empresa-cadeia.pfx"
            << "a.crt" << serialA << cnA << "EMPRESA TESTE LTDA" << inter << true << 2;
        QTest::newRow("certificate without key")
            << "sem-chave.p12"
            << "a.crt" << serialA << cnA << "EMPRESA TESTE LTDA" << inter << false << 0;
        QTest::newRow("subject without common name") << "sem-cn.pfx"
                                                     << "d.crt" << QByteArray::fromHex("0D") << ""
                                                     << "EMPRESA SEM CN LTDA" << inter << true << 0;
        QTest::newRow("expired") << "vencido.pfx"
                                 << "c.crt" << QByteArray::fromHex("0C") << "EMPRESA VENCIDA ME:99888777000166"
                                 << "EMPRESA VENCIDA ME" << inter << true << 0;
    }
    void whatThePickerShows()
    {
        QFETCH(QString, file);
        QFETCH(QString, pem);
        QFETCH(QByteArray, serial);
        QFETCH(QString, subjectCn);
        QFETCH(QString, subjectO);
        QFETCH(QString, issuerCn);
        QFETCH(bool, key);
        QFETCH(int, chain);
        TestCertStore store({file});
        ScopedDialogs sd;
        CertStore certs;
        const CertInfo &i = certs.info(0);
        QVERIFY2(i.readable, qPrintable(i.error));
        QCOMPARE(i.fileName, file);
        QCOMPARE(i.serial.toHex(), serial.toHex());
        QCOMPARE(i.subjectCommonName, subjectCn);
        QCOMPARE(i.subjectOrganization, subjectO);
        QCOMPARE(i.issuerCommonName, issuerCn);
        QCOMPARE(i.issuerOrganization, QString("AC TESTE"));
        QCOMPARE(i.hasPrivateKey, key);
        QCOMPARE(i.sha256, sha256Of(pem));
        QCOMPARE(i.sha1, QCryptographicHash::hash(derOf(pem), QCryptographicHash::Sha1));
        QCOMPARE(i.sha256Hex(), QString::fromLatin1(sha256Of(pem).toHex().toUpper()));
        QVERIFY(i.validFrom.isValid() && i.validFrom.timeSpec() == Qt::UTC);
        QVERIFY(i.validTo > i.validFrom);
        QString error;
        const auto m = certs.material(0, &error);
        QCOMPARE(bool(m), key);
        if (m) {
            QCOMPARE(m->leafDer, derOf(pem));
            QCOMPARE(m->chainDer.size(), chain);
        } else {
            QCOMPARE(error, "O certificado \"" + file + "\" não contém a chave privada.");
        }
        QVERIFY(sd.d.shown().empty());
    }

    void expiryUsesNotAfterInUtc()
    {
        TestCertStore store({"vencido.pfx"});
        CertStore certs;
        const CertInfo &i = certs.info(0);
        QCOMPARE(i.validTo, QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(i.validFrom, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
        // 31/12/2020 21:00 in São Paulo is the very instant of notAfter.
        const QDateTime spLast(QDate(2020, 12, 31), QTime(21, 0), QTimeZone("America/Sao_Paulo"));
        QVERIFY(!i.expiredAt(spLast));
        QVERIFY(i.expiredAt(spLast.addSecs(1)));
    }

    void passwordIsAskedOnceAndKeptForTheRun()
    {
        TestCertStore store({"empresa-senha.p12"});
        ScopedDialogs sd;
        sd.d.queuePassword(QString(testCertPassword()));
        {
            CertStore certs;
            QVERIFY2(certs.info(0).readable, qPrintable(certs.info(0).error));
            QVERIFY(certs.material(0));
            QCOMPARE(certs.info(0).subjectCommonName, QString("OUTRA EMPRESA SA:11222333000181"));
        }
        QCOMPARE(sd.d.shown().size(), size_t(1));
        QCOMPARE(sd.d.shown()[0].kind, QString("askPassword"));
        QCOMPARE(sd.d.shown()[0].caption, QString("Senha do Certificado"));
        QCOMPARE(sd.d.shown()[0].text, QString("Informe a senha do certificado \"empresa-senha.p12\":"));
        {
            // A new enumeration (the signer after the picker, the TLS client) does not ask again.
            CertStore certs;
            QVERIFY(certs.material(0));
        }
        QCOMPARE(sd.d.shown().size(), size_t(1));
        // A renamed copy is the same file: no question either.
        store.add("empresa-senha.p12", "renomeado.p12");
        {
            CertStore certs;
            QCOMPARE(certs.count(), 2);
            QVERIFY(certs.info(0).readable && certs.info(1).readable);
        }
        QCOMPARE(sd.d.shown().size(), size_t(1));
        CertStore::forgetPasswords();
        sd.d.queuePassword(QString(testCertPassword()));
        CertStore certs;
        QVERIFY(certs.material(1));
        QCOMPARE(sd.d.shown().size(), size_t(2));
        QVERIFY(sd.d.unexpected().isEmpty());
    }

    // A file read once is taken from memory by the next stores while it stays
    // the same file; written over in place, it is read again.
    void aFileWrittenOverIsReadAgain()
    {
        TestCertStore store({"empresa-a.pfx"});
        ScopedDialogs sd;
        QByteArray leafBefore;
        {
            CertStore certs;
            const auto material = certs.material(0);
            QVERIFY(material);
            leafBefore = material->leafDer;
        }
        {
            CertStore certs;
            QCOMPARE(certs.material(0)->leafDer, leafBefore);
        }
        QFile file(store.file("empresa-a.pfx"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(readAll(testPkcs12("sem-cn.pfx"))) > 0);
        file.close();
        CertStore certs;
        QVERIFY2(certs.info(0).readable, qPrintable(certs.info(0).error));
        QCOMPARE(certs.info(0).sha256, sha256Of("d.crt"));
        QVERIFY(certs.material(0)->leafDer != leafBefore);
        QCOMPARE(certs.material(0)->leafDer, derOf("d.crt"));
        QVERIFY(sd.d.unexpected().isEmpty());
    }

    void wrongOrCancelledPassword_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong") << std::optional<QString>("4321")
                               << "Senha incorreta para o certificado \"empresa-senha.p12\".";
        QTest::newRow("cancelled") << std::optional<QString>()
                                   << "Senha não informada para o certificado \"empresa-senha.p12\".";
        QTest::newRow("empty typed") << std::optional<QString>("")
                                     << "Senha incorreta para o certificado \"empresa-senha.p12\".";
    }
    void wrongOrCancelledPassword()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, error);
        TestCertStore store({"empresa-senha.p12", "empresa-a.pfx"});
        ScopedDialogs sd;
        sd.d.queuePassword(answer);
        CertStore certs;
        QCOMPARE(certs.count(), 2);
        // The unreadable file keeps its position; the next one is unaffected.
        QVERIFY(certs.info(0).readable);
        QVERIFY(!certs.info(1).readable);
        QCOMPARE(certs.info(1).error, error);
        QCOMPARE(certs.info(1).fileName, QString("empresa-senha.p12"));
        QString why;
        QVERIFY(!certs.material(1, &why));
        QCOMPARE(why, error);
        // Asked once per store object, and nothing wrong is remembered.
        QCOMPARE(sd.d.shown().size(), size_t(1));
        sd.d.queuePassword(QString(testCertPassword()));
        CertStore next;
        QVERIFY(next.info(1).readable);
        QVERIFY(sd.d.allAnswersUsed());
    }

    void damagedFileIsNotAWrongPassword_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<double>("onde"); // fraction of the file where one byte is changed
        for (const char *arquivo : {"empresa-senha.p12", "empresa-legacy.p12"})
            for (double onde : {0.3, 0.5, 0.7, 0.9})
                QTest::addRow("%s at %d%%", arquivo, int(onde * 100)) << QString::fromLatin1(arquivo) << onde;
    }
    void damagedFileIsNotAWrongPassword()
    {
        QFETCH(QString, arquivo);
        QFETCH(double, onde);
        TestCertStore store({arquivo});
        QFile f(store.file(arquivo));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qsizetype at = qsizetype(double(bytes.size()) * onde);
        bytes[at] = char(bytes.at(at) ^ 0x5A);
        f.seek(0);
        f.write(bytes);
        f.close();
        ScopedDialogs sd;
        // The right password, should it be asked for.
        sd.d.queuePassword(QString(testCertPassword()));
        CertStore certs;
        QVERIFY(!certs.info(0).readable);
        const QString erro = certs.info(0).error;
        QVERIFY2(erro.startsWith(QStringLiteral("O arquivo \"%1\" não é um certificado PKCS#12 válido").arg(arquivo)),
                 qPrintable(erro));
        QVERIFY2(!erro.contains(QStringLiteral("Senha")), qPrintable(erro));
        // Asked at most once, and not again for the same store.
        QVERIFY(sd.d.shown().size() <= 1);
        QVERIFY(!certs.material(0));
        QVERIFY(sd.d.shown().size() <= 1);
    }

    void legacyEncryptionOpens()
    {
        TestCertStore store({"empresa-legacy.p12"});
        ScopedDialogs sd;
        sd.d.queuePassword(QString(testCertPassword()));
        CertStore certs;
        const auto m = certs.material(0);
        QVERIFY2(m, qPrintable(certs.info(0).error));
        QCOMPARE(m->leafDer, derOf("a.crt"));
        QVERIFY(certs.info(0).hasPrivateKey);
    }

    void brokenFilesKeepTheirPosition()
    {
        TestCertStore store({"empresa-a.pfx"});
        QFile bad(store.file("0-quebrado.pfx"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("isto não é um PKCS#12");
        bad.close();
        QFile(store.file("1-vazio.p12")).open(QIODevice::WriteOnly);
        ScopedDialogs sd;
        CertStore certs;
        QCOMPARE(certs.count(), 3);
        QVERIFY(!certs.info(0).readable);
        QVERIFY(certs.info(0).error.startsWith("O arquivo \"0-quebrado.pfx\" não é um certificado PKCS#12 válido"));
        QVERIFY(!certs.info(1).readable);
        QVERIFY(certs.info(2).readable);
        QVERIFY(!certs.info(7).readable);
        QCOMPARE(certs.list().size(), 3);
        QVERIFY(sd.d.shown().empty());
    }

    // Read permission decides nothing about positions: a file the user may
    // not read keeps its row, so the files after it keep theirs.
    void filesWithoutReadPermissionKeepTheirPosition()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file; run as an ordinary user to check read permission");
        TestCertStore store;
        store.add("empresa-a.pfx", "0-alheio.pfx");
        store.add("sem-cn.pfx", "1-proprio.pfx");
        QVERIFY(QFile::setPermissions(store.file("0-alheio.pfx"), QFileDevice::Permissions()));
        ScopedDialogs sd;
        CertStore certs;
        QCOMPARE(certs.count(), 2);
        QVERIFY(!certs.info(0).readable);
        QVERIFY2(certs.info(0).error.startsWith("Não foi possível ler o arquivo de certificado \"0-alheio.pfx\""),
                 qPrintable(certs.info(0).error));
        QCOMPARE(certs.info(1).fileName, QString("1-proprio.pfx"));
        QCOMPARE(certs.info(1).subjectOrganization, QString("EMPRESA SEM CN LTDA"));
        QVERIFY(sd.d.shown().empty());
        QFile::setPermissions(store.file("0-alheio.pfx"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void pemFormsServeTheTlsClient()
    {
        TestCertStore store({"empresa-cadeia.pfx"});
        CertStore certs;
        const auto m = certs.material(0);
        QVERIFY(m);
        QVERIFY(m->privateKeyPem().startsWith("-----BEGIN PRIVATE KEY-----\n"));
        // openssl reads the key back and it belongs to the leaf.
        const QString pubFromKey = run("openssl", {"pkey", "-pubout"}, m->privateKeyPem());
        const QString pubFromCert = run("openssl", {"x509", "-pubkey", "-noout"}, m->leafPem());
        QVERIFY(pubFromKey.startsWith("-----BEGIN PUBLIC KEY-----"));
        QCOMPARE(pubFromKey, pubFromCert);
        // Leaf first, then the chain, as a TLS client sends them.
        const QByteArray pems = m->leafAndChainPem();
        QCOMPARE(pems.count("-----BEGIN CERTIFICATE-----"), 3);
        QVERIFY(pems.startsWith(m->leafPem()));
        QTemporaryDir dir;
        QFile chain(dir.filePath("chain.pem"));
        QVERIFY(chain.open(QIODevice::WriteOnly));
        chain.write(pems.mid(m->leafPem().size()));
        chain.close();
        QCOMPARE(run("openssl", {"verify", "-partial_chain", "-CAfile", chain.fileName()}, m->leafPem()).trimmed(),
                 QString("stdin: OK"));
    }
};

QTEST_GUILESS_MAIN(TestCertStore_)
#include "tst_certstore.moc"
