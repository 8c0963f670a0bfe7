// The registers under load: 100,000 customers (and a few carriers) and
// 100,000 products inserted through the dataset layer, then
//  - a name search until the grid's first page of rows is read (the routines
//    PesquisaCliente / PesquisaProduto and 50 rows), and a pick (LocalizarX
//    and CarregarXFormulario), each repeated with several names;
//  - the same through the real main window (offscreen): typing a name into
//    the register's name edit until the result list is filled, and Enter in
//    the grid until the page holds the row;
//  - the item form of a new invoice: a reference or a description typed into
//    its search edits until the product list is filled, and the pick into the form.
// Reports the median and the slowest run of each, and the peak memory.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bin/bench_cadastros [rows] [database file]

#include "core/cadastros/Cliente.h"
#include "core/cadastros/Produto.h"
#include "platform/db/DbError.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "transmission/geracao/NumeroAleatorio.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "JanelaBench.h"
#include "Medida.h"
#include "Memoria.h"

namespace {

// First names for the customers made by popular. The searches in main count on this list: "MARIA",
// "ana" and "paulo lima" are written to meet names made from it, so an entry removed here can turn
// a found text into a missing one.
const char *const Nomes[] = {"Maria",   "José",    "Ana",     "João",     "Antônio", "Francisca", "Carlos",
                             "Paulo",   "Pedro",   "Lucas",   "Luiz",     "Marcos",  "Luís",      "Gabriel",
                             "Rafael",  "Daniel",  "Marcelo", "Bruno",    "Eduardo", "Felipe",    "Raimundo",
                             "Rodrigo", "Juliana", "Márcia",  "Fernanda", "Patrícia"};
// Two are drawn for each customer, and the same one may come twice. With 26 first names and 23
// surnames, "Paulo" followed directly by "Lima" is expected about once in 598 rows.
const char *const Sobrenomes[] = {"Silva",   "Santos",   "Oliveira", "Souza", "Rodrigues", "Ferreira",
                                  "Alves",   "Pereira",  "Lima",     "Gomes", "Costa",     "Ribeiro",
                                  "Martins", "Carvalho", "Almeida",  "Lopes", "Soares",    "Fernandes",
                                  "Vieira",  "Barbosa",  "Rocha",    "Dias",  "Nascimento"};
const char *const Produtos[] = {"Caneta",   "Lápis",      "Caderno", "Borracha", "Régua",    "Cola",
                                "Tesoura",  "Grampeador", "Clipe",   "Pasta",    "Envelope", "Papel",
                                "Marcador", "Apontador",  "Estojo",  "Agenda"};
const char *const Qualidades[] = {"azul",         "preto",     "vermelho", "verde", "grande", "pequeno", "escolar",
                                  "profissional", "econômico", "premium",  "A4",    "ofício", "spiral",  "kraft"};

// A number source that answers 0 to every request, whatever the limit, so nothing drawn from it
// varies from run to run.
struct SemEspera final : FonteAleatoria {
    int abaixoDe(int) const override { return 0; }
};

void popular(IBDatabase &db, int linhas, QTextStream &out)
{
    // The fixed seed keeps the names alike between runs, so their times can be compared. Each row
    // takes its draws in sequence, so one more draw in the loop would change the names of the rows
    // that follow.
    QRandomGenerator rnd(20261212);
    // Takes the list by reference to keep its array type, which std::size needs. The upper bound
    // is excluded: 26 names give indexes 0 to 25. The texts hold accents, hence fromUtf8.
    const auto um = [&](const auto &lista) { return QString::fromUtf8(lista[rnd.bounded(int(std::size(lista)))]); };
    IBTransaction tr(&db);
    IBQuery cli(tr);
    // Both statements are set once, before the loop; each row then changes only the parameters.
    cli.setSQL(QStringLiteral(
        "insert into CADASTRO (TIPO, NOME, CGCCPF, INSCEST, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE, COD_CIDADE, "
        "UF, COD_UF, CEP, PAIS, COD_PAIS, FONE, EMAIL) values (:TIPO, :NOME, :CGCCPF, '', 9, 'Rua A', '10', 'Centro', "
        "'Salvador', 2927408, 'BA', 29, '40000000', 'BRASIL', 1058, '7130000000', 'cliente@exemplo.com.br')"));
    IBQuery pro(tr);
    pro.setSQL(QStringLiteral(
        "insert into PRODUTOS (NOME, REFERENCIA, EAN, NCM, CEST, APR_UND, PRC_VENDA, ALIQUOTA_ICMS, ALIQUOTA_IPI, "
        "ALIQUOTA_COFINS) values (:NOME, :REFERENCIA, 'SEM GTIN', '96081000', '', 'UN', :PRC, 18, 5, 7.6)"));
    QElapsedTimer t;
    t.start();
    tr.StartTransaction();
    for (int i = 0; i < linhas; ++i) {
        // Rows 49, 99, 149 and so on become 'T', the others 'C': 2,000 of 100,000 rows are
        // carriers.
        cli.ParamByName("TIPO").AsString(i % 50 == 49 ? QStringLiteral("T") : QStringLiteral("C"));
        // The row number at the end makes each name distinct, and gives digit searches something
        // to meet: "12345" is in the name of row 12345, which exists only if enough rows are asked
        // for.
        cli.ParamByName("NOME").AsString(um(Nomes) + QLatin1Char(' ') + um(Sobrenomes) + QLatin1Char(' ') +
                                         um(Sobrenomes) + QStringLiteral(" %1").arg(i));
        // Eleven digits, different for each row. The LL suffix matters, as the sum does not fit in
        // 32 bits.
        cli.ParamByName("CGCCPF").AsString(QStringLiteral("%1").arg(10000000000LL + i));
        cli.ExecSQL();
        pro.ParamByName("NOME").AsString(um(Produtos) + QLatin1Char(' ') + um(Qualidades) + QLatin1Char(' ') +
                                         um(Qualidades) + QStringLiteral(" %1").arg(i));
        // Padded with zeros to six digits: row 42 gives REF-000042 and row 12345 gives REF-012345.
        // The reference texts typed into the item form rely on this shape.
        pro.ParamByName("REFERENCIA").AsString(QStringLiteral("REF-%1").arg(i, 6, 10, QLatin1Char('0')));
        pro.ParamByName("PRC").AsDecimal(Decimal(100 + i % 10000, 2));
        pro.ExecSQL();
        // Commits every 5,000 rows (after i = 4999, 9999, ...) to keep the uncommitted work small.
        // The retaining form keeps the transaction going, so the loop does not start it again. If
        // a later row fails, the batches already committed stay in the database.
        if (i % 5000 == 4999)
            tr.CommitRetaining();
    }
    // Saves what came after the last full batch, for example the final 2,000 of 12,000 rows, and
    // ends the transaction.
    tr.Commit();
    out << linhas << " customers/carriers and " << linhas << " products inserted in " << t.elapsed() << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // Used only when the database is new. Text that is not a number gives 0, and then no rows are
    // inserted.
    const int linhas = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    // A file named by the user is kept after the run and can be measured again; without one, the
    // database goes into the temporary folder, which is removed when main ends.
    const QString caminho =
        args.size() > 2 ? QFileInfo(args[2]).absoluteFilePath() : dir.filePath(QStringLiteral("cadastros.fdb"));
    setProgramFolder(dir.path());
    // Declared outside the try block, so it outlives the data module and the window.
    SemEspera semEspera;
    instalarFonteAleatoria(&semEspera);

    try {
        TDM1 dm;
        // True asks for the rows to be made. With a database filled by an earlier run the inserts
        // are skipped and the searches start at once.
        const bool novo = conectarBanco(dm, caminho);
        if (novo)
            popular(dm.IBDatabase1, linhas, out);
        out << "memory after loading: " << memoriaAtualKb() << " KiB\n";

        QStringList buscasCliente, buscasProduto;
        // Mixes upper and lower case, digits, two words, and "xyz", which is in none of the names
        // made here.
        for (const char *b : {"silva", "MARIA", "ana", "rocha", "12345", "paulo lima", "xyz", "vieira"})
            buscasCliente << QString::fromUtf8(b);
        for (const char *b : {"caneta", "AZUL", "premium", "kraft", "99999", "lápis", "zzz", "agenda"})
            buscasProduto << QString::fromUtf8(b);

        // The routines.
        IBQuery q(dm.IBTransaction1);
        Medida buscaCli{QStringLiteral("customer search, first 50 rows (routines)")};
        Medida pickCli{QStringLiteral("customer pick (routines)")};
        Medida buscaPro{QStringLiteral("product search, first 50 rows (routines)")};
        Medida pickPro{QStringLiteral("product pick (routines)")};
        // Eight texts in three rounds give 24 search times for each register. Picks may be fewer,
        // since a search without rows adds none.
        for (int volta = 0; volta < 3; ++volta) {
            for (const QString &b : buscasCliente) {
                QElapsedTimer t;
                t.start();
                PesquisaCliente(q, b, QStringLiteral("C"));
                std::vector<int> chaves;
                // The keys are copied out because the pick below reuses q and replaces this
                // result. Eof ends the loop early when fewer than 50 rows match.
                for (int i = 0; i < 50 && !q.Eof(); ++i, q.Next())
                    chaves.push_back(q.FieldByName("CODCLI").AsInteger());
                buscaCli.add(ms(t));
                if (qEnvironmentVariableIsSet("VO_BENCH_DETALHE"))
                    out << "  " << b << ": " << ms(t) << " ms, " << chaves.size() << " rows\n";
                // Besides having nothing to pick, an empty list has no middle element to index
                // below.
                if (chaves.empty())
                    continue;
                t.restart();
                // The middle key of those read: index 25 of 50, or 0 when there is one row.
                LocalizarCliente(q, chaves[chaves.size() / 2]);
                const Cliente c = CarregarClienteFormulario(q);
                pickCli.add(ms(t));
                Q_UNUSED(c);
            }
            for (const QString &b : buscasProduto) {
                QElapsedTimer t;
                t.start();
                PesquisaProduto(q, b);
                std::vector<int> chaves;
                for (int i = 0; i < 50 && !q.Eof(); ++i, q.Next())
                    chaves.push_back(q.FieldByName("COD_PRODUTOS").AsInteger());
                buscaPro.add(ms(t));
                if (chaves.empty())
                    continue;
                t.restart();
                LocalizarProduto(q, chaves[chaves.size() / 2]);
                const Produto p = CarregarProdutoFormulario(q);
                pickPro.add(ms(t));
                Q_UNUSED(p);
            }
        }
        q.Close();
        for (const Medida *m : {&buscaCli, &pickCli, &buscaPro, &pickPro})
            out << m->texto(44) << "\n";
        // Writes these figures out now, so they are not lost if the window part stops the program.
        out.flush();

        // Through the window.
        TForm2 janela;
        mostrarJanela(janela);
        Medida buscaCliJ{QStringLiteral("customer search into the grid (window)")};
        Medida pickCliJ{QStringLiteral("customer pick into the page (window)")};
        Medida buscaProJ{QStringLiteral("product search into the grid (window)")};
        Medida pickProJ{QStringLiteral("product pick into the page (window)")};
        // Finds the widgets by object name and uses them directly, so each name passed must exist
        // in the window.
        const auto medir = [&](const char *botao, const char *edit, const char *grade, const QStringList &buscas,
                               Medida &busca, Medida &pick) {
            for (int volta = 0; volta < 3; ++volta)
                for (const QString &b : buscas) {
                    // Goes back to the register's page before each search, outside the timed part,
                    // as the previous pick may have left the window elsewhere.
                    QMetaObject::invokeMethod(janela.findChild<QObject *>(QLatin1String(botao)), "click");
                    auto *e = janela.findChild<QLineEdit *>(QLatin1String(edit));
                    auto *g = janela.findChild<QTableView *>(QLatin1String(grade));
                    e->setFocus();
                    QElapsedTimer t;
                    t.start();
                    // The whole text arrives as one change, not key by key. The time covers what
                    // the window does inside this call; work it queues for later is not counted.
                    // Setting the text already there would signal no change, so neighbouring texts
                    // in the list must differ.
                    e->setText(b);
                    busca.add(ms(t));
                    if (g->model()->rowCount() == 0)
                        continue;
                    // Chosen before the timer restarts, so moving to the row is not part of the
                    // pick's time.
                    g->setCurrentIndex(g->model()->index(g->model()->rowCount() / 2, 0));
                    t.restart();
                    QTest::keyClick(g, Qt::Key_Return);
                    pick.add(ms(t));
                }
        };
        medir("sbtnCliente", "sEdit14", "DBGrid2", buscasCliente, buscaCliJ, pickCliJ);
        medir("sbtnProduto", "sEdit28", "DBGrid5", buscasProduto, buscaProJ, pickProJ);
        for (const Medida *m : {&buscaCliJ, &pickCliJ, &buscaProJ, &pickProJ})
            out << m->texto(44) << "\n";
        out.flush();

        // The item form of a new invoice: what the user types arrives as an edit.
        Medida buscaItem{QStringLiteral("item form product search (window)")};
        Medida pickItem{QStringLiteral("item form product pick (window)")};
        // Opens a new invoice and its tab at index 3 once, untimed; the loop below then opens the
        // item form from there for each search.
        QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("sbtnNFe")), "click");
        QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("btnNovo")), "click");
        janela.findChild<QTabWidget *>(QStringLiteral("sPageControl3"))->setCurrentIndex(3);
        QStringList buscasItem = buscasProduto;
        for (const char *r : {"REF-0123", "ref-9", "00042", "REF-09999"})
            buscasItem << QString::fromUtf8(r);
        for (int volta = 0; volta < 3; ++volta)
            for (const QString &b : buscasItem) {
                QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("sButton9")), "click");
                // Texts starting with "ref" in either case, or with a digit, go to the reference
                // edit, the rest to the description edit. So "ref-9" and "99999" use sEdit22 while
                // "AZUL" uses sEdit31. The text must not be empty, as its first character is read.
                const char *nome = b.startsWith(QLatin1String("ref"), Qt::CaseInsensitive) || b.at(0).isDigit()
                                       ? "sEdit22"
                                       : "sEdit31";
                auto *e = janela.findChild<QLineEdit *>(QLatin1String(nome));
                auto *g = janela.findChild<QTableView *>(QStringLiteral("DBGrid6"));
                e->setFocus();
                QElapsedTimer t;
                t.start();
                e->setText(b);
                // QLineEdit sends textEdited only for a user's typing, not for setText, so it is
                // sent by hand. The time includes what the form does on either signal.
                emit e->textEdited(b);
                buscaItem.add(ms(t));
                if (g->model()->rowCount() == 0)
                    continue;
                g->setCurrentIndex(g->model()->index(g->model()->rowCount() / 2, 0));
                t.restart();
                QTest::keyClick(g, Qt::Key_Return);
                pickItem.add(ms(t));
            }
        for (const Medida *m : {&buscaItem, &pickItem})
            out << m->texto(44) << "\n";
        out << "peak memory: " << picoMemoriaKb() << " KiB\n";
        // Cleared while dm still exists: the window, q and dm are destroyed after this, in that
        // order, with DM1 already null.
        DM1 = nullptr;
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        // The non-zero exit code lets a calling script tell a failed run from a finished one.
        return 1;
    }
    return 0;
}
