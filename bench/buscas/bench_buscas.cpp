// Searching as the user types, over 100,000 customers (2% carriers) and
// 100,000 products made in the database by one INSERT ... SELECT each:
//  - the names loaded into memory by the first search (time, memory);
//  - each text, and each text as it grows key by key, until its first page
//    of 50 rows is read, found and missing texts apart, beside the same
//    search as the register statement runs it (PesquisaCliente/PesquisaProduto);
//  - the first search after another workstation's save, the register loaded
//    whole again in the search's own transaction (no loader thread);
//  - ten characters typed into the search edits of the real window
//    (offscreen): how long the window was blocked (in total and the longest
//    event) and how long after the last key the first page showed, typed at
//    once as the window shows (the names still loading on the loader
//    thread), at a typist's pace, with the names held, and at once right
//    after another workstation's save (the register loaded whole again on
//    the loader thread, the search pending meanwhile).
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
#include <functional>

#include "JanelaBench.h"
#include "Medida.h"
#include "Memoria.h"

namespace {

// The window thread's CPU time, in milliseconds: what waiting for a core on a
// busy machine does not add to.
double cpuDaThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The application, timing every event it handles while asked to: the time
// the window was blocked, in total and the longest single event, on the wall
// clock and in the window thread's CPU time.
class AplicacaoMedida : public QApplication {
public:
    using QApplication::QApplication;
    double bloqueado = 0, maisLongo = 0, cpu = 0;
    QString qualMaisLongo; // the longest event's type and receiver
    void medir(bool sim)
    {
        m_medindo = sim;
        if (sim)
            bloqueado = maisLongo = cpu = 0;
    }
    bool notify(QObject *objeto, QEvent *evento) override
    {
        if (!m_medindo || m_profundidade > 0)
            return QApplication::notify(objeto, evento);
        QElapsedTimer t;
        t.start();
        const double cpuAntes = cpuDaThreadMs();
        ++m_profundidade;
        const bool r = QApplication::notify(objeto, evento);
        --m_profundidade;
        const double gasto = ms(t);
        bloqueado += gasto;
        if (gasto > maisLongo)
            qualMaisLongo = QStringLiteral("event %1 to %2 %3")
                                .arg(int(evento->type()))
                                .arg(QLatin1String(objeto->metaObject()->className()), objeto->objectName());
        cpu += cpuDaThreadMs() - cpuAntes;
        maisLongo = std::max(maisLongo, gasto);
        return r;
    }

private:
    bool m_medindo = false;
    int m_profundidade = 0;
};

// Waits until the window's searches hold their names.
void esperarCargas(TForm2 &janela)
{
    while (janela.consultas().buscas->carregando()) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    QCoreApplication::processEvents();
}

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
    AplicacaoMedida app(argc, argv);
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

        // The database layer alone: the customers' rows a load reads, as the
        // table lies, fetched and decoded into values (per row: the engine,
        // the fetch, one value per column).
        QElapsedTimer t;
        {
            IBQuery leitura(dm.IBTransaction1);
            leitura.setSQL(QStringLiteral("select CODCLI, RDB$DB_KEY, UPPER(NOME), TIPO, NOME, UF, CGCCPF from "
                                          "CADASTRO where CODCLI <> 0 and NOME is not null"));
            t.start();
            leitura.Open();
            const size_t lidas = leitura.TakeRows().size();
            leitura.Close();
            out << "customer rows read by the database layer: " << lidas << " rows in " << ms(t) << " ms ("
                << ms(t) * 1000 / double(std::max<size_t>(lidas, 1)) << " us a row)\n";
            // The same rows read in place (ReadRows), every column as the
            // names' load reads it, then fetched with no column read: the
            // engine and the fetch alone, what any reading costs at least.
            QString textos;
            qint64 soma = 0;
            t.restart();
            const qsizetype noLugar = leitura.ReadRows([&](const IBRow &l) {
                soma += l.AsLargeInt(0) + l.Bytes(1).size() + l.Bytes(3).size();
                textos.truncate(0);
                l.AppendString(2, textos);
                for (int c = 4; c < l.FieldCount(); ++c)
                    l.AppendString(c, textos);
            });
            out << "customer rows read in place by the database layer: " << noLugar << " rows in " << ms(t) << " ms ("
                << ms(t) * 1000 / double(std::max<qsizetype>(noLugar, 1)) << " us a row)\n";
            t.restart();
            const qsizetype buscadas = leitura.ReadRows([](const IBRow &) {});
            out << "customer rows fetched, no column read: " << buscadas << " rows in " << ms(t) << " ms ("
                << ms(t) * 1000 / double(std::max<qsizetype>(buscadas, 1)) << " us a row)\n";
            Q_UNUSED(soma);
        }
        BuscasCadastro buscas(&dm.IBTransaction1);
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

