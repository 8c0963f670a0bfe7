// The local database under load: 100,000 invoices of 10 items each inserted
// through the dataset layer (keys from INSERT ... RETURNING, one transaction
// per batch of invoices), then the invoice list opened as the main window
// opens it and its first 100 rows fetched. Reports the time of each phase and
// the peak memory of the process.
//
//   build/bench/bin/bench_db [invoices] [items per invoice] [invoices per commit] [database file]
//
// Without a file the database is created in a temporary folder and removed.

#include "platform/db/CriarBanco.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "Memoria.h"

namespace {

// Fills a Firebird database with generated invoices, then times the reading of the newest ones
// through a second connection. For each invoice the header INSERT runs first, because the key it
// returns is needed by the item INSERTs that follow. Both statements share one transaction,
// committed after each batch and once more for a remainder. The loading connection is closed
// before the list is opened, and a DbError from either phase ends the run with exit code 1.
const char *const headerSql =
    "INSERT INTO PEDIDOS (COD_EMITENTE, COD_CLI_DESTINATARIO, MODELO_NF, SERIE_NF, DATAHORA_EMISSAO, "
    "DATAHORA_SAIDAENTRADA, TP_NF, TIPO_EMIS_NFE, FIN_NFE, IDDEST, INDFINAL, INDPRESS, NATUREZA_OP, UF_EMITENTE_NFE, "
    "COD_MUNFG, TP_AMB, TIPO_IMP_DANFE, SITNFE, SITUACAO_NF, NOME_EMITENTE, CNPJ_EMITENTE, IE_EMITENTE, CRT_EMITENTE, "
    "ENDERECO_EMITENTE, NRO_EMITENTE, BAIRRO_EMITENTE, CEP_EMITENTE, CIDADE_EMITENTE, UF_EMITENTE, PAIS_EMITENTE, "
    "COD_MUN_EMITENTE, COD_UF_EMITENTE, COD_PAIS_EMITENTE, NOME_DESTINATARIO, CNPJ_DESTINATARIO, IE_DESTINATARIO, "
    "INDIE_DESTINATARIO, EMAIL_DESTINATARIO, ENDERECO_DESTINATARIO, NRO_DESTINATARIO, BAIRRO_DESTINATARIO, "
    "CEP_DESTINATARIO, CIDADE_DESTINATARIO, UF_DESTINATARIO, PAIS_DESTINATARIO, COD_MUN_DESTINATARIO, "
    "COD_UF_DESTINATARIO, COD_PAIS_DESTINATARIO, TRANSP_FRETE_CONTA, BASE_ICMS, VALOR_ICMS, VALOR_TOTALPRODUTO, "
    "VALOR_TOTALNF, VALOR_PIS, VALOR_COFINS, INFO_COMPLEMENTAR) VALUES (:COD_EMITENTE, :COD_CLI_DESTINATARIO, "
    ":MODELO_NF, :SERIE_NF, :DATAHORA_EMISSAO, :DATAHORA_SAIDAENTRADA, 1, 1, 1, 1, 0, 9, :NATUREZA_OP, 35, 3550308, "
    "2, 1, 0, 'N', :NOME_EMITENTE, :CNPJ_EMITENTE, :IE_EMITENTE, 1, :ENDERECO_EMITENTE, '100', 'Centro', '01001000', "
    "'São Paulo', 'SP', 'BRASIL', 3550308, 35, 1058, :NOME_DESTINATARIO, :CNPJ_DESTINATARIO, 'ISENTO', 9, "
    ":EMAIL_DESTINATARIO, :ENDERECO_DESTINATARIO, '200', 'Copacabana', '22010000', 'Rio de Janeiro', 'RJ', 'BRASIL', "
    "3304557, 33, 1058, '9', :BASE_ICMS, :VALOR_ICMS, :VALOR_TOTALPRODUTO, :VALOR_TOTALNF, :VALOR_PIS, :VALOR_COFINS, "
    ":INFO_COMPLEMENTAR) RETURNING COD_PEDIDOS";

const char *const itemSql =
    "INSERT INTO PEDIDOS_ITENS (COD_PEDIDOS, COD_PRODUTOS, NUM_ITEM, REF_PRODUTOS, PRODUTO, CEAN, CEANTRIB, NCM, "
    "CFOP, APR_UND, UN_TRIB, QUANTIDADE, QTD_TRIB, PRC_VENDA, VALOR_UNIT_COM, VALOR_UNTRIB, SUBTOTAL, IND_TOT, "
    "S_TRIB, CST_PIS, CST_COFINS, ORIGEM_MERCADORIA, BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, VALOR_BC_PIS, ALIQ_PIS, "
    "VALOR_PIS, VALOR_BC_COFINS, ALIQ_COFINS, VALOR_COFINS) VALUES (:COD_PEDIDOS, :COD_PRODUTOS, :NUM_ITEM, "
    ":REF_PRODUTOS, :PRODUTO, 'SEM GTIN', 'SEM GTIN', '96081000', 5102, 'UN', 'UN', :QUANTIDADE, :QUANTIDADE, "
    ":PRC_VENDA, :PRC_VENDA, :PRC_VENDA, :SUBTOTAL, 1, '102', '01', '01', 0, :SUBTOTAL, 18, :VALOR_ICMS, :SUBTOTAL, "
    "1.65, :VALOR_PIS, :SUBTOTAL, 7.6, :VALOR_COFINS)";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // An argument that is not a number becomes 0 here, which inserts nothing and goes straight on
    // to the list.
    const int invoices = args.size() > 1 ? args[1].toInt() : 100000;
    const int itemsPerInvoice = args.size() > 2 ? args[2].toInt() : 10;
    // Kept at 1 or more because it is the divisor in the commit test.
    const int perCommit = args.size() > 3 ? std::max(1, args[3].toInt()) : 1000;
    // Declared outside the try block so that the folder outlives the connections to the database
    // in it.
    QTemporaryDir dir;
    const QString path =
        args.size() > 4 ? QFileInfo(args[4]).absoluteFilePath() : dir.filePath(QStringLiteral("bench.fdb"));

