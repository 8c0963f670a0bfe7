// "Imprimir", "Exportar XML", "Duplicar Nota" and "Deletar Nota" on the
// invoice selected in the list, through the real window (offscreen, by object
// name, scripted dialogs) over a fresh embedded database.
#include "CenarioComandos.h"

#include "../printing/LeitorPdf.h"

#include "core/startup/ConsultasJanela.h"
#include "platform/db/IBQuery.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ComandosNota.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaCabecalho.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

const QString kPerguntaNota = QStringLiteral("Deseja imprimir a Nota Fiscal?");
const QString kSemArquivo = QStringLiteral("Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido");

// Presses "Imprimir" as the list leaves it for a printable invoice.
void imprimir(CenarioComandos &c)
{
    controle<QPushButton>(&*c.w, NomesJanela::barra::Imprimir)->setEnabled(true);
    QVERIFY(controle<QPushButton>(&*c.w, NomesJanela::barra::Imprimir)->isVisible());
    QTest::mouseClick(controle<QPushButton>(&*c.w, NomesJanela::barra::Imprimir), Qt::LeftButton);
}

} // namespace

class TestComandosNota : public QObject {
    Q_OBJECT
private slots:
    void imprimirNota();
    void imprimirNasSubPaginasDeEventos();
    void itensDoMenuPelaNotaSelecionada();
    void exportarXml();
    void deletarNota();
    void duplicarNota();
};

void TestComandosNota::imprimirNota()
{
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    QVERIFY(c.abrir());
    QVERIFY(c.selecionar(701));

    // No: nothing is rendered.
    c.dialogos.d.queueButton(Dialogs::No);
    imprimir(c);
    QCOMPARE(c.dialogos.d.shown().size(), size_t(1));
    const auto &pergunta = c.dialogos.d.shown()[0];
    QCOMPARE(pergunta.text, kPerguntaNota);
    QCOMPARE(pergunta.caption, QStringLiteral("Atenção!"));
    QVERIFY(pergunta.buttons == (Dialogs::Yes | Dialogs::No));
    QVERIFY(pergunta.defaultButton == Dialogs::No);
    QVERIFY(c.relatorios.titulos.isEmpty());
    // The NF-e page was refreshed: the selected invoice is shown again with its commands.
    QCOMPARE(c.w->paginaCabecalho()->codigoCarregado(), 701);
    QVERIFY(controle<QPushButton>(&*c.w, NomesJanela::barra::Imprimir)->isEnabled());

    // Yes: the issuer has no logo, which its register page said at the save
    // and printing does not repeat; the DANFE is shown and its PDF stored.
    c.dialogos.d.clear();
    c.dialogos.d.queueButton(Dialogs::Yes);
    imprimir(c);
    QCOMPARE(c.dialogos.d.texts(), (QStringList{kPerguntaNota}));
    QCOMPARE(c.relatorios.titulos, QStringList{"DANFE"});
    const QString pdf = c.valor("select PDF_PATH from PEDIDOS where COD_PEDIDOS = 701");
    // The row stores the older name without the key; the PDF's name gets it.
    QVERIFY2(pdf.endsWith("\\DANFE\\NFe_5_10042026_" + c.chave + ".pdf"), qPrintable(pdf));
    const QString arquivoPdf = c.arquivo(QString(pdf).replace('\\', '/'));
    QVERIFY(QFileInfo(arquivoPdf).isFile());
    if (ferramentasPdfAusentes().isEmpty()) {
        QCOMPARE(paginasPdf(arquivoPdf), 1);
        QVERIFY(textoPdf(arquivoPdf).contains("DANFE"));
    }

    // The invoice whose signed copy is missing: the message, nothing rendered.
    QVERIFY(c.selecionar(703));
    c.dialogos.d.clear();
    c.dialogos.d.queueButton(Dialogs::Yes);
    imprimir(c);
    QCOMPARE(c.dialogos.d.texts(), (QStringList{kPerguntaNota, kSemArquivo}));
    QCOMPARE(c.relatorios.titulos.size(), 1);
    QVERIFY(c.dialogos.d.unexpected().isEmpty());
    c.guardarArtefatos("tst_comandosnota/imprimirNota");
}

