/*
 * Drives the certificate picker against a store filled with test certificate files: what it
 * displays, what each way of closing it returns, and how signing an XML file uses it. The picker
 * is modal when shown through the selector, so a test queues its clicks with quandoAparecer before
 * the call that opens it, and they run inside the dialog's event loop. Ticking the box leaves a
 * default-certificate file, which the next signing uses in place of the picker. Row numbers in the
 * list are also positions in CertStore, which ties a choice to its certificate.
 */
#include "platform/crypto/CertStore.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/certs/TestCerts.h"
#include "transmission/signing/Assinatura.h"
#include "transmission/signing/CertificadoPadrao.h"
#include "ui/certificates/SelWinCertForm.h"
#include "ui/forms/NomesFormularios.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

// Runs `user` against the picker once it is shown modally.
void quandoAparecer(std::function<void(TfrmSelWinCert *)> user, int *vezes = nullptr)
{
    // The lambda copies user and vezes because it runs after this function has returned; the
    // counter that vezes points to must still exist by then.
    QTimer::singleShot(0, [user, vezes] {
        auto *form = qobject_cast<TfrmSelWinCert *>(QApplication::activeModalWidget());
        if (!form) {
            // Queues itself again until the picker is the active modal widget, passing the same
            // counter along.
            quandoAparecer(user, vezes); // not up yet
            return;
        }
        // Counted only once the picker is found, so the total is the number of pickers handled and
        // not of timer tries.
        if (vezes)
            ++*vezes;
        user(form);
    });
}

QTreeWidget *lista(TfrmSelWinCert *f)
{
    return f->findChild<QTreeWidget *>(NomesFormularios::certificado::Lista);
}

