// The NF-e generation under load, from a real embedded database to the file:
//  1. one invoice of 990 items (simple national 900 with every group, IPI,
//     PIS and COFINS on each), generated once;
//  2. 1,000 invoices of one item each, generated one after the other, each
//     taking its number from the settings counter as a user's would.
// Reports the time of each phase, the size of the 990-item file and the peak
// memory of the process, and what the check before numbering costs on the
// large invoice (its share of the generation).
//
//   build/bench/bin/bench_geracao [items] [invoices]

#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlDocument.h"
#include "transmission/geracao/ConferenciaNota.h"
#include "transmission/geracao/GerarXmlNFe.h"
#include "transmission/geracao/LeitorNota.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "FixturesBanco.h"
#include "Memoria.h"
#include <exception>

namespace {

// The rich item every position of the large invoice repeats (keys from the
// table's trigger, which the fixtures' explicit keys lie above).
void itensDaNotaGrande(IBTransaction &tr, int pedido, int itens)
{
    IBQuery q(tr);
    q.setSQL(u"insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, REF_PRODUTOS, PRODUTO, CEAN, CEANTRIB, NCM, CEST, "
             u"CFOP, APR_UND, UN_TRIB, QUANTIDADE, QTD_TRIB, PRC_VENDA, VALOR_UNTRIB, SUBTOTAL, VALOR_DESCONTO, "
             u"VALOR_OUTROS, IND_TOT, VTOTTRIB, S_TRIB, ORIGEM_MERCADORIA, MODBC_ICMS, BASE_ICMS, ALIQUOTA_ICMS, "
             u"VALOR_ICMS, ICMSSN_PREDBC, ICMSSN_MODBCST, ICMSSN_PMVAST, ICMSSN_PREDBCST, ICMSSN_VBCST, "
             u"ICMSSN_PICMSST, ICMSSN_VICMSST, ICMSSN_PCREDSN, ICMSSN_VCREDICMSSN, CST_IPI, COD_ENQ_IPI, BASE_IPI, "
             u"ALIQUOTA_IPI, VALOR_IPI, CST_PIS, VALOR_BC_PIS, ALIQ_PIS, VALOR_PIS, CST_COFINS, VALOR_BC_COFINS, "
             u"ALIQ_COFINS, VALOR_COFINS) values (:P, :N, :REF, 'Produto de teste com descrição acentuada nº ' || :N, "
             u"'7891234567895', '7891234567895', '19059090', '1706200', 5102, 'UN', 'UN', 3.5, 3.5, 12.3456, "
             u"12.3456, 43.21, 0.5, 0.25, 1, 5.43, '900', 0, '3', 43.21, 18, 7.78, 10, 4, 40, 5, 60.49, 18, 3.11, "
             u"1.25, 0.54, '50', '999', 43.21, 5, 2.16, '01', 43.21, 0.65, 0.28, '01', 43.21, 3, 1.3)");
    for (int n = 1; n <= itens; ++n) {
        q.ParamByName(u"P").AsInteger(pedido);
        q.ParamByName(u"N").AsInteger(n);
        q.ParamByName(u"REF").AsString(QStringLiteral("PROD-%1").arg(n, 5, 10, QLatin1Char('0')));
        q.ExecSQL();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int itens = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 990;
    const int notas = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    QTemporaryDir pasta;
    setProgramFolder(pasta.path());
    if (!writeFileAtomically(pasta.filePath(QStringLiteral("QmNFeConfig.ini")),
                             "[NFe]\nAmbieteDestino=1\nProx_NF_Hom=1\n"))
        return 1;
    try {
        IBDatabase db;
        db.Params() << QStringLiteral("user_name=SYSDBA");
        abrirBancoSemeado(db, pasta.filePath(QStringLiteral("bench.fdb")));
        IBTransaction tr(&db);
        const QString pastaMes = pasta.filePath(QStringLiteral("NFe/042026"));

        // 1. One large invoice.
        tr.StartTransaction();
        copiarLinha(tr, QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), 101, 200, {});
        copiarLinha(tr, QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("COD_FORMA_PAGAMENTO"), 1, 200,
                    {{QStringLiteral("COD_PEDIDOS"), SqlValue(qint64(200))}});
        itensDaNotaGrande(tr, 200, itens);
        pagarTotalDosItens(tr, 200);
        tr.Commit();
        out << "peak memory before generating: " << picoMemoriaKb() / 1024 << " MiB\n";
        out.flush();
        QString numero;
        QElapsedTimer relogio;
        relogio.start();
        const QString nome = GerarXmlNFe(tr, 200, QStringLiteral("4.00"), pastaMes, numero);
        const qint64 msGrande = relogio.elapsed();
        if (nome.isEmpty())
            return 2;
        out << itens << "-item invoice: " << msGrande << " ms, "
            << QFileInfo(pastaMes + QStringLiteral("/1. Assinar/") + nome).size() / 1024 << " KiB, peak memory "
            << picoMemoriaKb() / 1024 << " MiB\n";
        // The check the generation runs before the number, on the invoice already read.
        {
            if (!tr.InTransaction())
                tr.StartTransaction();
            const NotaGeracao nota = LerNotaGeracao(tr, 200);
            constexpr int Voltas = 50;
            relogio.restart();
            qsizetype problemas = 0;
            for (int i = 0; i < Voltas; ++i)
                problemas += ProblemasAntesDoNumero(nota, QStringLiteral("4.00")).size();
            const double msConferencia = double(relogio.nsecsElapsed()) / 1e6 / Voltas;
            out << "check before numbering: " << msConferencia << " ms (" << 100.0 * msConferencia / double(msGrande)
                << "% of generating), " << problemas << " problems\n";
            tr.Commit();
        }
        // The document's own check, schema and rules, on the file written.
        {
            QFile arquivo(pastaMes + QStringLiteral("/1. Assinar/") + nome);
            arquivo.open(QIODevice::ReadOnly);
            const auto documento = TXMLDocument::LoadFromXML(arquivo.readAll());
            constexpr int Voltas = 10;
            relogio.restart();
            qsizetype problemas = 0;
            for (int i = 0; i < Voltas; ++i)
                problemas += ProblemasDoDocumento(documento->LibxmlDocument()).size();
            const double ms = double(relogio.nsecsElapsed()) / 1e6 / Voltas;
            out << "schema and rules: " << ms << " ms (" << 100.0 * ms / double(msGrande) << "% of generating), "
                << problemas << " problems\n";
        }
        out.flush();

        // 2. Many small invoices.
        if (!tr.InTransaction())
            tr.StartTransaction();
        QList<int> pedidos;
        for (int i = 0; i < notas; ++i) {
            const int novo = 100000 + i;
            pedidos << novo;
            copiarLinha(tr, QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), 101, novo,
                        {{QStringLiteral("NUM_NF"), SqlValue()},
                         {QStringLiteral("CHAVE_NFE"), SqlValue()},
                         {QStringLiteral("COD_NF"), SqlValue()}});
            copiarLinha(tr, QStringLiteral("PEDIDOS_ITENS"), QStringLiteral("COD_PEDIDOS_ITENS"), 1011, novo,
                        {{QStringLiteral("COD_PEDIDOS"), SqlValue(qint64(novo))}});
            copiarLinha(tr, QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("COD_FORMA_PAGAMENTO"), 1, novo,
                        {{QStringLiteral("COD_PEDIDOS"), SqlValue(qint64(novo))}});
            pagarTotalDosItens(tr, novo);
        }
        tr.Commit();
        relogio.restart();
        for (int p : pedidos) {
            if (GerarXmlNFe(tr, p, QStringLiteral("4.00"), pastaMes, numero).isEmpty())
                return 3;
        }
        const qint64 msPequenas = relogio.elapsed();
        out << notas << " one-item invoices: " << msPequenas << " ms (" << double(msPequenas) / notas
            << " ms each), last number " << numero << ", peak memory " << picoMemoriaKb() / 1024 << " MiB\n";
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        return 4;
    }
    return 0;
}