// On the event sub-pages "Imprimir" asks about the letter or the cancellation.
void TestComandosNota::imprimirNasSubPaginasDeEventos()
{
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    QVERIFY(c.abrir());
    QVERIFY(c.selecionar(701));
    auto *paginas = c.w->findChild<QTabWidget *>(QString::fromLatin1(NomesPaginaNFe::abas::SubPaginas));
    struct Caso {
        int pagina;
        QString pergunta;
        Dialogs::Button resposta;
        QStringList depois;
    };
    const Caso casos[] = {
        {9, "Deseja imprimir Carta de Correção?", Dialogs::No, {}},
        {9, "Deseja imprimir Carta de Correção?", Dialogs::Yes, {"Selecione na lista a Carta de Correção a imprimir."}},
        {10, "Deseja imprimir Cancelamento?", Dialogs::No, {}},
    };
    for (const Caso &caso : casos) {
        paginas->setTabVisible(caso.pagina, true);
        paginas->setCurrentIndex(caso.pagina);
        c.dialogos.d.clear();
        c.dialogos.d.queueButton(caso.resposta);
        imprimir(c);
        QCOMPARE(c.dialogos.d.texts(), QStringList{caso.pergunta} + caso.depois);
        QVERIFY(c.dialogos.d.shown()[0].defaultButton == Dialogs::No);
    }
    QVERIFY(c.relatorios.titulos.isEmpty());
    QVERIFY(c.valor("select PDF_PATH from PEDIDOS where COD_PEDIDOS = 701").isEmpty());
}

// The pop-up items follow the invoice under the selection when the menu opens.
void TestComandosNota::itensDoMenuPelaNotaSelecionada()
{
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    QVERIFY(c.abrir());
    struct Caso {
        int cod;
        bool email, exportar, duplicar, deletar;
    };
    for (const Caso &caso : {Caso{701, true, true, true, false}, Caso{702, false, false, true, true}}) {
        QVERIFY(c.selecionar(caso.cod));
        c.abrirMenu();
        QCOMPARE(c.acao(NomesPaginaNFe::menu::EnviarEmail)->text(), QStringLiteral("Enviar por E-mail"));
        QCOMPARE(c.acao(NomesPaginaNFe::menu::ExportarXml)->text(), QStringLiteral("Exportar XML"));
        QCOMPARE(c.acao(NomesPaginaNFe::menu::Duplicar)->text(), QStringLiteral("Duplicar Nota"));
        QCOMPARE(c.acao(NomesPaginaNFe::menu::Deletar)->text(), QStringLiteral("Deletar Nota"));
        QCOMPARE(c.acao(NomesPaginaNFe::menu::EnviarEmail)->isEnabled(), caso.email);
        QCOMPARE(c.acao(NomesPaginaNFe::menu::ExportarXml)->isEnabled(), caso.exportar);
        QCOMPARE(c.acao(NomesPaginaNFe::menu::Duplicar)->isEnabled(), caso.duplicar);
        QCOMPARE(c.acao(NomesPaginaNFe::menu::Deletar)->isEnabled(), caso.deletar);
    }
}

void TestComandosNota::exportarXml()
{
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    QVERIFY(c.abrir());
    QVERIFY(c.selecionar(701));
    c.abrirMenu();
    c.acao(NomesPaginaNFe::menu::ExportarXml)->trigger();
    const QString distribuicao = c.arquivo("042026/6. XML_Export/" + c.chave + "-procNfe.xml");
    // The message names the file written, as the system writes paths.
    QCOMPARE(c.dialogos.d.texts(),
             QStringList{"XML gerado com sucesso.\rArquivo gravado: " + QDir::toNativeSeparators(distribuicao)});
    const QByteArray conteudo = readAll(distribuicao);
    QVERIFY(conteudo.startsWith("<nfeProc"));
    QVERIFY(conteudo.contains("<nProt>135260000012345</nProt>"));
    c.guardarArtefatos("tst_comandosnota/exportarXml");

    // A failed export says so, with its cause; the earlier file stays whole.
    QFile::remove(c.arquivo("042026/5. Retorno/RetornoConsReciNFe_5.xml"));
    c.dialogos.d.clear();
    c.acao(NomesPaginaNFe::menu::ExportarXml)->trigger();
    QCOMPARE(c.dialogos.d.texts().size(), 1);
    QVERIFY2(c.dialogos.d.texts()[0].startsWith("Erro na geração do arquivo!\r"), qPrintable(c.dialogos.d.texts()[0]));
    QCOMPARE(readAll(distribuicao), conteudo);
}

