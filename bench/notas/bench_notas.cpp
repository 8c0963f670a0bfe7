// The invoice list and the invoice pages under load: 100,000 invoices (one
// of them with 990 items, installments and payments) in an embedded
// database, then through the real main window (offscreen):
//  - the list's first page: "Limpar Filtros" reopening the list until its
//    first rows are read (and, apart, the reopening with the loading of the
//    selected invoice that follows it);
//  - loading the 990-item invoice into the pages (header, items, payments,
//    installments, references), as selecting its row does.
// Reports the median and the slowest run of each, and the peak memory.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bin/bench_notas [invoices] [database file]

#include "core/notas/ListasNota.h"
#include "core/startup/ConsultasJanela.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaCabecalho.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include "ItemBench.h"
#include "JanelaBench.h"
#include "Medida.h"
#include "Memoria.h"

namespace {

constexpr int Itens = 990;

// Returns the key of the 990-item invoice.
int popular(IBDatabase &db, int notas, QTextStream &out)
{
    IBTransaction tr(&db);
    tr.StartTransaction();
    IBQuery q(tr);
    q.setSQL(QStringLiteral(
        "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, INSC_EST, EMAIL, CRT, LOGRADOURO, NRO, "
        "BAIRRO, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, CEP, PAIS, COD_PAIS, SERIE_NF, MODELO_NF, PATH_ARQUIVOS) values "
        "(7, 'Emitente Exemplo Ltda', '11222333000181', '123456789', 'nfe@exemplo.com.br', 3, 'Rua A', 1, 'Centro', "
        "'Salvador', 2927408, 'BA', 29, '40000000', 'BRASIL', 1058, 1, 55, '/tmp/')"));
    q.ExecSQL();
    q.setSQL(QStringLiteral(
        "insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE, "
        "COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS) values (5, 'C', 'Cliente Modelo SA', '99888777000166', "
        "'c@cliente.com.br', 1, 'Av. B', '2', 'Boa Vista', 'Recife', 2611606, 'PE', 26, '50000000', 'BRASIL', 1058)"));
    q.ExecSQL();
    IBQuery ins(tr);
    ins.setSQL(QStringLiteral(
        "insert into PEDIDOS (NUM_NF, SERIE_NF, MODELO_NF, TP_NF, STATUS, SITUACAO_NF, SITNFE, DATAHORA_EMISSAO, "
        "DATAHORA_SAIDAENTRADA, TIPO_EMIS_NFE, FIN_NFE, IDDEST, INDFINAL, INDPRESS, NATUREZA_OP, UF_EMITENTE_NFE, "
        "COD_MUNFG, COD_EMITENTE, COD_CLI_DESTINATARIO, NOME_EMITENTE, CNPJ_EMITENTE, IE_EMITENTE, EMAIL_EMITENTE, "
        "CRT_EMITENTE, NOME_DESTINATARIO, CNPJ_DESTINATARIO, EMAIL_DESTINATARIO, UF_DESTINATARIO, INDIE_DESTINATARIO, "
        "ENDERECO_EMITENTE, COD_MUN_EMITENTE, COD_UF_EMITENTE, COD_PAIS_EMITENTE, ENDERECO_DESTINATARIO, "
        "COD_MUN_DESTINATARIO, COD_UF_DESTINATARIO, COD_PAIS_DESTINATARIO, VALOR_TOTALPRODUTO, VALOR_TOTALNF, "
        "DATAHORA_AUTORIZACAO, NUM_PROT) values (:NUM, '1', '55', 1, :STATUS, 'N', 0, :EMISSAO, :EMISSAO, 1, 1, 1, 1, "
        "1, 'Venda', 29, 2927408, 7, 5, 'Emitente Exemplo Ltda', '11222333000181', '123456789', 'nfe@exemplo.com.br', "
        "3, :DEST, '99888777000166', 'c@cliente.com.br', 'PE', 1, 'Rua A', 2927408, 29, 1058, 'Av. B', 2611606, 26, "
        "1058, :TOTAL, :TOTAL, :AUT, :PROT) returning COD_PEDIDOS"));
    QElapsedTimer t;
    t.start();
    const QDateTime inicio(QDate(2020, 1, 1), QTime(8, 0));
    int grande = 0;
    for (int i = 0; i < notas; ++i) {
        const bool autorizada = i % 3 != 0;
        const QDateTime emissao = inicio.addSecs(qint64(i) * 900);
        ins.ParamByName("NUM").AsString(QString::number(i + 1));
        ins.ParamByName("STATUS").AsInteger(autorizada ? 1 : 0);
        ins.ParamByName("EMISSAO").AsDateTime(emissao);
        ins.ParamByName("DEST").AsString(QStringLiteral("Cliente %1").arg(i));
        ins.ParamByName("TOTAL").AsDecimal(Decimal(100000 + i, 2));
        ins.ParamByName("AUT").AsString(autorizada ? emissao.addSecs(60).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                                   : QString());
        ins.ParamByName("PROT").AsString(autorizada ? QStringLiteral("1292600000%1").arg(i) : QString());
        ins.ExecSQL();
        // The 990-item invoice is the newest but one.
        if (i == notas - 2)
            grande = ins.FieldByName("COD_PEDIDOS").AsInteger();
        if (i % 5000 == 4999)
            tr.CommitRetaining();
    }
    std::vector<ItemPedido> itens;
    for (int n = 0; n < Itens; ++n)
        itens.push_back(itemBench(n));
    SalvarPedidosItens(tr, grande, itens);
    std::vector<Duplicata> duplicatas;
    for (int n = 0; n < 10; ++n)
        duplicatas.push_back({QStringLiteral("%1").arg(n + 1, 3, 10, QLatin1Char('0')), QDate(2026, 4, 1).addMonths(n),
                              Decimal(1000 + n, 2)});
    SalvarCobranca(tr, grande, duplicatas);
    Pagamento p;
    p.formaPagamento = QStringLiteral("0 - Pagamento à Vista");
    p.meioPagamento = QStringLiteral("01 - Dinheiro");
    p.valor = Decimal(100000, 2);
    p.codPagamento = QStringLiteral("01");
    p.codIndPag = QStringLiteral("0");
    SalvarPagamento(tr, grande, {p});
    tr.Commit();
    out << notas << " invoices (one of " << Itens << " items) inserted in " << t.elapsed() << " ms\n";
    return grande;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int notas = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    const QString caminho =
        args.size() > 2 ? QFileInfo(args[2]).absoluteFilePath() : dir.filePath(QStringLiteral("notas.fdb"));
    setProgramFolder(dir.path());

    try {
        TDM1 dm;
        const bool novo = conectarBanco(dm, caminho);
        int grande = 0;
        if (novo) {
            grande = popular(dm.IBDatabase1, notas, out);
        } else {
            IBQuery q(dm.IBTransaction1);
            q.setSQL(QStringLiteral("select first 1 COD_PEDIDOS from PEDIDOS_ITENS group by COD_PEDIDOS "
                                    "order by count(*) desc"));
            q.Open();
            grande = q.Fields(0).AsInteger();
        }
        out << "memory after loading: " << memoriaAtualKb() << " KiB\n";

        TForm2 janela;
        mostrarJanela(janela);
        QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("sbtnNFe")), "click");
        ListaNotas *lista = janela.listaNotas();
        auto *grade = janela.findChild<QTableView *>(QStringLiteral("sDBGrid1"));
        auto *limparFiltros = janela.findChild<QPushButton *>(QLatin1String(NomesPaginaNFe::filtros::LimparFiltros));
        auto *itens = janela.findChild<QTreeWidget *>(QStringLiteral("sListView1"));
        IBQuery &pedidos = janela.consultas().QryPedidos;