        // `escrever` run in one transaction of another workstation, committed,
        // then counted as the program's saves count theirs.
        const auto naOutraEstacao = [&](const std::function<void(IBQuery &)> &escrever) {
            IBDatabase outra;
            outra.setDatabaseName(dm.IBDatabase1.DatabaseName());
            outra.Params() = dm.IBDatabase1.Params();
            outra.Open();
            IBTransaction tr(&outra);
            tr.StartTransaction();
            IBQuery q(tr);
            escrever(q);
            tr.Commit();
            contarMudanca(outra, "CADASTRO");
            contarMudanca(outra, "PRODUTOS");
        };
        // Another workstation saves a customer and a product.
        int mudancas = 0;
        const auto mudar = [&] {
            naOutraEstacao([&](IBQuery &ins) {
                const QString nome = QStringLiteral("Paulo Lima Caneta Azul %1").arg(++mudancas);
                ins.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', :NOME, 'BA')"));
                ins.ParamByName("NOME").AsString(nome);
                ins.ExecSQL();
                ins.setSQL(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values (:NOME, 'N-1')"));
                ins.ParamByName("NOME").AsString(nome);
                ins.ExecSQL();
            });
        };
        // The first search after another workstation's save loads the register
        // whole again (here in the search's transaction: no loader thread).
        Medida cliMudou{QStringLiteral("customer, first search after a change, loaded here")};
        Medida proMudou{QStringLiteral("product, first search after a change, loaded here")};
        for (int vez = 0; vez < 5; ++vez) {
            mudar();
            QElapsedTimer c;
            c.start();
            buscas.clientes.pesquisar(QStringLiteral("qqqqqqqqqq"), QStringLiteral("C"));
            cliMudou.add(ms(c));
            c.restart();
            buscas.produtosPorNome.pesquisar(QStringLiteral("wwwwwwwwww"));
            proMudou.add(ms(c));
        }
        out << cliMudou.texto(40) << "\n" << proMudou.texto(40) << "\n";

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

        // Through the window: ten characters typed one key at a time, at
        // once or at a typist's pace. The window is blocked while it handles
        // an event: every event it handles from the first key until the list
        // shows the last key's first page is timed (the keys, the lists
        // filled when pending searches are answered, paints), and so is the
        // time from the last key to that first page.
        const auto digitar = [&](TForm2 &janela, const char *botao, const char *nomeEdit, const QString &texto,
                                 int intervaloMs, const char *quando) {
            if (botao)
                QMetaObject::invokeMethod(janela.findChild<QObject *>(QLatin1String(botao)), "click");
            auto *e = janela.findChild<QLineEdit *>(QLatin1String(nomeEdit));
            e->clear();
            e->setFocus();
            const BuscasCadastro &todas = *janela.consultas().buscas;
            const QLatin1String nome(nomeEdit);
            const BuscaCadastro &b = nome == QLatin1String("sEdit14")   ? todas.clientes
                                     : nome == QLatin1String("sEdit26") ? todas.produtosPorReferencia
                                                                        : todas.produtosPorNome;
            app.medir(true);
            for (int i = 0; i < texto.size(); ++i) {
                if (i > 0 && intervaloMs > 0) {
                    QElapsedTimer espera;
                    espera.start();
                    while (espera.elapsed() < intervaloMs) {
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                        QThread::msleep(1);
                    }
                }
                QTest::keyClick(e, texto[i].toLatin1());
                QCoreApplication::processEvents();
            }
            QElapsedTimer desde;
            desde.start();
            // A pending search is answered once the whole load ended: the list fills then.
            while (b.carregando() && b.linhasCarregadas() == 0) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                QThread::usleep(200);
            }
            QCoreApplication::processEvents();
            const double primeiraPagina = ms(desde);
            app.medir(false);
            out << QStringLiteral("window, %1, \"%2\" into %3: blocked %4 ms in total (CPU %7 ms), longest %5 ms (%8); "
                                  "first page %6 ms after the last key\n")
                       .arg(QLatin1String(quando), texto, QLatin1String(nomeEdit))
                       .arg(app.bloqueado, 0, 'f', 1)
                       .arg(app.maisLongo, 0, 'f', 1)
                       .arg(primeiraPagina, 0, 'f', 1)
                       .arg(app.cpu, 0, 'f', 1)
                       .arg(app.qualMaisLongo);
            out.flush();
        };
        struct Caso {
            const char *botao, *edit, *texto;
        };
        const Caso casos[] = {{"sbtnCliente", "sEdit14", "paulo lima"},
                              {"sbtnCliente", "sEdit14", "qqqqqqqqqq"},
                              {"sbtnProduto", "sEdit28", "caneta azu"},
                              {"sbtnProduto", "sEdit28", "wwwwwwwwww"}};
        // Each in a window of its own, the names loading on the loader thread
        // from the moment it shows.
        struct Inicio {
            int intervalo;
            const char *titulo, *quando;
        };
        const Inicio inicios[] = {
            {0, "-- typed at once as soon as the window shows", "at once after showing"},
            {120, "-- typed at 120 ms a key as soon as the window shows", "at 120 ms a key after showing"},
        };
        for (const Inicio &inicio : inicios) {
            out << inicio.titulo << "\n";
            for (const Caso &c : casos) {
                TForm2 janela;
                QElapsedTimer mostrada;
                mostrada.start();
                mostrarJanela(janela);
                out << "   (window up in " << ms(mostrada) << " ms)\n";
                digitar(janela, c.botao, c.edit, QString::fromLatin1(c.texto), inicio.intervalo, inicio.quando);
            }
        }
        TForm2 janela;
        mostrarJanela(janela);
        esperarCargas(janela);
        out << "-- names held\n";
        for (const Caso &c : casos)
            digitar(janela, c.botao, c.edit, QString::fromLatin1(c.texto), 0, "names held");
        digitar(janela, "sbtnProduto", "sEdit26", QStringLiteral("ref-012345"), 0, "names held");
        out << "-- typed at once right after another workstation's change\n";
        for (const Caso &c : casos) {
            mudar();
            digitar(janela, c.botao, c.edit, QString::fromLatin1(c.texto), 0, "after a change elsewhere");
        }
        // The product page's list left open on a found text (its rows not
        // all read) while the item form searches the same names.
        digitar(janela, "sbtnProduto", "sEdit28", QStringLiteral("caneta azu"), 0, "names held, list left open");
        // The item form of a new invoice.
        QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("sbtnNFe")), "click");
        QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("btnNovo")), "click");
        janela.findChild<QTabWidget *>(QStringLiteral("sPageControl3"))->setCurrentIndex(3);
        QTest::qWait(50);
        // "Incluir": the item form, empty.
        QMetaObject::invokeMethod(janela.findChild<QObject *>(QStringLiteral("sButton9")), "click");
        // What the new invoice queued (its lookups filled, the form painted)
        // runs before the first key, as it does before a user's first key.
        QTest::qWait(200);
        out << "-- item form\n";
        digitar(janela, nullptr, "sEdit31", QStringLiteral("caneta azu"), 0, "item form, names held");
        digitar(janela, nullptr, "sEdit31", QStringLiteral("wwwwwwwwww"), 0, "item form, names held");
        mudar();
        digitar(janela, nullptr, "sEdit31", QStringLiteral("caneta azu"), 0, "item form, after a change elsewhere");
        mudar();
        digitar(janela, nullptr, "sEdit31", QStringLiteral("wwwwwwwwww"), 0, "item form, after a change elsewhere");
        out << "peak memory: " << picoMemoriaKb() << " KiB\n";

        DM1 = nullptr;
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
