// Searching as the user types, over 100,000 customers (2% carriers) and
// 100,000 products made in the database by one INSERT ... SELECT each:
//  - the names loaded into memory by the first search (time, memory);
//  - each text, and each text as it grows key by key, until its first page
//    of 50 rows is read, found and missing texts apart, beside the same
//    search as the register statement runs it (PesquisaCliente/PesquisaProduto);
//  - ten characters typed into the search edits of the real window
//    (offscreen): how long each key held the window and the total, typed at
//    once after the window shows and after another workstation's change
//    (the statements answer while the names load on their own thread), and
//    with the names held.
// Reports medians, slowest runs and peak memory.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bin/bench_buscas [rows] [database file]

#include "core/cadastros/BuscaCadastro.h"
#include "core/cadastros/Cliente.h"
#include "core/cadastros/Produto.h"
#include "core/startup/ConsultasJanela.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "transmission/geracao/NumeroAleatorio.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include "JanelaBench.h"
#include "Medida.h"
#include "Memoria.h"

namespace {

struct SemEspera final : FonteAleatoria {
    int abaixoDe(int) const override { return 0; }
};

// Names from lists of first names and surnames (customers) and of goods and
// qualities (products), picked by the row number, each ending with it; the
// numbers 0 to N-1 come from the catalogue's type table crossed with itself.
const char *const Numeros = "(select row_number() over () - 1 as I "
                            "from RDB$TYPES a cross join RDB$TYPES b cross join RDB$TYPES c rows :N)";
const char *const Nomes = "'Maria    José     Ana      João     Antônio  FranciscaCarlos   Paulo    Pedro    Lucas    "
                          "Luiz     Marcos   Luís     Gabriel  Rafael   Daniel   Marcelo  Bruno    Eduardo  Felipe   "
                          "Raimundo Rodrigo  Juliana  Márcia   Fernanda Patrícia '";
const char *const Sobrenomes = "'Silva     Santos    Oliveira  Souza     Rodrigues Ferreira  Alves     Pereira   "
                               "Lima      Gomes     Costa     Ribeiro   Martins   Carvalho  Almeida   Lopes     "
                               "Soares    Fernandes Vieira    Barbosa   Rocha     Dias      Nascimento'";
const char *const Produtos = "'Caneta    Lápis     Caderno   Borracha  Régua     Cola      Tesoura   "
                             "GrampeadorClipe     Pasta     Envelope  Papel     Marcador  Apontador Estojo    "
                             "Agenda    '";
const char *const Qualidades = "'azul        preto       vermelho    verde       grande      pequeno     "
                               "escolar     profissionaleconômico   premium     A4          ofício      "
                               "spiral      kraft       '";

void popular(IBDatabase &db, int linhas, QTextStream &out)
{
    QElapsedTimer t;
    t.start();
    IBTransaction tr(&db);
    tr.StartTransaction();
    IBQuery q(tr);
    const QString clientes = QStringLiteral(
        "insert into CADASTRO (TIPO, NOME, CGCCPF, INSCEST, INDIE_CLIENTE, ENDERECO, NRO, BAIRRO, CIDADE, COD_CIDADE, "
        "UF, COD_UF, CEP, PAIS, COD_PAIS, FONE, EMAIL) "
        "select iif(mod(I, 50) = 49, 'T', 'C'), "
        "trim(substring(%1 from 1 + 9 * mod(I * 7 + I / 26, 26) for 9)) || ' ' || "
        "trim(substring(%2 from 1 + 10 * mod(I * 11 + I / 23, 23) for 10)) || ' ' || "
        "trim(substring(%2 from 1 + 10 * mod(I * 17 + I / 529, 23) for 10)) || ' ' || I, "
        "10000000000 + I, '', 9, 'Rua A', '10', 'Centro', 'Salvador', 2927408, 'BA', 29, '40000000', 'BRASIL', 1058, "
        "'7130000000', 'cliente@exemplo.com.br' from %3");
    q.setSQL(clientes.arg(QString::fromUtf8(Nomes), QString::fromUtf8(Sobrenomes), QLatin1String(Numeros)));
    q.ParamByName("N").AsInteger(linhas);
    q.ExecSQL();
    const QString produtos = QStringLiteral(
        "insert into PRODUTOS (NOME, REFERENCIA, EAN, NCM, CEST, APR_UND, PRC_VENDA, ALIQUOTA_ICMS, ALIQUOTA_IPI, "
        "ALIQUOTA_COFINS) "
        "select trim(substring(%1 from 1 + 10 * mod(I * 5 + I / 16, 16) for 10)) || ' ' || "
        "trim(substring(%2 from 1 + 12 * mod(I * 3 + I / 14, 14) for 12)) || ' ' || "
        "trim(substring(%2 from 1 + 12 * mod(I * 9 + I / 196, 14) for 12)) || ' ' || I, "
        "'REF-' || lpad(I, 6, '0'), 'SEM GTIN', '96081000', '', 'UN', 1 + mod(I, 10000) / 100.0, 18, 5, 7.6 from %3");
    q.setSQL(produtos.arg(QString::fromUtf8(Produtos), QString::fromUtf8(Qualidades), QLatin1String(Numeros)));
    q.ParamByName("N").AsInteger(linhas);
    q.ExecSQL();
    tr.Commit();
    out << linhas << " customers/carriers and " << linhas << " products made in " << t.elapsed() << " ms\n";
}

// Every prefix of each text: what the search sees as the user types it.
QStringList prefixos(const QStringList &textos)
{
    QStringList todos;
    for (const QString &t : textos)
        for (int i = 1; i <= t.size(); ++i)
            todos << t.left(i);
    return todos;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int linhas = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    const QString caminho =
        args.size() > 2 ? QFileInfo(args[2]).absoluteFilePath() : dir.filePath(QStringLiteral("buscas.fdb"));
    setProgramFolder(dir.path());
    SemEspera semEspera;
    instalarFonteAleatoria(&semEspera);

    try {
        TDM1 dm;
        if (conectarBanco(dm, caminho))
            popular(dm.IBDatabase1, linhas, out);
        out << "memory before the first search: " << memoriaAtualKb() << " KiB\n";

        const QStringList achadosCliente = {QStringLiteral("silva"), QStringLiteral("MARIA"),
                                            QStringLiteral("ana"),   QStringLiteral("paulo lima"),
                                            QStringLiteral("12345"), QStringLiteral("joão")};
        const QStringList faltandoCliente = {QStringLiteral("xyz"), QStringLiteral("paulo limax"),
                                             QStringLiteral("qqqqqqqqqq")};
        const QStringList achadosProduto = {QStringLiteral("caneta"), QStringLiteral("AZUL"),
                                            QStringLiteral("lápis premium"), QStringLiteral("99999")};
        const QStringList faltandoProduto = {QStringLiteral("zzz"), QStringLiteral("caneta azulx"),
                                             QStringLiteral("wwwwwwwwww")};
        const QStringList colunasCliente = {QStringLiteral("NOME"), QStringLiteral("UF"), QStringLiteral("CGCCPF")};
        const QStringList colunasProduto = {QStringLiteral("REFERENCIA"), QStringLiteral("NOME")};

        BuscasCadastro buscas(&dm.IBTransaction1);
        QElapsedTimer t;
        t.start();
        buscas.clientes.pesquisar(QStringLiteral("a"), QStringLiteral("C"));
        out << "customer names loaded: " << buscas.clientes.linhasCarregadas() << " rows in " << ms(t) << " ms\n";
        t.restart();
        buscas.produtosPorNome.pesquisar(QStringLiteral("a"));
        out << "product descriptions loaded: " << buscas.produtosPorNome.linhasCarregadas() << " rows in " << ms(t)
            << " ms\n";
        t.restart();
        buscas.produtosPorReferencia.pesquisar(QStringLiteral("a"));
        out << "product references loaded: " << buscas.produtosPorReferencia.linhasCarregadas() << " rows in " << ms(t)
            << " ms\n";
        out << "memory with the three held: " << memoriaAtualKb() << " KiB\n";

        const auto medir = [&](BuscaCadastro &b, const QString &tipo, const QStringList &textos,
                               const QStringList &colunas, Medida &m) {
            for (int volta = 0; volta < 3; ++volta)
                for (const QString &texto : textos) {
                    QElapsedTimer c;
                    c.start();
                    const ResultadoBusca r = b.pesquisar(texto, tipo);
                    const auto pagina = r.linhas(0, 50, colunas);
                    m.add(ms(c));
                    Q_UNUSED(pagina);
                }
        };
        Medida cliAchado{QStringLiteral("customer, found, first page")};
        Medida cliFaltando{QStringLiteral("customer, missing, first page")};
        Medida cliDigitando{QStringLiteral("customer, every prefix typed")};
        Medida proAchado{QStringLiteral("product, found, first page")};
        Medida proFaltando{QStringLiteral("product, missing, first page")};
        Medida proDigitando{QStringLiteral("product, every prefix typed")};
        medir(buscas.clientes, QStringLiteral("C"), achadosCliente, colunasCliente, cliAchado);
        medir(buscas.clientes, QStringLiteral("C"), faltandoCliente, colunasCliente, cliFaltando);
        medir(buscas.clientes, QStringLiteral("C"), prefixos(achadosCliente + faltandoCliente), colunasCliente,
              cliDigitando);
        medir(buscas.produtosPorNome, QString(), achadosProduto, colunasProduto, proAchado);
        medir(buscas.produtosPorNome, QString(), faltandoProduto, colunasProduto, proFaltando);
        medir(buscas.produtosPorNome, QString(), prefixos(achadosProduto + faltandoProduto), colunasProduto,
              proDigitando);
        for (const Medida *m : {&cliAchado, &cliFaltando, &cliDigitando, &proAchado, &proFaltando, &proDigitando})
            out << m->texto(40) << "\n";

        // The same texts through the register statements, for comparison.
        IBQuery q(dm.IBTransaction1);
        Medida sqlCli{QStringLiteral("customer statement, first 50 rows")};
        Medida sqlPro{QStringLiteral("product statement, first 50 rows")};
        for (const QString &texto : achadosCliente + faltandoCliente) {
            QElapsedTimer c;
            c.start();
            PesquisaCliente(q, texto, QStringLiteral("C"));
            for (int i = 0; i < 50 && !q.Eof(); ++i)
                q.Next();
            sqlCli.add(ms(c));
        }
        for (const QString &texto : achadosProduto + faltandoProduto) {
            QElapsedTimer c;
            c.start();
            PesquisaProduto(q, texto);
            for (int i = 0; i < 50 && !q.Eof(); ++i)
                q.Next();
            sqlPro.add(ms(c));
        }
        q.Close();
        for (const Medida *m : {&sqlCli, &sqlPro})
            out << m->texto(40) << "\n";
        out.flush();

        // Through the window: ten characters typed one key at a time; each key
        // holds the window until its search has filled the list.
        TForm2 janela;
        mostrarJanela(janela);
        const auto digitar = [&](const char *botao, const char *nomeEdit, const QString &texto,
                                 std::function<void()> preparar = {}) {
            if (botao)
                QMetaObject::invokeMethod(janela.findChild<QObject *>(QLatin1String(botao)), "click");
            if (preparar)
                preparar();
            auto *e = janela.findChild<QLineEdit *>(QLatin1String(nomeEdit));
            e->clear();
            e->setFocus();
            QCoreApplication::processEvents();
            Medida tecla{QStringLiteral("  each key")};
            double total = 0;
            for (const QChar c : texto) {
                QElapsedTimer k;
                k.start();
                QTest::keyClick(e, c.toLatin1());
                QCoreApplication::processEvents();
                tecla.add(ms(k));
                total += ms(k);
            }
            out << QStringLiteral("window, \"%1\" into %2: blocked %3 ms in total; ")
                       .arg(texto, QLatin1String(nomeEdit))
                       .arg(total, 0, 'f', 1)
                << tecla.texto(0).trimmed() << "\n";
        };
        // Until their names are held (loaded on a thread of their own from the
        // moment the window shows) the searches answer with the statements.
        const auto esperarCargas = [&](const char *depoisDe) {
            QElapsedTimer espera;
            espera.start();
            const BuscasCadastro &b = *janela.consultas().buscas;
            while (b.clientes.carregando() || b.produtosPorNome.carregando() || b.produtosPorReferencia.carregando() ||
                   b.emitentes.carregando()) {
                QCoreApplication::processEvents();
                QThread::msleep(2);
            }
            out << "names loaded in the background " << ms(espera) << " ms after " << depoisDe << "\n";
        };
        out << "-- typed at once after the window shows\n";
        digitar("sbtnCliente", "sEdit14", QStringLiteral("paulo lima"));
        digitar("sbtnProduto", "sEdit28", QStringLiteral("caneta azu"));
        esperarCargas("that typing");
        // Another workstation saves a customer and a product: the first keys
        // after it use the statements while the names load again.
        const auto mudar = [&](const QString &nome) {
            IBDatabase outra;
            outra.setDatabaseName(dm.IBDatabase1.DatabaseName());
            outra.Params() = dm.IBDatabase1.Params();
            outra.Open();
            IBTransaction tr(&outra);
            tr.StartTransaction();
            IBQuery ins(tr);
            ins.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', :NOME, 'BA')"));
            ins.ParamByName("NOME").AsString(nome);
            ins.ExecSQL();
            ins.setSQL(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values (:NOME, 'N-1')"));
            ins.ParamByName("NOME").AsString(nome);
            ins.ExecSQL();
            tr.Commit();
        };
        out << "-- with the names held\n";
        digitar("sbtnCliente", "sEdit14", QStringLiteral("paulo lima"));
        digitar("sbtnCliente", "sEdit14", QStringLiteral("qqqqqqqqqq"));
        digitar("sbtnProduto", "sEdit28", QStringLiteral("caneta azu"));
        digitar("sbtnProduto", "sEdit28", QStringLiteral("wwwwwwwwww"));
        digitar("sbtnProduto", "sEdit26", QStringLiteral("ref-012345"));
        mudar(QStringLiteral("Paulo Lima Caneta Azul 1"));
        out << "-- typed at once after another workstation's change\n";
        digitar("sbtnCliente", "sEdit14", QStringLiteral("paulo lima"));
        digitar("sbtnProduto", "sEdit28", QStringLiteral("caneta azu"));
        esperarCargas("that typing");
        out << "-- with the names held again\n";
        digitar("sbtnCliente", "sEdit14", QStringLiteral("paulo lima"));
        digitar("sbtnProduto", "sEdit28", QStringLiteral("caneta azu"));
        // The item form of a new invoice.
        out << "-- item form, names held\n";
        digitar("sbtnNFe", "sEdit31", QStringLiteral("caneta azu"), [&] {
            QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("btnNovo")), "click");
            janela.findChild<QTabWidget *>(QStringLiteral("sPageControl3"))->setCurrentIndex(3);
        });
        digitar(nullptr, "sEdit31", QStringLiteral("wwwwwwwwww"));
        mudar(QStringLiteral("Paulo Lima Caneta Azul 2"));
        out << "-- item form, typed at once after another workstation's change\n";
        digitar(nullptr, "sEdit31", QStringLiteral("caneta azu"));
        esperarCargas("that typing");
        out << "-- item form, names held again\n";
        digitar(nullptr, "sEdit31", QStringLiteral("caneta azu"));
        out << "peak memory: " << picoMemoriaKb() << " KiB\n";
        DM1 = nullptr;
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
