/*
 * Writes proxy_config.res byte by byte as each row gives it, in a temporary program folder, then
 * checks what LerConfiguracaoProxy returns and the address, user and password it fills in.
 */
#include "platform/net/ProxyConfig.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QtTest>

class TestProxyConfig : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("file"); // "<none>": no file at all
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no file") << QByteArray("<none>") << false << ""
                                 << ""
                                 << "";
        QTest::newRow("three lines") << QByteArray("proxy.local:3128\nfulano\nsegredo\n") << true << "proxy.local:3128"
                                     << "fulano"
                                     << "segredo";
        QTest::newRow("CR LF and no final break") << QByteArray("10.0.0.1:8080\r\nu\r\np") << true << "10.0.0.1:8080"
                                                  << "u"
                                                  << "p";
        // The escape \xBF ends only because p is no hexadecimal digit; an address starting with a
        // digit or a to f would be swallowed into it.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFproxy:1\nu\np\n") << true << "proxy:1"
                                         << "u"
                                         << "p";
        // The result is false, yet all three values are still handed over, blanks included: the
        // return value decides, not the address.
        QTest::newRow("blank first line is no proxy") << QByteArray("   \nu\np\n") << false << "   "
                                                      << "u"
                                                      << "p";
        QTest::newRow("empty user and password") << QByteArray("proxy:1\n\n\n") << true << "proxy:1"
                                                 << ""
                                                 << "";
        // Fewer than three lines give nothing at all, not even the address that was there.
        QTest::newRow("two lines") << QByteArray("proxy:1\nu\n") << false << ""
                                   << ""
                                   << "";
        QTest::newRow("empty file") << QByteArray("") << false << ""
                                    << ""
                                    << "";
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, configured);
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        TempProgramFolder folder;
        // The file object ends with this block, which flushes and closes it before the reader
        // opens the file.
        if (file != "<none>") {
            QFile f(folder.file(QStringLiteral("proxy_config.res")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        // Filled beforehand so that an output left untouched shows up, also in the rows that
        // return false.
        QString a = "stale", u = "stale", p = "stale";
        QCOMPARE(LerConfiguracaoProxy(a, u, p), configured);
        QCOMPARE(a, address);
        QCOMPARE(u, user);
        QCOMPARE(p, password);
    }
};

QTEST_GUILESS_MAIN(TestProxyConfig)
#include "tst_proxyconfig.moc"
