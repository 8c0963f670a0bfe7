/*
 * Builds, on disk and in a database, the state the invoice commands work on, then drives the
 * window over it. The constructor makes a signed test invoice, files it in the workflow folders,
 * writes a reply for the same key and inserts rows naming those files. When the invoice cannot be
 * made it stops there with `erro` filled, so that is checked before `abrir`. `abrir` creates the
 * window that `selecionar`, `acao` and `abrirMenu` search, so it comes first. The report output
 * and `PastaArquivos` are shared outside the fixture: the constructor sets them and the destructor
 * clears them.
 */
#include "CenarioComandos.h"

#include "../printing/NotaDanfeTeste.h"

#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBScript.h"
#include "platform/db/IBTransaction.h"
#include "platform/report/ReportDocument.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaNFe.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// The number and time given here are those the row of invoice 701 holds in NUM_PROT and
// DATAHORA_AUTORIZACAO (135260000012345, 10:05 on 10 April 2026), so reply and row tell the same
// story; change them together.
QByteArray protocolo(const QString &chave)
{
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
           chave.toLatin1() +
           "</chNFe><dhRecbto>2026-04-10T10:05:00-03:00</dhRecbto><nProt>135260000012345</nProt>"
           "<digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
           "NF-e</xMotivo></infProt></protNFe>";
}

} // namespace

void GravadorRelatorios::show(const ReportDocument &document)
{
    // One entry goes to each list per report, so the same index in both describes the same
    // document.
    titulos.append(document.title());
    paginas.append(document.pageCount());
}

CenarioComandos::CenarioComandos()
{
    installReportOutput(&relatorios);
    QFile::copy(sourceDir() + "/resources/reports/DANFE_Retrato.rav", programa.file("DANFE_Retrato.rav"));

    const QString assinar = arquivo("042026/1. Assinar");
    QDir().mkpath(assinar);
    OpcoesNota op;
    op.numero = 5;
    op.itens = 3;
    const NotaTeste nota = criarNotaTeste(assinar, "NFe_5_10042026.xml", op, true, &erro);
    // Leaves the fixture half built: no database is connected and `chave` stays empty.
    if (!erro.isEmpty())
        return;
    // The key comes from the generated invoice, and both the reply and the row of 701 take it from
    // here, which keeps the three in agreement.
    chave = nota.chave;
    QDir().mkpath(arquivo("042026/2. Assinadas_ATransmitir"));
    QFile::copy(nota.arquivo, arquivo("042026/2. Assinadas_ATransmitir/NFe_5_10042026.xml"));
    writeAll(arquivo("042026/5. Retorno/RetornoConsReciNFe_5.xml"),
             "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
             "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" +
                 protocolo(chave) + "</retConsReciNFe>");

    // Must precede `sql`, which runs on the database this connects.
    conectar(banco.path());
    // Four column values in one piece, already quoted, which is why the statements below use their
    // placeholder for it without quotes.
    const QString emitente = "'Empresa A Ltda', '12.345.678/0001-95', '(11) 3333-4444', 'contato@empresa-a.test'";
    // The paths in the rows are relative to the files folder and use backslashes, while the files
    // above were created with forward slashes: '042026\1. Assinar\NFe_5_10042026.xml' is the first
    // file made. Invoice 703 names two NFe_6.xml paths, and neither is written here.
    sql(QString("insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, TELEFONE, EMAIL, COD_UF, UF, "
                "SERIE_NF, MODELO_NF, PATH_ARQUIVOS) values (1, 'Empresa A Ltda', '12.345.678/0001-95', "
                "'(11) 3333-4444', 'contato@empresa-a.test', 35, 'SP', 1, 55, '%1');")
            .arg(pastaArquivos()) +
        QString("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, CHAVE_NFE, STATUS, "
                "SITUACAO_NF, nSeqEvento, DATAHORA_EMISSAO, NUM_PROT, DATAHORA_AUTORIZACAO, NOME_EMITENTE, "
                "CNPJ_EMITENTE, FONE_EMITENTE, EMAIL_EMITENTE, NOME_DESTINATARIO, EMAIL_DESTINATARIO, XML, "
                "XML_ASSINATURA, XML_RETORNO) values (701, 1, '55', '1', '5', '%1', 1, 'N', 0, "
                "'2026-04-10 10:00:00', '135260000012345', '10/04/2026 10:05:00', %2, 'Cliente Ótimo Ltda', "
                "'compras@cliente.test', '042026\\1. Assinar\\NFe_5_10042026.xml', "
                "'042026\\2. Assinadas_ATransmitir\\NFe_5_10042026.xml', "
                "'042026\\5. Retorno\\RetornoConsReciNFe_5.xml');")
            .arg(chave, emitente) +
        QString("insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, STATUS, SITUACAO_NF, "
                "nSeqEvento, DATAHORA_EMISSAO, NOME_EMITENTE, CNPJ_EMITENTE, FONE_EMITENTE, EMAIL_EMITENTE, "
                "NOME_DESTINATARIO) values (702, 1, '55', '1', 0, 'N', 0, '2026-04-09 10:00:00', %1, "
                "'Cliente Ótimo Ltda');")
            .arg(emitente) +
        "insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, PRODUTO) values (702, 1, 'Parafuso');"
        "insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, PRODUTO) values (702, 2, 'Porca');"
        "insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, PRODUTO) values (701, 1, 'Arruela');"
        "insert into PEDIDOS (COD_PEDIDOS, COD_EMITENTE, MODELO_NF, SERIE_NF, NUM_NF, STATUS, SITUACAO_NF, "
        "nSeqEvento, DATAHORA_EMISSAO, NUM_PROT, XML, XML_ASSINATURA) values (703, 1, '55', '1', '6', 1, 'N', 0, "
        "'2026-04-08 10:00:00', '135260000000006', '042026\\1. Assinar\\NFe_6.xml', "
        "'042026\\2. Assinadas_ATransmitir\\NFe_6.xml');");
    PastaArquivos = pastaArquivos();
}