void TestComandosNota::deletarNota()
{
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    QVERIFY(c.abrir());
    auto *comandos = c.w->findChild<ComandosNota *>(QStringLiteral("ComandosNota"));
    QVERIFY(comandos);
    auto *grade = c.w->findChild<QTableView *>(QString::fromLatin1(NomesPaginaNFe::GradeNotas));

    // An authorised invoice is refused even when the command is reached.
    QVERIFY(c.selecionar(701));
    comandos->D2Click();
    QCOMPARE(c.dialogos.d.texts(), QStringList{"A nota já foi transmitida e não pode ser deletada."});
    QCOMPARE(c.contar("PEDIDOS", 701), 1);

    // No leaves everything; Yes removes the invoice with its items, and the list follows.
    QVERIFY(c.selecionar(702));
    c.abrirMenu();
    c.dialogos.d.clear();
    c.dialogos.d.queueButton(Dialogs::No);
    c.acao(NomesPaginaNFe::menu::Deletar)->trigger();
    QCOMPARE(c.dialogos.d.shown().size(), size_t(1));
    QCOMPARE(c.dialogos.d.shown()[0].text,
             QStringLiteral("Tem Certeza que deseja Excluir a nota do pedido 702 (destinatário Cliente Ótimo Ltda)? "
                            "A exclusão de um registro é definitiva, e não pode ser revertida, para cancelar a "
                            "exclusão clique em \"Não\""));
    QCOMPARE(c.contar("PEDIDOS", 702) + c.contar("PEDIDOS_ITENS", 702), 3);
    c.dialogos.d.queueButton(Dialogs::Yes);
    c.acao(NomesPaginaNFe::menu::Deletar)->trigger();
    QCOMPARE(c.contar("PEDIDOS", 702) + c.contar("PEDIDOS_ITENS", 702), 0);
    QCOMPARE(c.contar("PEDIDOS_ITENS", 701), 1);
    QCOMPARE(grade->model()->rowCount(), 2);
    QVERIFY(c.dialogos.d.unexpected().isEmpty());
}

void TestComandosNota::duplicarNota()
{
    CenarioComandos c;
    QVERIFY2(c.erro.isEmpty(), qPrintable(c.erro));
    QVERIFY(c.abrir());
    auto *grade = c.w->findChild<QTableView *>(QString::fromLatin1(NomesPaginaNFe::GradeNotas));
    QVERIFY(c.selecionar(701));
    c.abrirMenu();
    c.acao(NomesPaginaNFe::menu::Duplicar)->trigger();
    QVERIFY2(c.dialogos.d.shown().empty(), qPrintable(c.dialogos.d.texts().join(" | ")));
    QCOMPARE(c.valor("select count(*) from PEDIDOS"), QStringLiteral("4"));
    const QString copia = c.valor("select COD_PEDIDOS from PEDIDOS where COD_PEDIDOS not in (701, 702, 703)");
    QVERIFY(!copia.isEmpty());
    QCOMPARE(c.valor("select coalesce(STATUS, 0) || '|' || coalesce(NUM_NF, '-') || '|' || coalesce(CHAVE_NFE, '-') "
                     "|| '|' || coalesce(XML_ASSINATURA, '-') || '|' || NOME_DESTINATARIO from PEDIDOS where "
                     "COD_PEDIDOS = " +
                     copia),
             QStringLiteral("0|-|-|-|Cliente Ótimo Ltda"));
    QCOMPARE(c.valor("select PRODUTO from PEDIDOS_ITENS where COD_PEDIDOS = " + copia), QStringLiteral("Arruela"));
    QCOMPARE(grade->model()->rowCount(), 4);
    // The copy is new and open: it can be deleted, not mailed or exported.
    QVERIFY(c.selecionar(copia.toInt()));
    c.abrirMenu();
    QVERIFY(c.acao(NomesPaginaNFe::menu::Deletar)->isEnabled());
    QVERIFY(!c.acao(NomesPaginaNFe::menu::ExportarXml)->isEnabled());
}

QTEST_MAIN(TestComandosNota)
#include "tst_comandosnota.moc"
