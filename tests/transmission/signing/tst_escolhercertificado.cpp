#include "platform/crypto/CertStore.h"
#include "platform/system/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "transmission/signing/CertificadoPadrao.h"
#include "transmission/signing/EscolherCertificado.h"
#include "transmission/signing/SelecaoCertificado.h"
#include "transmission/signing/SeletorRoteirizado.h"

#include <QFile>
#include <QtTest>

namespace {

void escrever(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestEscolherCertificado : public QObject {
    Q_OBJECT
private slots:
    void serialText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes 1 163 255") << QByteArray("\x01\xA3\xFF", 3) << "01 A3 FF";
        QTest::newRow("leading zero kept") << QByteArray("\x00\x80", 2) << "00 80";
        QTest::newRow("one byte") << QByteArray("\x0D", 1) << "0D";
        QTest::newRow("none") << QByteArray() << "";
    }
    void serialText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(textoSerial(bytes), text);
    }

    void dateText_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("text");
        QTest::newRow("shown in local time")
            << QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC) << "31/12/2020 21:00:00";
        QTest::newRow("local midnight leaves the time out")
            << QDateTime(QDate(2026, 4, 10), QTime(3, 0), Qt::UTC) << "10/04/2026";
        QTest::newRow("one second past midnight")
            << QDateTime(QDate(2026, 4, 10), QTime(3, 0, 1), Qt::UTC) << "10/04/2026 00:00:01";
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void dateText()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, text);
        QCOMPARE(textoDataHora(instant), text);
    }

    void pickerRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("certificada");
        QTest::addColumn<QString>("certificadora");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("ate");
        QTest::addColumn<QString>("chave");
        QTest::newRow("with key") << "empresa-a.pfx"
                                  << "00 80 01 A3 FF"
                                  << "EMPRESA TESTE LTDA:12345678000195"
                                  << "AC Intermediaria de Teste"
                                  << "*"
                                  << "*"
                                  << "Sim";
        QTest::newRow("no common name shows the organisation") << "sem-cn.pfx"
                                                               << "0D"
                                                               << "EMPRESA SEM CN LTDA"
                                                               << "AC Intermediaria de Teste"
                                                               << "*"
                                                               << "*"
                                                               << "Sim";
        QTest::newRow("without key") << "sem-chave.p12"
                                     << "00 80 01 A3 FF"
                                     << "EMPRESA TESTE LTDA:12345678000195"
                                     << "AC Intermediaria de Teste"
                                     << "*"
                                     << "*"
                                     << "Não";
        QTest::newRow("expired, dates in local time") << "vencido.pfx"
                                                      << "0C"
                                                      << "EMPRESA VENCIDA ME:99888777000166"
                                                      << "AC Intermediaria de Teste"
                                                      << "31/12/2019 21:00:00"
                                                      << "31/12/2020 21:00:00"
                                                      << "Sim";
        QTest::newRow("unreadable keeps its row") << "quebrado.pfx"
                                                  << ""
                                                  << "quebrado.pfx"
                                                  << "O arquivo \"quebrado.pfx\" não é um certificado PKCS#12 válido*"
                                                  << ""
                                                  << ""
                                                  << "Não";
    }
    void pickerRows()
    {
        QFETCH(QString, file);
        QFETCH(QString, id);
        QFETCH(QString, certificada);
        QFETCH(QString, certificadora);
        QFETCH(QString, de);
        QFETCH(QString, ate);
        QFETCH(QString, chave);
        TestCertStore store;
        if (file == "quebrado.pfx")
            escrever(store.file(file), "lixo");
        else
            store.add(file);
        CertStore certs;
        SelecaoCertificado s(certs);
        QCOMPARE(s.linhas().size(), 1);
        const LinhaCertificado l = s.linhas().at(0);
        QCOMPARE(l.id, id);
        QCOMPARE(l.empresaCertificada, certificada);
        if (certificadora.endsWith('*'))
            QVERIFY2(l.empresaCertificadora.startsWith(certificadora.chopped(1)), qPrintable(l.empresaCertificadora));
        else
            QCOMPARE(l.empresaCertificadora, certificadora);
        if (de == "*") {
            QCOMPARE(l.validoDe, textoDataHora(certs.info(0).validFrom));
            QVERIFY(l.validoAte.contains(QString::number(certs.info(0).validTo.toLocalTime().date().year())));
        } else {
            QCOMPARE(l.validoDe, de);
            QCOMPARE(l.validoAte, ate);
        }
        QCOMPARE(l.chavePrivada, chave);
    }

    void expiryWarning_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<QString>("warning");
        const QString expira = "ATENÇÃO: O certificado selecionado expira em %1. Verifique a data de validade.";
        const qint64 dia = 86400;
        QTest::newRow("15 days") << 15 * dia << "";
        QTest::newRow("15 days and 1 hour") << 15 * dia + 3600 << "";
        QTest::newRow("14 days and 23 hours") << 14 * dia + 23 * 3600 << expira.arg(14);
        QTest::newRow("14 days and some hours") << 14 * dia + 5 * 3600 << expira.arg(14);
        QTest::newRow("1 day") << dia << expira.arg(1);
        QTest::newRow("under a day") << dia - 1 << expira.arg(0);
        QTest::newRow("the very instant") << qint64(0) << expira.arg(0);
        QTest::newRow("one second late") << qint64(-1)
                                         << "ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade.";
    }
    void expiryWarning()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, warning);
        CertInfo c;
        c.readable = true;
        c.validTo = QDateTime(QDate(2026, 5, 1), QTime(2, 30), Qt::UTC);
        // Local time (São Paulo) on the clock; the comparison is on the instant.
        const QDateTime agoraLocal = c.validTo.addSecs(-secondsLeft).toLocalTime();
        QCOMPARE(avisoValidade(&c, agoraLocal), warning);
    }

    void expiryCheckFailures()
    {
        const QString erro = "Erro ao testar data de validade do certificado selecionado.";
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(avisoValidade(nullptr, now), erro);
        CertInfo unreadable;
        QCOMPARE(avisoValidade(&unreadable, now), erro);
    }

    void pickerCloseAndDefaultFile()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestCertStore store({"empresa-a.pfx", "vencido.pfx"});
        FixedClock relogio(QDateTime(QDate(2026, 4, 10), QTime(10, 0)));
        installClock(&relogio);
        CertStore certs;
        {
            // OK on the expired one: warned, and the choice stands.
            SelecaoCertificado s(certs);
            s.selecionar(1);
            s.fechar(true);
            s.encerrar();
            QCOMPARE(sd.d.texts(),
                     QStringList{"ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade."});
            QVERIFY(s.escolha().escolhido());
            QCOMPARE(s.escolha().posicao, 1);
            QVERIFY(!QFile::exists(arquivoCertificadoPadrao()));
        }
        sd.d.clear();
        {
            // Cancel with the box ticked still records the selected row.
            SelecaoCertificado s(certs);
            s.selecionar(0);
            s.definirPadrao(true);
            s.fechar(false);
            s.encerrar();
            QVERIFY(sd.d.shown().empty());
            QVERIFY(!s.escolha().escolhido());
            QCOMPARE(readAll(arquivoCertificadoPadrao()), "0\r\n" + certs.info(0).sha256Hex().toLatin1() + "\r\n");
        }
        QFile::remove(arquivoCertificadoPadrao());
        {
            // Ticked without a row: nothing written; OK without a row fails the check.
            SelecaoCertificado s(certs);
            s.selecionar(7);
            QCOMPARE(s.selecionada(), -1);
            s.definirPadrao(true);
            s.fechar(true);
            s.encerrar();
            QCOMPARE(sd.d.texts(), QStringList{"Erro ao testar data de validade do certificado selecionado."});
            QVERIFY(!s.escolha().escolhido());
            QVERIFY(!QFile::exists(arquivoCertificadoPadrao()));
        }
        installClock(nullptr);
    }

    void choice_data()
    {
        QTest::addColumn<QByteArray>("defaultFile"); // empty: absent; {A} / {B}: fingerprints
        QTest::addColumn<bool>("pickerShown");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("error");
        // Store: 0 empresa-a.pfx, 1 vencido.pfx. The scripted picker chooses row 0.
        QTest::newRow("no file: picker") << QByteArray() << true << true << 0 << "";
        QTest::newRow("position and matching fingerprint") << QByteArray("1\r\n{C}\r\n") << false << true << 1 << "";
        QTest::newRow("lower-case fingerprint, LF lines") << QByteArray(" 1 \n{c}\n") << false << true << 1 << "";
        QTest::newRow("one-line file of older versions") << QByteArray("1\r\n") << false << true << 1 << "";
        QTest::newRow("one-line file naming no row") << QByteArray("5") << false << false << -1 << "";
        QTest::newRow("fingerprint of another certificate: picker")
            << QByteArray("1\r\n{A}\r\n") << true << true << 0 << "";
        QTest::newRow("position gone: picker") << QByteArray("9\r\n{A}\r\n") << true << true << 0 << "";
        QTest::newRow("not a number") << QByteArray("um\r\n") << false << false << -1
                                      << "DefCertificado.res: 'um' não é um número inteiro válido.";
        QTest::newRow("empty file") << QByteArray("\r\n") << false << false << -1
                                    << "DefCertificado.res: '' não é um número inteiro válido.";
    }
    void choice()
    {
        QFETCH(QByteArray, defaultFile);
        QFETCH(bool, pickerShown);
        QFETCH(bool, chosen);
        QFETCH(int, position);
        QFETCH(QString, error);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        ScopedSeletor seletor;
        seletor.s.acoes.push_back({0, true, false});
        TestCertStore store({"empresa-a.pfx", "vencido.pfx"});
        CertStore certs;
        if (!defaultFile.isEmpty()) {
            defaultFile.replace("{A}", certs.info(0).sha256Hex().toLatin1());
            defaultFile.replace("{C}", certs.info(1).sha256Hex().toLatin1());
            defaultFile.replace("{c}", certs.info(1).sha256Hex().toLower().toLatin1());
            escrever(pasta.file("DefCertificado.res"), defaultFile);
        }
        const EscolhaCertificado e = EscolherCertificado(certs);
        QCOMPARE(seletor.s.exibicoes, pickerShown ? 1 : 0);
        QCOMPARE(e.seletorExibido, pickerShown);
        QCOMPARE(e.escolhido(), chosen);
        QCOMPARE(e.posicao, position);
        QCOMPARE(e.erro, error);
        // The default file path warns about nothing, not even the expired certificate.
        QVERIFY(sd.d.shown().empty());
        // Nothing rewrites the default file but the picker's check box.
        if (!defaultFile.isEmpty())
            QCOMPARE(readAll(pasta.file("DefCertificado.res")), defaultFile);
    }

    void noPickerInstalledChoosesNothing()
    {
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx"});
        CertStore certs;
        QVERIFY(!EscolherCertificado(certs).escolhido());
    }

    void tickedPickerMakesLaterChoicesSilent()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        ScopedSeletor seletor;
        seletor.s.acoes.push_back({1, true, true});
        TestCertStore store({"empresa-a.pfx", "sem-cn.pfx"});
        {
            CertStore certs;
            const EscolhaCertificado e = EscolherCertificado(certs);
            QVERIFY(e.escolhido());
            QCOMPARE(e.posicao, 1);
        }
        CertStore again;
        const EscolhaCertificado e = EscolherCertificado(again);
        QCOMPARE(seletor.s.exibicoes, 1);
        QVERIFY(e.escolhido() && !e.seletorExibido);
        QCOMPARE(e.posicao, 1);
        QCOMPARE(again.info(1).fileName, QString("sem-cn.pfx"));
        // A certificate added in front shifts the positions: the fingerprint notices.
        store.add("empresa-a.pfx", "0-nova.pfx");
        seletor.s.acoes.push_back({2, true, false});
        CertStore shifted;
        const EscolhaCertificado e2 = EscolherCertificado(shifted);
        QCOMPARE(seletor.s.exibicoes, 2);
        QCOMPARE(e2.posicao, 2);
        QCOMPARE(shifted.info(2).fileName, QString("sem-cn.pfx"));
        QVERIFY(sd.d.shown().empty());
    }
};

QTEST_GUILESS_MAIN(TestEscolherCertificado)
#include "tst_escolhercertificado.moc"