        Medida primeiraPagina{QStringLiteral("list reopened, first page read")};
        Medida limpar{QStringLiteral("\"Limpar Filtros\" with the first invoice loaded")};
        Medida carga{QStringLiteral("990-item invoice loaded into the pages (row selected)")};
        Medida pequena{QStringLiteral("one-item invoice loaded into the pages (row selected)")};
        const auto linhaDe = [&](int cod) {
            for (int i = 0; i < lista->modelo->rowCount(); ++i)
                if (lista->modelo->codPedidos(i) == cod)
                    return i;
            return -1;
        };
        for (int volta = 0; volta < 15; ++volta) {
            QElapsedTimer t;
            t.start();
            pedidos.Close();
            pedidos.setSQL(QStringLiteral("SELECT * FROM PEDIDOS ORDER BY DATAHORA_EMISSAO DESC"));
            pedidos.Open();
            lista->modelo->recarregar();
            primeiraPagina.add(ms(t));

            t.restart();
            limparFiltros->click();
            limpar.add(ms(t));

            const int linhaGrande = linhaDe(grande);
            if (linhaGrande < 0)
                throw std::runtime_error("the 990-item invoice is not on the first page");
            t.restart();
            grade->setCurrentIndex(lista->modelo->index(linhaGrande, 1));
            carga.add(ms(t));
            if (itens->topLevelItemCount() != Itens)
                throw std::runtime_error("the items were not loaded");
            t.restart();
            grade->setCurrentIndex(lista->modelo->index(linhaGrande + 1, 1));
            pequena.add(ms(t));
        }
        for (const Medida *m : {&primeiraPagina, &limpar, &carga, &pequena})
            out << m->texto(58) << "\n";
        out << "peak memory: " << picoMemoriaKb() << " KiB\n";
        DM1 = nullptr;
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