CenarioComandos::~CenarioComandos()
{
    // The window goes first, while the folder, the dialogs and the report output it may use still
    // exist.
    w.reset();
    PastaArquivos.clear();
    installReportOutput(nullptr);
}

void CenarioComandos::sql(const QString &script)
{
    IBScript s(dm.IBDatabase1);
    s.setScript(script);
    s.ExecuteScript();
}

int CenarioComandos::contar(const QString &tabela, int codPedidos)
{
    // A count gives a row even when nothing matches, so the "<nenhuma>" of `valor` does not come
    // up and no match reads as 0.
    return valor(QString("select count(*) from %1 where COD_PEDIDOS = %2").arg(tabela).arg(codPedidos)).toInt();
}

bool CenarioComandos::abrir()
{
    if (!mostrarAtivada())
        return false;
    PastaArquivos = pastaArquivos();
    w->sbtnNFeClick();
    // Dialogs recorded while the window opened are dropped, so a test sees those of its own
    // command.
    dialogos.d.clear();
    return true;
}

bool CenarioComandos::selecionar(int cod)
{
    auto *grade = w->findChild<QTableView *>(QString::fromLatin1(NomesPaginaNFe::GradeNotas));
    auto *modelo = qobject_cast<ModeloListaNotas *>(grade->model());
    if (!modelo) {
        // The list as the invoice list code binds it, when the window has not bound one.
        modelo = new ModeloListaNotas(w->consultas().QryPedidos, grade);
        grade->setModel(modelo);
    }
    // Rows inserted through `sql` after the window opened need this reload to be found.
    modelo->recarregar();
    // The model hands out its rows in portions and `rowCount` covers those fetched so far; without
    // this loop an invoice further down would be reported as missing.
    while (modelo->canFetchMore({}))
        modelo->fetchMore({});
    for (int linha = 0; linha < modelo->rowCount(); ++linha)
        if (modelo->codPedidos(linha) == cod) {
            grade->setCurrentIndex(modelo->index(linha, 0));
            modelo->posicionar(linha);
            // The answer comes from the query's current record, not from the grid, so a selection
            // that moved the grid alone counts as a failure.
            return w->consultas().QryPedidos.FieldByName("COD_PEDIDOS").AsInteger() == cod;
        }
    return false;
}

QAction *CenarioComandos::acao(const char *nome)
{
    return w->findChild<QAction *>(QLatin1String(nome));
}

void CenarioComandos::abrirMenu()
{
    auto *grade = w->findChild<QTableView *>(QString::fromLatin1(NomesPaginaNFe::GradeNotas));
    // Queued before the event is sent: a menu that runs its own event loop would hold `sendEvent`
    // until closed, and the timer fires inside that loop. With no menu open it does nothing.
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    // The event carries the same point twice, in viewport and in screen coordinates, and goes to
    // the viewport because that is the widget under the mouse in a table.
    QContextMenuEvent evento(QContextMenuEvent::Mouse, QPoint(5, 5), grade->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grade->viewport(), &evento);
}

QString CenarioComandos::pastaArquivos() const
{
    return programa.path() + "/arquivos";
}

QString CenarioComandos::arquivo(const QString &relativo) const
{
    return pastaArquivos() + "/" + relativo;
}

void CenarioComandos::guardarArtefatos(const QString &teste) const
{
    keepArtifactsUnder(pastaArquivos(), teste);
}
