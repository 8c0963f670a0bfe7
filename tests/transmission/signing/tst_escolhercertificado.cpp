/*
 * Checks how a certificate is turned into text, how the picker lists and closes, and how a
 * certificate for signing is settled on. The later tests share one path: a temporary program
 * folder and a store of test certificates are set up, DefCertificado.res may be written, and
 * EscolherCertificado then answers from that file or through a scripted picker. The outcome is
 * judged by the returned position and error, by how often the picker was shown, and by the exact
 * bytes of the default file. Setup order matters: certificates go in before CertStore is created,
 * and fingerprints are read from it before a default file can quote them.
 */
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

// A failed open or a short write ends the run through qFatal, so a missing input cannot pass for a
// wrong result in the code under test. The QFile closes when the function returns, so the bytes
// are on disk before the caller goes on.
void escrever(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// Qt Test runs the private slots as tests and calls the slot with the same name plus _data first,
// repeating the test for each row it added. QFETCH finds a column by its name and type, so a
// column must be renamed or retyped in both functions. The class has no fields: tests build their
// own folder, store and picker as locals, and nothing is handed from one to the next.
class TestEscolherCertificado : public QObject {
    Q_OBJECT
private slots:
    void serialText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes 1 163 255") << QByteArray("\x01\xA3\xFF", 3) << "01 A3 FF";
        // The explicit length is needed because QByteArray would otherwise stop at the first zero
        // byte and this row would test an empty serial.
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
        // The expected texts rely on a local zone three hours behind UTC: midnight UTC on 1
        // January 2021 is 21:00 on 31 December 2020, so even the year changes.
        QTest::newRow("shown in local time")
            << QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC) << "31/12/2020 21:00:00";
        // 03:00 UTC is exactly 00:00 local. It is the local time that decides whether the hour is
        // left out, and the next row shows that a single second brings it back.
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
        // An asterisk in the two date columns means the dates are taken from the certificate
        // itself instead of being written here. The test looks at the first date column alone to
        // decide this, so both must carry the asterisk together.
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
        // Fixed dates are spelled out here to tie the row's text to local time: 21:00 on 31
        // December is midnight UTC on 1 January.
        QTest::newRow("expired, dates in local time") << "vencido.pfx"
                                                      << "0C"
                                                      << "EMPRESA VENCIDA ME:99888777000166"
                                                      << "AC Intermediaria de Teste"
                                                      << "31/12/2019 21:00:00"
                                                      << "31/12/2020 21:00:00"
                                                      << "Sim";
        // A file that cannot be read still takes up a position, so the rows after it are not
        // renumbered. Its file name stands where the company would be and the reason where the
        // issuer would be; the trailing asterisk asks for a comparison of the beginning only.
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
        // The broken file is made here from four bytes of plain text, which cannot be parsed as
        // PKCS#12; the other names are copied in by the test store.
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
        // chopped(1) drops the asterisk, so whatever follows the known beginning of the message
        // may vary. QVERIFY2 prints the real text, which a bare startsWith check would hide on
        // failure.
        if (certificadora.endsWith('*'))
            QVERIFY2(l.empresaCertificadora.startsWith(certificadora.chopped(1)), qPrintable(l.empresaCertificadora));
        else
            QCOMPARE(l.empresaCertificadora, certificadora);
        // The start is compared in full with the certificate's own date. The end is checked only
        // for its local year, taken after toLocalTime because a date near New Year can fall in
        // another year in UTC.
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
        // Being qint64, this makes the products below qint64 too. Qt Test refuses a value whose
        // type differs from its column's, which is also why the bare 0 and -1 further down are
        // cast.
        const qint64 dia = 86400;
        // Exactly 15 days is 1296000 seconds and gives no warning; anything shorter does.
        QTest::newRow("15 days") << 15 * dia << "";
        QTest::newRow("15 days and 1 hour") << 15 * dia + 3600 << "";
        // Days are cut down to whole ones, not rounded: 14 days and 23 hours is reported as 14,
        // and one second under a day as 0.
        QTest::newRow("14 days and 23 hours") << 14 * dia + 23 * 3600 << expira.arg(14);
        QTest::newRow("14 days and some hours") << 14 * dia + 5 * 3600 << expira.arg(14);
        QTest::newRow("1 day") << dia << expira.arg(1);
        QTest::newRow("under a day") << dia - 1 << expira.arg(0);
        // The last instant still counts as valid, so the text says it expires in 0 days. The
        // change to the expired text comes one second later, in the next row.
        QTest::newRow("the very instant") << qint64(0) << expira.arg(0);
        QTest::newRow("one second late") << qint64(-1)
                                         << "ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade.";
    }
    void expiryWarning()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, warning);
        CertInfo c;
        // A default CertInfo gets the error text, as expiryCheckFailures shows, so both the flag
        // and the date must be set to reach the day count.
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
        // A missing certificate and an unreadable one must give the same message rather than a
        // crash or a silent empty text.
        QCOMPARE(avisoValidade(nullptr, now), erro);
        CertInfo unreadable;
        QCOMPARE(avisoValidade(&unreadable, now), erro);
    }

    void pickerCloseAndDefaultFile()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        TestCertStore store({"empresa-a.pfx", "vencido.pfx"});
        // The fixed date lies after the end of vencido.pfx in 2020, so the expired warning does
        // not depend on the day the tests run.
        FixedClock relogio(QDateTime(QDate(2026, 4, 10), QTime(10, 0)));
        installClock(&relogio);
        CertStore certs;
        {
            // OK on the expired one: warned, and the choice stands.
            SelecaoCertificado s(certs);
            s.selecionar(1);
            // fechar takes whether OK was pressed, and encerrar follows it. The assertions come
            // after both, since the dialogs and the default file are part of what closing
            // produces.
            s.fechar(true);
            s.encerrar();
            QCOMPARE(sd.d.texts(),
                     QStringList{"ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade."});
            QVERIFY(s.escolha().escolhido());
            QCOMPARE(s.escolha().posicao, 1);
            QVERIFY(!QFile::exists(arquivoCertificadoPadrao()));
        }
        // The warning from the block above would otherwise still be listed, and the later checks
        // for no dialog would fail.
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
            // The default, and the default of the certificate's company.
            const QByteArray sha = certs.info(0).sha256Hex().toLatin1();
            // The file starts with the position and the fingerprint on separate lines, followed by
            // a company line: the first eight digits of the CNPJ, the position and the fingerprint
            // again. For 12345678000195 at row 0 that gives "CNPJ 12345678 0" and the hash. Lines
            // end in CR LF, including the last.
            QCOMPARE(readAll(arquivoCertificadoPadrao()), "0\r\n" + sha + "\r\nCNPJ 12345678 0 " + sha + "\r\n");
        }
        // The block above left a default file behind; without removing it, the check below that
        // none was written would fail.
        QFile::remove(arquivoCertificadoPadrao());
        {
            // Ticked without a row: nothing written; OK without a row says
            // nothing here (no expiry check of nothing): the choice carries
            // the one message, for whoever needed the certificate.
            SelecaoCertificado s(certs);
            // Two certificates are loaded, so 7 is out of range. It must leave no selection
            // instead of being clamped to the last row.
            s.selecionar(7);
            QCOMPARE(s.selecionada(), -1);
            s.definirPadrao(true);
            s.fechar(true);
            s.encerrar();
            QVERIFY(sd.d.shown().empty());
            QVERIFY(!s.escolha().escolhido());
            QVERIFY(s.escolha().erro.startsWith("Nenhum certificado foi selecionado na lista"));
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
        // Blanks around the number, bare LF endings and a lower-case hash are all accepted, so a
        // file edited by hand still matches.
        QTest::newRow("lower-case fingerprint, LF lines") << QByteArray(" 1 \n{c}\n") << false << true << 1 << "";
        QTest::newRow("one-line file of older versions") << QByteArray("1\r\n") << false << true << 1 << "";
        // With no fingerprint line, a position that names no row ends quietly: no picker, no error
        // text, nothing chosen. The row with position 9 and a fingerprint opens the picker
        // instead.
        QTest::newRow("one-line file naming no row") << QByteArray("5") << false << false << -1 << "";
        QTest::newRow("fingerprint of another certificate: picker")
            << QByteArray("1\r\n{A}\r\n") << true << true << 0 << "";
        QTest::newRow("position gone: picker") << QByteArray("9\r\n{A}\r\n") << true << true << 0 << "";
        // Text that is not a number is reported with the offending value and does not fall back to
        // the picker.
        QTest::newRow("not a number") << QByteArray("um\r\n") << false << false << -1
                                      << "DefCertificado.res: 'um' não é um número inteiro válido.";
        // The file needs its line break here, because an empty byte array in this column means
        // that no file is written at all.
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
        // One scripted answer: the row to select, whether OK is pressed, and whether the default
        // box is ticked. Rows that expect no picker leave it unused, which the count of showings
        // confirms.
        seletor.s.acoes.push_back({0, true, false});
        TestCertStore store({"empresa-a.pfx", "vencido.pfx"});
        CertStore certs;
        if (!defaultFile.isEmpty()) {
            // {A} stands for row 0's fingerprint, {C} for row 1's and {c} for row 1's in lower
            // case. They are filled in at run time, so the table need not change when a test
            // certificate does.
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
        // No scripted picker is installed and no default file exists, so neither source can
        // answer. The call must return with nothing chosen instead of failing.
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
        // Ticking the box while choosing row 1 is what writes the default file that the next call
        // relies on.
        seletor.s.acoes.push_back({1, true, true});
        TestCertStore store({"empresa-a.pfx", "sem-cn.pfx"});
        {
            CertStore certs;
            const EscolhaCertificado e = EscolherCertificado(certs);
            QVERIFY(e.escolhido());
            QCOMPARE(e.posicao, 1);
        }
        // A second CertStore shares nothing with the first, so the silent answer can only come
        // from the default file.
        CertStore again;
        const EscolhaCertificado e = EscolherCertificado(again);
        QCOMPARE(seletor.s.exibicoes, 1);
        QVERIFY(e.escolhido() && !e.seletorExibido);
        QCOMPARE(e.posicao, 1);
        QCOMPARE(again.info(1).fileName, QString("sem-cn.pfx"));
        // A certificate added in front shifts the positions: the fingerprint notices.
        store.add("empresa-a.pfx", "0-nova.pfx");
        // The file still says position 1, but the new first file moved empresa-a.pfx there and
        // sem-cn.pfx to 2. The fingerprint at 1 no longer matches, so the picker opens again and
        // this second answer is used.
        seletor.s.acoes.push_back({2, true, false});
        CertStore shifted;
        const EscolhaCertificado e2 = EscolherCertificado(shifted);
        QCOMPARE(seletor.s.exibicoes, 2);
        QCOMPARE(e2.posicao, 2);
        QCOMPARE(shifted.info(2).fileName, QString("sem-cn.pfx"));
        QVERIFY(sd.d.shown().empty());
    }
    // Store: 0 empresa-a.pfx (CNPJ 12.345.678/0001-95, in the common name),
    // 1 empresa-b.pfx (11.222.333/0001-81), 2 empresa-san.pfx (33.000.167/0001-01,
    // only in the alternative name), 3 sem-cn.pfx (no CNPJ). {n}: the
    // fingerprint of position n.
    void certificadoDoEmitente_data()
    {
        QTest::addColumn<QByteArray>("defaultFile"); // empty: absent
        QTest::addColumn<QString>("cnpj");           // the issuer's
        QTest::addColumn<int>("linha");              // the scripted user's row (-2: as it came)
        QTest::addColumn<int>("preselecionada");     // -9: the picker is not shown
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("error"); // its start
        // Tells the scripted picker to keep the row it was opened with, so the resulting position
        // proves that the preselection itself was right.
        const int comoVeio = SeletorRoteirizado::Preselecionada;
        const QString outra = "O certificado digital escolhido (EMPRESA TESTE LTDA:12345678000195, CNPJ "
                              "12.345.678/0001-95) é de outra empresa: o emitente da nota tem o CNPJ "
                              "11.222.333/0001-81.";
        // The issuer's CNPJ is given with punctuation here and as bare digits in the next row;
        // both forms must find their certificate.
        QTest::newRow("no default: the issuer's row comes selected")
            << QByteArray() << "11.222.333/0001-81" << comoVeio << 1 << 1 << "";
        QTest::newRow("CNPJ in the alternative name only")
            << QByteArray() << "33000167000101" << comoVeio << 2 << 2 << "";
        // Companies are matched by the first eight digits: 12345678000276 and the certificate's
        // 12345678000195 share 12345678, so the default is used without asking.
        QTest::newRow("the default serves another branch of its company")
            << QByteArray("0\r\n{0}\r\n") << "12345678000276" << comoVeio << -9 << 0 << "";
        QTest::newRow("the default of another company: picker on the issuer's")
            << QByteArray("0\r\n{0}\r\n") << "11222333000181" << comoVeio << 1 << 1 << "";
        // There is no fingerprint to compare, yet the certificate's company is still checked
        // against the issuer, so the old short form cannot sign for another company.
        QTest::newRow("one-line default of another company: picker")
            << QByteArray("0\r\n") << "11222333000181" << comoVeio << 1 << 1 << "";
        // The company line is looked at before the general one: for 11222333 it gives row 1
        // although the file's first line says 0.
        QTest::newRow("the company's own default beside the general one")
            << QByteArray("0\r\n{0}\r\nCNPJ 11222333 1 {1}\r\n") << "11222333000181" << comoVeio << -9 << 1 << "";
        QTest::newRow("the general default kept for the other company")
            << QByteArray("0\r\n{0}\r\nCNPJ 11222333 1 {1}\r\n") << "12345678000195" << comoVeio << -9 << 0 << "";
        // The company line names row 1 with row 0's fingerprint. The mismatch voids that default,
        // and the picker opens on the issuer's certificate as if there were none.
        QTest::newRow("a company default whose file changed: picker")
            << QByteArray("0\r\n{0}\r\nCNPJ 11222333 1 {0}\r\n") << "11222333000181" << comoVeio << 1 << 1 << "";
        QTest::newRow("a certificate without CNPJ serves any issuer")
            << QByteArray("3\r\n{3}\r\n") << "11222333000181" << comoVeio << -9 << 3 << "";
        // The refused position is still reported as 0, so callers must ask escolhido() and not
        // judge by the position.
        QTest::newRow("another company's certificate picked: refused")
            << QByteArray() << "11222333000181" << 0 << 1 << 0 << outra;
        QTest::newRow("OK without a row: one clear reason")
            << QByteArray() << "11222333000181" << -1 << 1 << -1 << "Nenhum certificado foi selecionado na lista";
        // Eleven digits are a CPF, which has no company part to match. No row is preselected, and
        // row 0 is accepted although it carries a CNPJ.
        QTest::newRow("an issuer with a CPF: no preselection, any certificate")
            << QByteArray() << "52998224725" << 0 << -1 << 0 << "";
    }
    void certificadoDoEmitente()
    {
        QFETCH(QByteArray, defaultFile);
        QFETCH(QString, cnpj);
        QFETCH(int, linha);
        QFETCH(int, preselecionada);
        QFETCH(int, position);
        QFETCH(QString, error);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        ScopedSeletor seletor;
        seletor.s.acoes.push_back({linha, true, false});
        TestCertStore store({"empresa-a.pfx", "empresa-b.pfx", "empresa-san.pfx", "sem-cn.pfx"});
        CertStore certs;
        // These confirm what the table takes for granted about the order and the numbers of the
        // four certificates, so a changed test certificate fails here and not as a puzzling wrong
        // choice.
        QCOMPARE(certs.info(0).cnpj, QString("12345678000195"));
        QCOMPARE(certs.info(1).cnpj, QString("11222333000181"));
        QCOMPARE(certs.info(2).cnpj, QString("33000167000101"));
        QCOMPARE(certs.info(3).cnpj, QString());
        if (!defaultFile.isEmpty()) {
            for (int i = 0; i < certs.count(); ++i)
                defaultFile.replace(QByteArray("{") + QByteArray::number(i) + "}",
                                    certs.info(i).sha256Hex().toLatin1());
            escrever(pasta.file("DefCertificado.res"), defaultFile);
        }
        const EscolhaCertificado e = EscolherCertificado(certs, cnpj);
        QCOMPARE(seletor.s.exibicoes, preselecionada == -9 ? 0 : 1);
        // -9 marks rows without a picker because -1 is already a real answer: a picker opened with
        // nothing selected.
        if (preselecionada != -9)
            QCOMPARE(seletor.s.preselecionada, preselecionada);
        QCOMPARE(e.posicao, position);
        QVERIFY2(error.isEmpty() ? e.erro.isEmpty() : e.erro.startsWith(error), qPrintable(e.erro));
        // Position and error are both needed: a refusal keeps a valid position, and a missing row
        // gives -1.
        QCOMPARE(e.escolhido(), error.isEmpty() && position >= 0);
        // The picker tells nothing itself: whoever needed the certificate does, once.
        QVERIFY(sd.d.shown().empty());
    }

    // Within one command (a press of "Transmitir") every step asks the same
    // choice: the picker opens once, and a refusal is the same answer each time.
    void umaEscolhaPorComando_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("recusa"); // RecusaCertificadoEmitente's start
        QTest::newRow("OK on the issuer's") << int(SeletorRoteirizado::Preselecionada) << true << 1 << "";
        QTest::newRow("OK without a row") << -1 << true << -1 << "Nenhum certificado foi selecionado na lista";
        // Cancel leaves the preselected row 1 as the position, but nothing counts as chosen.
        QTest::newRow("Cancel") << int(SeletorRoteirizado::Preselecionada) << false << 1
                                << "Nenhum certificado digital foi escolhido (seleção cancelada)";
        QTest::newRow("another company's") << 0 << true << 0 << "O certificado digital escolhido";
    }
    void umaEscolhaPorComando()
    {
        QFETCH(int, linha);
        QFETCH(bool, ok);
        QFETCH(int, position);
        QFETCH(QString, recusa);
        TempProgramFolder pasta;
        ScopedDialogs sd;
        ScopedSeletor seletor;
        // Two identical answers are queued: one for the command under test and one for the command
        // that follows it. The count of showings tells whether the second was used too early.
        seletor.s.acoes.push_back({linha, ok, false});
        seletor.s.acoes.push_back({linha, ok, false});
        TestCertStore store({"empresa-a.pfx", "empresa-b.pfx"});
        {
            // The issuer is given once, to the command. The scope ends it before the next one
            // begins, and with it the remembered choice.
            ComandoCertificado comando("11.222.333/0001-81");
            // Asking for the refusal is what opens the picker, before any step has asked for a
            // certificate. An empty text means the choice can be used.
            const QString r = RecusaCertificadoEmitente("11222333000181");
            QVERIFY2(recusa.isEmpty() ? r.isEmpty() : r.startsWith(recusa), qPrintable(r));
            // The steps pass no CNPJ and create a new CertStore each time, so the equal answers
            // must come from the running command. Without that memory the second step would open
            // the picker again.
            for (int passo = 0; passo < 3; ++passo) {
                CertStore certs;
                const EscolhaCertificado e = EscolherCertificado(certs);
                QCOMPARE(e.posicao, position);
                QCOMPARE(e.escolhido(), recusa.isEmpty());
            }
            QCOMPARE(seletor.s.exibicoes, 1);
            // The picker receives the company part alone: 11222333 from 11222333000181.
            QCOMPARE(seletor.s.baseEmitente, QString("11222333"));
        }
        // The next command asks again.
        ComandoCertificado outro("11222333000181");
        CertStore certs;
        (void)EscolherCertificado(certs);
        QCOMPARE(seletor.s.exibicoes, 2);
        QVERIFY(sd.d.shown().empty());
    }

    // The box ticked on a company's certificate makes it that company's
    // default without taking the other company's away.
    void padraoPorEmpresa()
    {
        TempProgramFolder pasta;
        ScopedDialogs sd;
        ScopedSeletor seletor;
        TestCertStore store({"empresa-a.pfx", "empresa-b.pfx"});
        CertStore certs;
        seletor.s.acoes.push_back({SeletorRoteirizado::Preselecionada, true, true});
        QCOMPARE(EscolherCertificado(certs, "12345678000195").posicao, 0);
        seletor.s.acoes.push_back({SeletorRoteirizado::Preselecionada, true, true});
        // The file now has row 0 as the general default and a line for 12345678 only. Row 0
        // belongs to another company, so the picker must open a second time.
        QCOMPARE(EscolherCertificado(certs, "11222333000181").posicao, 1);
        QCOMPARE(seletor.s.exibicoes, 2);
        const QByteArray a = certs.info(0).sha256Hex().toLatin1(), b = certs.info(1).sha256Hex().toLatin1();
        // The second tick replaced the general default with row 1 and added its company line,
        // while the line for 12345678 survived. The company lines come out in numeric order, not
        // in the order they were ticked.
        QCOMPARE(readAll(arquivoCertificadoPadrao()),
                 "1\r\n" + b + "\r\nCNPJ 11222333 1 " + b + "\r\nCNPJ 12345678 0 " + a + "\r\n");
        // Both companies are served without a question from now on.
        QCOMPARE(EscolherCertificado(certs, "12345678000195").posicao, 0);
        QCOMPARE(EscolherCertificado(certs, "11222333000181").posicao, 1);
        QCOMPARE(seletor.s.exibicoes, 2);
        // Only a company's default (the settings page): the general one stays.
        QVERIFY(gravarPadraoEmpresa("12345678", 0, QString::fromLatin1(a)));
        QVERIFY(readAll(arquivoCertificadoPadrao()).startsWith("1\r\n" + b + "\r\n"));
        QVERIFY(sd.d.shown().empty());
    }
};
QTEST_GUILESS_MAIN(TestEscolherCertificado)
#include "tst_escolhercertificado.moc"