void clicarLinha(TfrmSelWinCert *f, int linha, bool duplo)
{
    // visualItemRect gives viewport coordinates and item views take their mouse events there, so
    // the clicks go to the viewport and not to the tree itself. linha counts from 0 and must be an
    // existing row.
    QTreeWidget *lv = lista(f);
    const QRect r = lv->visualItemRect(lv->topLevelItem(linha));
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, r.center());
    if (duplo)
        QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestSelWinCertForm : public QObject {
    Q_OBJECT
private slots:
    void formShowsTheStore()
    {
        // The files are named out of order on purpose of the row check below: sorted by name they
        // become empresa-a, sem-chave, sem-cn, vencido.
        TestCertStore store({"vencido.pfx", "empresa-a.pfx", "sem-cn.pfx", "sem-chave.p12"});
        ScopedDialogs sd;
        CertStore certs;
        TfrmSelWinCert f(certs);
        QCOMPARE(f.windowTitle(), QString("Selecione um Certificado..."));
        // The design size, widened when the columns need more (tst_tela
        // checks that they show their texts whole).
        QCOMPARE(f.height(), 345);
        QVERIFY2(f.width() >= 781, qPrintable(QString::number(f.width())));
        auto *pc = f.findChild<QTabWidget *>(NomesFormularios::certificado::Abas);
        QVERIFY(pc);
        QCOMPARE(pc->tabText(0), QString("Lista de Certificados"));
        QCOMPARE(pc->widget(0)->objectName(), QString(NomesFormularios::certificado::Aba));
        QVERIFY(f.findChild<QWidget *>(NomesFormularios::Painel));
        auto *ok = f.findChild<QPushButton *>(NomesFormularios::certificado::Ok);
        auto *cancel = f.findChild<QPushButton *>(NomesFormularios::certificado::Cancelar);
        QCOMPARE(ok->text(), QString("&OK"));
        QCOMPARE(cancel->text(), QString("&Cancelar"));
        QVERIFY(ok->font().bold() && cancel->font().bold());
        auto *cb = f.findChild<QCheckBox *>(NomesFormularios::certificado::Padrao);
        QCOMPARE(cb->text(), QString("Usar este certificado como padrão e não perguntar novamente"));
        QCOMPARE(cb->toolTip(),
                 QString("Quando marcada esta opção armazena o certificado selecionado em um arquivo chamado "
                         "DefCertificado.res; Basta excluir o arquivo para que o sistema volte a solicitar a "
                         "seleção do certificado."));
        QVERIFY(!cb->isChecked());

        QTreeWidget *lv = lista(&f);
        const QList<QPair<QString, int>> colunas{
            {"Certificado ID", 92}, {"Empresa Certificada", 166}, {"Empresa Certificadora", 162},
            {"Válido De", 80},      {"Válido Até", 80},           {"Chave Privada", 82}};
        QCOMPARE(lv->columnCount(), colunas.size());
        for (int i = 0; i < colunas.size(); ++i) {
            QCOMPARE(lv->headerItem()->text(i), colunas[i].first);
            // The widths are lower limits, as a column may grow to fit its text.
            QVERIFY2(lv->header()->sectionSize(i) >= colunas[i].second,
                     qPrintable(QString("%1: %2").arg(colunas[i].first).arg(lv->header()->sectionSize(i))));
        }
        QCOMPARE(lv->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(lv->selectionBehavior(), QAbstractItemView::SelectRows);

        // Rows in store order (file names), one per certificate.
        QCOMPARE(lv->topLevelItemCount(), 4);
        // Rows 0 and 1 have the same ID and company, so only the private key column tells them
        // apart: "Sim" for empresa-a.pfx, "Não" for sem-chave.p12.
        const QStringList ids{"00 80 01 A3 FF", "00 80 01 A3 FF", "0D", "0C"};
        const QStringList nomes{"EMPRESA TESTE LTDA:12345678000195", "EMPRESA TESTE LTDA:12345678000195",
                                "EMPRESA SEM CN LTDA", "EMPRESA VENCIDA ME:99888777000166"};
        const QStringList chaves{"Sim", "Não", "Sim", "Sim"};
        for (int i = 0; i < 4; ++i) {
            QTreeWidgetItem *it = lv->topLevelItem(i);
            QCOMPARE(it->text(0), ids[i]);
            QCOMPARE(it->text(1), nomes[i]);
            QCOMPARE(it->text(2), QString("AC Intermediaria de Teste"));
            QCOMPARE(it->text(5), chaves[i]);
        }
        QCOMPARE(lv->topLevelItem(3)->text(3), QString("31/12/2019 21:00:00"));
        QCOMPARE(lv->topLevelItem(3)->text(4), QString("31/12/2020 21:00:00"));
        // No certificate is chosen when the form is built; making a row current is enough to set
        // one, without a click or OK.
        QCOMPARE(f.Certificate(), nullptr);
        lv->setCurrentItem(lv->topLevelItem(2));
        QVERIFY(f.Certificate());
        QCOMPARE(f.Certificate()->fileName, QString("sem-cn.pfx"));
        // Listing expired or keyless certificates raises no message by itself.
        QVERIFY(sd.d.shown().empty());
    }

    void userActions_data()
    {
        // acao is a small script that userActions reads by its words: a leading "tick", a row to
        // click, and a final "Cancel" or "OK". posicao is the expected row, or -1 when none was
        // selected.
        QTest::addColumn<QString>("acao");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<int>("posicao");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<bool>("arquivoPadrao");
        QTest::newRow("OK on a valid row") << "row 0, OK" << true << 0 << QStringList() << false;
        QTest::newRow("OK on the expired row (warned, the choice stands)")
            << "row 1, OK" << true << 1
            << QStringList{"ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade."} << false;
        QTest::newRow("double click") << "double click row 0" << true << 0 << QStringList() << false;
        // Cancel still reports the selected row as posicao 0; aceito is what tells that it was not
        // chosen.
        QTest::newRow("Cancel") << "row 0, Cancel" << false << 0 << QStringList() << false;
        // Nothing said here: the choice carries its one reason to whoever needed it.
        QTest::newRow("OK without a row") << "OK" << true << -1 << QStringList() << false;
        // The tick alone decides whether the default file is written, so Cancel does not prevent
        // it.
        QTest::newRow("ticked, then Cancel: still the default")
            << "tick, row 0, Cancel" << false << 0 << QStringList() << true;
        QTest::newRow("ticked, OK") << "tick, row 1, OK" << true << 1
                                    << QStringList{"ATENÇÃO: O certificado selecionado expirou. Verifique a data de "
                                                   "validade."}
                                    << true;
    }
    void userActions()
    {
        QFETCH(QString, acao);
        QFETCH(bool, aceito);
        QFETCH(int, posicao);
        QFETCH(QStringList, mensagens);
        QFETCH(bool, arquivoPadrao);
        // Each data row gets its own program folder, so a default file written by one case cannot
        // satisfy or spoil the file check of another.
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx", "vencido.pfx"});
        ScopedDialogs sd;
        CertStore certs;
        quandoAparecer([acao](TfrmSelWinCert *f) {
            if (acao.startsWith("tick"))
                QTest::mouseClick(f->findChild<QCheckBox *>(NomesFormularios::certificado::Padrao), Qt::LeftButton);
            // Tested before the plain "row 0", which this text also contains. It returns early
            // because the double click already accepts the dialog, leaving no button to press.
            if (acao.contains("double click row 0")) {
                clicarLinha(f, 0, true);
                return;
            }
            if (acao.contains("row 0"))
                clicarLinha(f, 0, false);
            if (acao.contains("row 1"))
                clicarLinha(f, 1, false);
            // Any script not ending in "Cancel" presses OK, including the bare "OK" that selects
            // no row.
            QTest::mouseClick(f->findChild<QPushButton *>(acao.endsWith("Cancel")
                                                              ? NomesFormularios::certificado::Cancelar
                                                              : NomesFormularios::certificado::Ok),
                              Qt::LeftButton);
        });
        QtSeletorCertificado seletor;
        const EscolhaCertificado e = seletor.exibir(certs);
        QCOMPARE(e.aceito, aceito);
        QCOMPARE(e.posicao, posicao);
        // Both conditions are needed: OK without a row gives true and -1, Cancel on row 0 gives
        // false and 0, and neither counts as chosen.
        QCOMPARE(e.escolhido(), aceito && posicao >= 0);
        QCOMPARE(sd.d.texts(), mensagens);
        QCOMPARE(QFile::exists(arquivoCertificadoPadrao()), arquivoPadrao);
        if (arquivoPadrao) {
            // The default, and the default of the certificate's company.
            const QByteArray sha = certs.info(posicao).sha256Hex().toLatin1();
            // The file has three CRLF-ended lines: the position, the certificate's SHA-256 in hex,
            // and a CNPJ line that repeats both after the company's base number. With row 1
            // ticked, the first line is "1".
            QCOMPARE(readAll(arquivoCertificadoPadrao()), QByteArray::number(posicao) + "\r\n" + sha + "\r\nCNPJ " +
                                                              certs.info(posicao).cnpjBase().toLatin1() + " " +
                                                              QByteArray::number(posicao) + " " + sha + "\r\n");
        }
        if (aceito && posicao < 0)
            QVERIFY(e.erro.startsWith("Nenhum certificado foi selecionado na lista"));
    }

    void signingAsksOnceThenUsesTheDefault()
    {
        TempProgramFolder pasta;
        TestCertStore store({"empresa-a.pfx", "empresa-senha.p12"});
        ScopedDialogs sd;
        // A single answer is queued for both signings; the check of the dialog texts below expects
        // exactly one prompt.
        sd.d.queuePassword(QString(testCertPassword())); // listing the store opens every file
        QtSeletorCertificado seletor;
        installSeletorCertificado(&seletor);
        const QString caminho = pasta.file("nfe.xml");
        QVERIFY(QFile::copy(signingDocument("nfe.xml"), caminho));
        // QFile::copy carries over the source's permissions, and signing writes its result to this
        // same path, so the copy must be made writable.
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner);

        int vezes = 0;
        quandoAparecer(
            [](TfrmSelWinCert *f) {
                QTest::mouseClick(f->findChild<QCheckBox *>(NomesFormularios::certificado::Padrao), Qt::LeftButton);
                // Row 1 is empresa-senha.p12, second by file name. The box is ticked first because
                // the double click closes the picker.
                clicarLinha(f, 1, true);
            },
            &vezes);
        QCOMPARE(fncAssinarXMLPath(caminho), 1);
        QCOMPARE(vezes, 1);
        QVERIFY(QFile::exists(arquivoCertificadoPadrao()));
        QVERIFY(xmlsec1Verify(caminho).ok);
        QVERIFY(readAll(caminho).contains("OUTRA EMPRESA SA") == false); // the certificate is base64, not text

        // The second signing neither shows the picker nor asks the password again.
        QCOMPARE(fncAssinarXMLPath(caminho), 1);
        QCoreApplication::processEvents();
        // No clicks were queued for the second signing, so the count stays at the one picker
        // handled before.
        QCOMPARE(vezes, 1);
        QCOMPARE(sd.d.texts(), QStringList{"Informe a senha do certificado \"empresa-senha.p12\":"});
        const Xmlsec1Check check = xmlsec1Verify(caminho);
        QVERIFY2(check.ok, qPrintable(check.output));
        CertStore certs;
        // Finding the certificate of position 1 in the signed file shows that the stored default
        // was used, and not merely the first in the store.
        QVERIFY(readAll(caminho).contains(certs.material(1)->leafDer.toBase64()));
        // The installed pointer refers to a local object, so it is cleared before seletor goes out
        // of scope.
        installSeletorCertificado(nullptr);
    }
};

QTEST_MAIN(TestSelWinCertForm)
#include "tst_selwincertform.moc"