    try {
        QElapsedTimer timer;
        timer.start();
        (void)criarBancoSeAusente(path);
        out << "database created in " << timer.elapsed() << " ms: " << path << "\n";

        IBDatabase db;
        db.setDatabaseName(path);
        db.Params() << QStringLiteral("user_name=SYSDBA");
        db.Open();
        IBTransaction tr(&db);
        IBQuery header(tr);
        // The SQL is set once, before the clock starts; inside the loop only parameter values
        // change.
        header.setSQL(QLatin1String(headerSql));
        IBQuery item(tr);
        item.setSQL(QLatin1String(itemSql));

        // Issue times are this start plus n * 7919 seconds, wrapped at 300 seconds per invoice.
        // With 100,000 invoices the span is 30,000,000 s, about 347 days: n = 1 falls at 10:11:59
        // on the first day, while n = 3789 reaches 30,005,091 s and wraps to 5,091 s, 09:24:51 on
        // that same day. The 64-bit constants keep the products from overflowing at larger counts.
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
        // Unscaled value and number of decimals: 1990 with 2 is 19.90.
        const Decimal price = Decimal(1990, 2);
        const QString info = QStringLiteral("Documento emitido por ME ou EPP optante pelo Simples Nacional.");
        timer.restart();
        for (int n = 0; n < invoices; ++n) {
            // A transaction is opened only when an invoice needs one, so none is left open after a
            // commit that falls on the last invoice.
            if (!tr.InTransaction())
                tr.StartTransaction();
            // Issue times spread over the years, not in key order.
            const QDateTime issued = start.addSecs(qint64((n * 7919LL) % (invoices * 300LL)));
            // Must equal the sum of the item subtotals below. For n = 2 with 10 items: 1990 * 10 *
            // 3 = 59700, so 597.00, the same as ten items of 3 * 19.90 = 59.70.
            const Decimal total = Decimal(qint64(1990) * itemsPerInvoice * ((n % 5) + 1), 2);
            header.ParamByName("COD_EMITENTE").AsInteger(1);
            // Customer codes run from 1 to 5000 and then repeat, so 100,000 invoices give each
            // customer 20.
            header.ParamByName("COD_CLI_DESTINATARIO").AsInteger(n % 5000 + 1);
            header.ParamByName("MODELO_NF").AsString(QStringLiteral("55"));
            header.ParamByName("SERIE_NF").AsString(QStringLiteral("1"));
            header.ParamByName("DATAHORA_EMISSAO").AsDateTime(issued);
            header.ParamByName("DATAHORA_SAIDAENTRADA").AsDateTime(issued.addSecs(3600));
            header.ParamByName("NATUREZA_OP").AsString(QStringLiteral("Venda de mercadoria adquirida de terceiros"));
            header.ParamByName("NOME_EMITENTE").AsString(QStringLiteral("Empresa Exemplo Comércio Ltda"));
            header.ParamByName("CNPJ_EMITENTE").AsString(QStringLiteral("11222333000181"));
            header.ParamByName("IE_EMITENTE").AsString(QStringLiteral("123456789110"));
            header.ParamByName("ENDERECO_EMITENTE").AsString(QStringLiteral("Rua das Flores"));
            // The number in the name and in the e-mail is one below the customer code: code 1 is
            // "Cliente 0 Ltda".
            header.ParamByName("NOME_DESTINATARIO").AsString(QStringLiteral("Cliente %1 Ltda").arg(n % 5000));
            header.ParamByName("CNPJ_DESTINATARIO").AsString(QStringLiteral("12345678000195"));
            header.ParamByName("EMAIL_DESTINATARIO").AsString(QStringLiteral("cliente%1@exemplo.com.br").arg(n % 5000));
            header.ParamByName("ENDERECO_DESTINATARIO").AsString(QStringLiteral("Avenida Atlântica"));
            header.ParamByName("BASE_ICMS").AsDecimal(total);
            // The factors are the rates as fractions: 0.18 here, then 0.0165 and 0.076 for the
            // next two taxes. A total of 597.00 gives 107.46 here.
            header.ParamByName("VALOR_ICMS").AsDecimal(arredondar2(total * Decimal(18, 2)));
            header.ParamByName("VALOR_TOTALPRODUTO").AsDecimal(total);
            header.ParamByName("VALOR_TOTALNF").AsDecimal(total);
            header.ParamByName("VALOR_PIS").AsDecimal(arredondar2(total * Decimal(165, 4)));
            header.ParamByName("VALOR_COFINS").AsDecimal(arredondar2(total * Decimal(76, 3)));
            header.ParamByName("INFO_COMPLEMENTAR").AsString(info);
            header.ExecSQL();
            // Read from the row returned by the INSERT just run, before the next header replaces
            // it; every item of this invoice is tied to it.
            const qint64 key = header.FieldByName("COD_PEDIDOS").AsLargeInt();
            for (int i = 1; i <= itemsPerInvoice; ++i) {
                // Cycles from 1 to 5 with the invoice and is the same for all its items, which is
                // what lets the header total be computed before any item exists.
                const Decimal quantity = Decimal((n % 5) + 1, 0);
                const Decimal subtotal = price * quantity;
                item.ParamByName("COD_PEDIDOS").AsInteger(key);
                item.ParamByName("COD_PRODUTOS").AsInteger(i);
                item.ParamByName("NUM_ITEM").AsInteger(i);
                item.ParamByName("REF_PRODUTOS").AsString(QStringLiteral("PROD-%1").arg(i));
                item.ParamByName("PRODUTO").AsString(QStringLiteral("Produto de exemplo número %1").arg(i));
                item.ParamByName("QUANTIDADE").AsDecimal(quantity);
                item.ParamByName("PRC_VENDA").AsDecimal(price);
                item.ParamByName("SUBTOTAL").AsDecimal(subtotal);
                item.ParamByName("VALOR_ICMS").AsDecimal(arredondar2(subtotal * Decimal(18, 2)));
                item.ParamByName("VALOR_PIS").AsDecimal(arredondar2(subtotal * Decimal(165, 4)));
                item.ParamByName("VALOR_COFINS").AsDecimal(arredondar2(subtotal * Decimal(76, 3)));
                item.ExecSQL();
            }
            // Tested after the items, so a header and its items are always committed together.
            // With 1000 per commit the first one comes after n = 999.
            if ((n + 1) % perCommit == 0)
                tr.Commit();
        }
        // Commits the remainder: 2500 invoices at 1000 per commit leave 500 for this step.
        if (tr.InTransaction())
            tr.Commit();
        // Read after the last commit, so the cost of all commits is in the insert time.
        const qint64 insertMs = timer.elapsed();
        // The rate is whole invoices per second: 100,000 in 50,000 ms gives 2000. A time of 0 ms
        // prints 0 rather than dividing by it.
        out << "inserted " << invoices << " invoices and " << qint64(invoices) * itemsPerInvoice << " items in "
            << insertMs << " ms (" << (insertMs ? qint64(invoices) * 1000 / insertMs : 0)
            << " invoices/s, commit every " << perCommit << "); rss " << memoriaAtualKb() << " kB\n";
        // Falls between the two measurements: the insert time is already taken and the timer
        // restarts below.
        db.Close();

        // The invoice list as the main window opens it, on a fresh connection.
        timer.restart();
        IBDatabase list;
        list.setDatabaseName(path);
        list.Params() << QStringLiteral("user_name=SYSDBA");
        list.Open();
        IBTransaction listTr(&list);
        IBQuery qryPedidos(listTr);
        qryPedidos.setSQL(QStringLiteral("SELECT *  FROM PEDIDOS ORDER BY  DATAHORA_EMISSAO DESC"));
        qryPedidos.Open();
        // Includes connecting as well as opening the query. The timer keeps running, so the time
        // for the first rows below contains this one.
        const qint64 openMs = timer.elapsed();
        int rows = 0;
        QDateTime newest, previous;
        // Next runs before the row limit is tested, so after the hundredth row the cursor moves
        // once more and that step is timed too.
        for (; !qryPedidos.Eof() && rows < 100; qryPedidos.Next()) {
            const QDateTime issued = qryPedidos.FieldByName("DATAHORA_EMISSAO").AsDateTime();
            // The order is descending, so the first row is the newest. With no rows the date stays
            // invalid and prints as empty text.
            if (rows == 0)
                newest = issued;
            // Equal times are accepted; only a row later than the one before it is reported. The
            // first row has no predecessor and is skipped. A report does not stop the run or
            // change its exit code.
            if (previous.isValid() && issued > previous)
                out << "ORDER BROKEN at row " << rows << "\n";
            previous = issued;
            (void)qryPedidos.FieldByName("NOME_DESTINATARIO").AsString();
            (void)qryPedidos.FieldByName("VALOR_TOTALNF").AsDecimal();
            ++rows;
        }
        const qint64 listMs = timer.elapsed();
        out << "invoice list: opened in " << openMs << " ms, first " << rows << " rows in " << listMs << " ms (newest "
            << newest.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << "); rss " << memoriaAtualKb() << " kB\n";
        qryPedidos.Close();
        list.Close();
        // The size is taken after both connections are closed and is rounded down to whole
        // megabytes.
        out << "peak memory (max rss): " << picoMemoriaKb() << " kB; database file "
            << QFileInfo(path).size() / (1024 * 1024) << " MB\n";
    } catch (const DbError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    // Placed after the try block, where the database, transaction and query objects have already
    // been destroyed.
    shutdownFirebird();
    return 0;
}
