// The register routines (issuer, customer and carrier, product) against the
// project's database: what they store, what they load back, and what they
// refuse before anything is written. The same executable runs twice under
// ctest: on an embedded file, and (VO_DB_REMOTE=1) over TCP through the
// private server on 127.0.0.1.

#include "core/cadastros/BuscaCadastro.h"
#include "core/cadastros/CargaBuscas.h"
#include "core/cadastros/Cliente.h"
#include "core/cadastros/Conferencia.h"
#include "core/cadastros/Emitente.h"
#include "core/cadastros/LinhasBusca.h"
#include "core/cadastros/Municipios.h"
#include "core/cadastros/Produto.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/DbError.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

bool remoteMode()
{
    return qEnvironmentVariable("VO_DB_REMOTE") == "1";
}

struct Banco {
    std::unique_ptr<TestDatabaseFile> file;
    IBDatabase db;
    IBTransaction tr{&db};

    Banco()
    {
        if (remoteMode()) {
            const TestServer server = testServer();
            if (!server.configured || server.host.isEmpty())
                qFatal("VO_DB_REMOTE=1 needs the server of ctest's fixture vo_firebird_server");
            file = std::make_unique<TestDatabaseFile>(server.dataFolder);
            openRemote(db, server, file->path());
        } else {
            file = std::make_unique<TestDatabaseFile>();
            openEmbedded(db, file->path());
        }
        tr.StartTransaction();
    }

    // Executes a statement a routine prepared, as the deferred save does.
    void executar(IBQuery &q)
    {
        q.Prepare();
        q.ExecSQL();
        tr.CommitRetaining();
    }

    // A value read back by a separate transaction (what another user sees).
    QString valor(const QString &sql, const QString &coluna = QString())
    {
        IBTransaction leitura(&db);
        IBQuery q(leitura);
        q.setSQL(sql);
        q.Open();
        if (q.Eof())
            return QStringLiteral("<nenhuma linha>");
        return coluna.isEmpty() ? q.Fields(0).AsString() : q.FieldByName(coluna).AsString();
    }
};

// The register a statement writes.
const char *tabelaDoComando(const QString &sql)
{
    for (const char *t : {"SINTEGRA_INFO", "CADASTRO", "PRODUTOS"})
        if (sql.contains(QLatin1String(t), Qt::CaseInsensitive))
            return t;
    qFatal("no register in %s", qPrintable(sql));
}

// Another workstation: a connection of its own to the same database.
struct OutraEstacao {
    IBDatabase db;
    explicit OutraEstacao(const Banco &b)
    {
        if (remoteMode())
            openRemote(db, testServer(), b.file->path());
        else
            openEmbedded(db, b.file->path());
    }
    // One statement in a transaction of its own, committed.
    void executar(const QString &sql) { executeCommitted(db, sql); }
    // The same, then the change counted, as the program's saves do.
    void salvar(const QString &sql)
    {
        executar(sql);
        contarMudanca(db, tabelaDoComando(sql));
    }
};

// Registers whose names differ in letter case, accents and wildcard
// characters, with carriers among the customers, rows without a name and
// rows of key 0 (never listed).
void registrosDeBusca(Banco &b)
{
    IBQuery q(b.tr);
    const char *const comandos[] = {
        "insert into CADASTRO (CODCLI, TIPO, NOME, UF, CGCCPF) values (0, 'C', 'Silva Zero', 'BA', '1')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', 'Maria da Silva', 'BA', '52998224725')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', 'JOÃO SILVEIRA', 'SP', '11144477735')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', 'joão pessoa', 'PB', '')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', 'Paulo Lima', 'BA', '123.456.789-09')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', 'Conceição Araújo', 'RJ', '')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', '100% Algodão Ltda', 'SE', '')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', 'Silva_Filho', 'AL', '')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', 'ana paula lima', 'BA', '')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('C', NULL, 'BA', '')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('T', 'Transportes Silva', 'BA', '11444777000161')",
        "insert into CADASTRO (TIPO, NOME, UF, CGCCPF) values ('T', 'TRANSPORTADORA LIMA', 'PE', '')",
        "insert into PRODUTOS (COD_PRODUTOS, NOME, REFERENCIA) values (0, 'Caneta Zero', 'CAN-00')",
        "insert into PRODUTOS (NOME, REFERENCIA) values ('Caneta azul', 'CAN-01')",
        "insert into PRODUTOS (NOME, REFERENCIA) values ('CANETA PRETA', 'can_02')",
        "insert into PRODUTOS (NOME, REFERENCIA) values ('Lápis nº 2', 'LAP%1')",
        "insert into PRODUTOS (NOME, REFERENCIA) values ('Régua 30 cm', 'reg-30')",
        "insert into PRODUTOS (NOME, REFERENCIA) values ('Caderno escolar', NULL)",
        "insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, UF, CGC) values ('Empresa Exemplo Comércio Ltda', 'BA', '1')",
        "insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, UF, CGC) values ('OUTRA EMPRESA SILVA', 'SP', '2')",
    };
    for (const char *c : comandos) {
        q.setSQL(QString::fromUtf8(c));
        b.executar(q);
    }
}

// The keys a search left in its query, in order.
std::vector<int> chavesDaConsulta(IBQuery &q, const char *chave)
{
    std::vector<int> chaves;
    for (; !q.Eof(); q.Next())
        chaves.push_back(q.FieldByName(chave).AsInteger());
    return chaves;
}

std::vector<int> chavesDoResultado(const ResultadoBusca &r)
{
    std::vector<int> chaves;
    for (int i = 0; i < r.total(); ++i)
        chaves.push_back(r.chave(i));
    return chaves;
}

// The names a search lists on its first page.
QStringList nomesListados(const ResultadoBusca &r)
{
    QStringList nomes;
    for (const ResultadoBusca::Linha &l : r.linhas(0, 50, {QStringLiteral("NOME")}))
        nomes << l.valores.value(0);
    return nomes;
}

// Every search of `buscas` for `texto`, each row its key and shown columns.
QStringList fotoDasBuscas(BuscasCadastro &buscas, const QString &texto)
{
    QStringList foto;
    const auto anotar = [&](const char *nome, const ResultadoBusca &r, const QStringList &campos) {
        foto << QString::fromLatin1(nome);
        for (const ResultadoBusca::Linha &l : r.linhas(0, r.total(), campos))
            foto << QString::number(l.chave) + QLatin1Char('|') + l.valores.join(QLatin1Char('|'));
    };
    const QStringList cliente = {QStringLiteral("NOME"), QStringLiteral("UF"), QStringLiteral("CGCCPF")};
    const QStringList produto = {QStringLiteral("REFERENCIA"), QStringLiteral("NOME")};
    anotar("clientes", buscas.clientes.pesquisar(texto, QStringLiteral("C")), cliente);
    anotar("transportadoras", buscas.clientes.pesquisar(texto, QStringLiteral("T")), cliente);
    anotar("produtos", buscas.produtosPorNome.pesquisar(texto), produto);
    anotar("referencias", buscas.produtosPorReferencia.pesquisar(texto), produto);
    anotar("emitentes", buscas.emitentes.pesquisar(texto),
           {QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("UF"), QStringLiteral("CGC")});
    return foto;
}

// What the register statements list for `texto` in `tr`, as fotoDasBuscas writes it.
QStringList fotoDosComandos(IBTransaction &tr, const QString &texto)
{
    QStringList foto;
    IBQuery q(tr);
    const auto anotar = [&](const char *nome, const char *chave, const std::vector<const char *> &campos) {
        foto << QString::fromLatin1(nome);
        for (; !q.Eof(); q.Next()) {
            QStringList valores;
            for (const char *c : campos)
                valores << q.FieldByName(c).AsString();
            foto << QString::number(q.FieldByName(chave).AsInteger()) + QLatin1Char('|') +
                        valores.join(QLatin1Char('|'));
        }
    };
    PesquisaCliente(q, texto, QStringLiteral("C"));
    anotar("clientes", "CODCLI", {"NOME", "UF", "CGCCPF"});
    PesquisaCliente(q, texto, QStringLiteral("T"));
    anotar("transportadoras", "CODCLI", {"NOME", "UF", "CGCCPF"});
    PesquisaProduto(q, texto);
    anotar("produtos", "COD_PRODUTOS", {"REFERENCIA", "NOME"});
    PesquisaProdutoReferencia(q, texto);
    anotar("referencias", "COD_PRODUTOS", {"REFERENCIA", "NOME"});
    PesquisaEmitente(q, texto);
    anotar("emitentes", "COD_SINTEGRA_INFO", {"NOME_CONTRIBUINTE", "UF", "CGC"});
    return foto;
}

// Whether any search of `buscas` answered pending.
bool algumaPendente(BuscasCadastro &buscas, const QString &texto)
{
    return buscas.clientes.pesquisar(texto, QStringLiteral("C")).pendente() ||
           buscas.produtosPorNome.pesquisar(texto).pendente() ||
           buscas.produtosPorReferencia.pesquisar(texto).pendente() || buscas.emitentes.pesquisar(texto).pendente();
}

// Waits (in the test only) until no load of `busca` runs.
bool cargaTerminada(const BuscaCadastro &busca)
{
    QElapsedTimer t;
    t.start();
    while (busca.carregando()) {
        if (t.elapsed() > 30000)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Waits (in the test only) until no load of `buscas` runs.
bool cargasTerminadas(const BuscasCadastro &buscas)
{
    for (const BuscaCadastro *b :
         {&buscas.clientes, &buscas.produtosPorNome, &buscas.produtosPorReferencia, &buscas.emitentes})
        if (!cargaTerminada(*b))
            return false;
    return true;
}

// The customers' and the product descriptions' searches, defined as the window's are.
const DefinicaoBusca DefinicaoClientes = {"CADASTRO", "CODCLI", "NOME", "TIPO", "NOME", "NOME, UF, CGCCPF"};
const DefinicaoBusca DefinicaoProdutos = {"PRODUTOS", "COD_PRODUTOS", "NOME",
                                          nullptr,    "COD_PRODUTOS", "REFERENCIA, NOME"};

// A gate a loader thread waits at before each load, until it is opened.
struct Portao {
    std::mutex m;
    std::condition_variable sinal;
    bool aberto = false;
    int copias = 0; // loads that came to the gate

    void passar()
    {
        std::unique_lock trava(m);
        ++copias;
        sinal.wait(trava, [this] { return aberto; });
    }
    void abrir()
    {
        {
            std::lock_guard trava(m);
            aberto = true;
        }
        sinal.notify_all();
    }
    int entregues()
    {
        std::lock_guard trava(m);
        return copias;
    }
};

// The customers of kind C the register statement lists for `texto`, in `tr`.
std::vector<int> clientesDaConsulta(IBTransaction &tr, const QString &texto)
{
    IBQuery q(tr);
    PesquisaCliente(q, texto, QStringLiteral("C"));
    return chavesDaConsulta(q, "CODCLI");
}

Emitente emitenteExemplo(const QString &pasta)
{
    Emitente e;
    e.NOME_CONTRIBUINTE = QStringLiteral("Empresa Exemplo Comércio Ltda");
    e.NOME_FANTASIA = QStringLiteral("Exemplo");
    e.CGC = QStringLiteral("11.222.333/0001-81");
    e.INSC_EST = QStringLiteral("123456789");
    e.INSC_MUNICIPAL = QStringLiteral("998877");
    e.CNAE = QStringLiteral("4751201");
    e.CRT = 3;
    e.TELEFONE = QStringLiteral("7133334444");
    e.EMAIL = QStringLiteral("nfe@exemplo.com.br");
    e.LOGRADOURO = QStringLiteral("Rua das Flores");
    e.NRO = QStringLiteral("120");
    e.COMPLEMENTO = QStringLiteral("sala 2");
    e.BAIRRO = QStringLiteral("Centro");
    e.CEP = QStringLiteral("40000000");
    e.PAIS = QStringLiteral("BRASIL");
    e.UF = QStringLiteral("BA");
    e.MUNICIPIO = QStringLiteral("Salvador");
    e.COD_PAIS = 1058;
    e.COD_UF = 29;
    e.COD_MUNICIPIO = 2927408;
    e.SERIE_NF = QStringLiteral("1");
    e.MODELO_NF = QStringLiteral("55");
    e.PATH_ARQUIVOS = pasta;
    return e;
}

Cliente clienteExemplo()
{
    Cliente c;
    c.TIPO = QStringLiteral("C");
    c.NOME = QStringLiteral("Cliente Exemplo S.A.");
    c.CGCCPF = QStringLiteral("11.444.777/0001-61");
    c.INSCEST = QStringLiteral("4455667788");
    c.INDIE_CLIENTE = 1;
    c.ENDERECO = QStringLiteral("Av. Sete de Setembro");
    c.NRO = QStringLiteral("1000");
    c.REFERENCIA = QStringLiteral("andar 3");
    c.BAIRRO = QStringLiteral("Vitória");
    c.CEP = QStringLiteral("40080001");
    c.FONE = QStringLiteral("7130001000");
    c.EMAIL = QStringLiteral("compras@cliente.com.br");
    c.PAIS = QStringLiteral("BRASIL");
    c.UF = QStringLiteral("BA");
    c.CIDADE = QStringLiteral("Salvador");
    c.COD_PAIS = 1058;
    c.COD_UF = 29;
    c.COD_CIDADE = 2927408;
    return c;
}

} // namespace

class TestCadastros : public QObject {
    Q_OBJECT
    // Where the loader threads keep the copies of the names.
    TempProgramFolder m_programa;

private slots:
    void initTestCase()
    {
        if (remoteMode())
            qInfo("running over TCP through %s", qPrintable(testServer().host));
    }

    // A state's municipalities are those whose code starts with the state's
    // code; codes that only contain the digits elsewhere are another state's.
    void municipalitiesOfAState()
    {
        Banco b;
        IBQuery q(b.tr);
        FiltrarMunicipiosPorUf(q, 29);
        QStringList nomes;
        bool todosDaBahia = true;
        for (; !q.Eof(); q.Next()) {
            nomes << q.FieldByName("DESC_MUN").AsString();
            todosDaBahia = todosDaBahia && q.FieldByName("COD_MUN_IBGE").AsString().startsWith(QLatin1String("29"));
        }
        QCOMPARE(nomes.size(), 417);
        QVERIFY(todosDaBahia);
        QVERIFY(nomes.contains(QStringLiteral("Salvador")));
        QVERIFY(!nomes.contains(QStringLiteral("Santa Luzia D'Oeste"))); // 1100296
        QVERIFY(!nomes.contains(QStringLiteral("Alvarães")));            // 1300029
        QVERIFY(!nomes.contains(QStringLiteral("EXTERIOR")));
        // "EX" has none: the query is open and empty.
        FiltrarMunicipiosPorUf(q, 99);
        QVERIFY(q.Active());
        QVERIFY(q.IsEmpty());
        QCOMPARE(PadraoMunicipiosDaUf(35), QStringLiteral("35%"));
    }

    // The municipality lists sort names as Portuguese does: an accent or a
    // capital keeps a name among its letter's, where the database's byte
    // order puts "São Paulo" after "Suzanápolis", "Álvares Machado" after
    // every Z and "EXTERIOR" before "Elias Fausto".
    void municipalitiesInPortugueseOrder_data()
    {
        QTest::addColumn<int>("uf"); // 0: every municipality, as the invoice header lists them
        QTest::addColumn<QStringList>("ordem");
        QTest::newRow("São Paulo among the S's")
            << 35 << QStringList{"Santos",  "São José dos Campos", "São Paulo", "São Pedro", "São Roque",
                                 "Sarapuí", "Suzanápolis",         "Suzano"};
        QTest::newRow("accented initial among the A's")
            << 35 << QStringList{"Aguaí",           "Águas de São Pedro", "Agudos",      "Altinópolis",
                                 "Álvares Machado", "Álvaro de Carvalho", "Alvinlândia", "Américo Brasiliense"};
        QTest::newRow("accented initial among the O's") << 35 << QStringList{"Ocauçu", "Óleo", "Olímpia"};
        QTest::newRow("accent inside a name") << 35 << QStringList{"Santa Bárbara d'Oeste", "Santa Branca"};
        QTest::newRow("capitals fold") << 0
                                       << QStringList{"Elias Fausto", "Euclides da Cunha Paulista", "EXTERIOR",
                                                      "Extrema", "Exu"};
    }

    void municipalitiesInPortugueseOrder()
    {
        QFETCH(int, uf);
        QFETCH(QStringList, ordem);
        Banco b;
        IBQuery q(b.tr);
        if (uf != 0) {
            FiltrarMunicipiosPorUf(q, uf);
        } else {
            q.setSQL(QStringLiteral("SELECT * FROM MUNICIPIO ORDER BY DESC_MUN"));
            q.Open();
        }
        QStringList nomes;
        for (const MunicipioListado &m : MunicipiosEmOrdem(q))
            nomes << m.nome;
        QCOMPARE(nomes.size(), uf == 0 ? 5571 : 645);
        QStringList vistos;
        for (const QString &nome : nomes)
            if (ordem.contains(nome))
                vistos << nome;
        QCOMPARE(vistos, ordem);
    }

    // Each name keeps its own code through the sort, and a closed query
    // lists nothing.
    void municipalitiesKeepTheirCodes()
    {
        Banco b;
        IBQuery q(b.tr);
        QVERIFY(MunicipiosEmOrdem(q).isEmpty());
        FiltrarMunicipiosPorUf(q, 35);
        QHash<QString, int> codigos;
        for (const MunicipioListado &m : MunicipiosEmOrdem(q))
            codigos.insert(m.nome, m.codigo);
        QCOMPARE(codigos.value("São Paulo"), 3550308);
        QCOMPARE(codigos.value("Álvares Machado"), 3501301);
        QCOMPARE(codigos.value("Suzano"), 3552502);
    }

    // Every column of an issuer is stored and loads back as the page shows it;
    // the update changes the row in place and keeps the invoice counters.
    void issuerRoundTrip()
    {
        Banco b;
        QTemporaryDir pasta;
        Emitente e = emitenteExemplo(pasta.filePath(QStringLiteral("Exemplo")));
        QVERIFY(ConferirEmitente(e).isEmpty());
        QVERIFY(CamposFaltandoEmitente(e).isEmpty());
        QCOMPARE(PrepararArquivosEmitente(e), QString());
        QVERIFY(QFileInfo(e.PATH_ARQUIVOS).isDir());
        IBQuery ins(b.tr);
        GravarNovoEmitente(ins, e);
        b.executar(ins);
        // Digits alone, whatever punctuation was typed.
        QCOMPARE(b.valor("select CGC from SINTEGRA_INFO"), QStringLiteral("11222333000181"));

        IBQuery qryEmitente(b.tr);
        PesquisaEmitente(qryEmitente, QStringLiteral("exemplo COM"));
        QVERIFY(!qryEmitente.IsEmpty());
        Emitente lido = CarregarEmitenteFormulario(qryEmitente);
        QVERIFY(lido.COD_SINTEGRA_INFO > 0);
        e.COD_SINTEGRA_INFO = lido.COD_SINTEGRA_INFO;
        e.CGC = QStringLiteral("11222333000181");
        const auto iguais = [](const Emitente &a, const Emitente &x) {
            return a.COD_SINTEGRA_INFO == x.COD_SINTEGRA_INFO && a.NOME_CONTRIBUINTE == x.NOME_CONTRIBUINTE &&
                   a.NOME_FANTASIA == x.NOME_FANTASIA && a.CGC == x.CGC && a.INSC_EST == x.INSC_EST &&
                   a.INSC_MUNICIPAL == x.INSC_MUNICIPAL && a.CNAE == x.CNAE && a.CRT == x.CRT &&
                   a.TELEFONE == x.TELEFONE && a.EMAIL == x.EMAIL && a.LOGRADOURO == x.LOGRADOURO && a.NRO == x.NRO &&
                   a.COMPLEMENTO == x.COMPLEMENTO && a.BAIRRO == x.BAIRRO && a.CEP == x.CEP && a.PAIS == x.PAIS &&
                   a.UF == x.UF && a.MUNICIPIO == x.MUNICIPIO && a.COD_PAIS == x.COD_PAIS && a.COD_UF == x.COD_UF &&
                   a.COD_MUNICIPIO == x.COD_MUNICIPIO && a.SERIE_NF == x.SERIE_NF && a.MODELO_NF == x.MODELO_NF &&
                   a.LOGO_PATH == x.LOGO_PATH && a.PATH_ARQUIVOS == x.PATH_ARQUIVOS;
        };
        QVERIFY(iguais(lido, e));

        // The workflow has moved the counters meanwhile; the update keeps them.
        IBQuery contadores(b.tr);
        contadores.setSQL(QStringLiteral("update SINTEGRA_INFO set NUM_PROX_NF = 41, COD_ENVLOTE = 7, "
                                         "cod_envlote_evento = 3"));
        b.executar(contadores);
        e.NOME_FANTASIA = QStringLiteral("Exemplo Novo");
        e.NRO = QString(); // empty stores 0 and reads back "0"
        e.CRT = 1;
        e.SERIE_NF = QStringLiteral("2");
        GravarAlteracaoEmitente(ins, e);
        b.executar(ins);
        QCOMPARE(b.valor("select count(*) from SINTEGRA_INFO"), QStringLiteral("1"));
        LocalizarEmitente(qryEmitente, e.COD_SINTEGRA_INFO);
        lido = CarregarEmitenteFormulario(qryEmitente);
        e.NRO = QStringLiteral("0");
        QVERIFY(iguais(lido, e));
        QCOMPARE(b.valor("select NUM_PROX_NF || '/' || COD_ENVLOTE || '/' || cod_envlote_evento from SINTEGRA_INFO"),
                 QStringLiteral("41/7/3"));
        // The voiding page shows the CNPJ as stored.
        const EmitenteInutilizacao inut = CarregarEmitenteInutilizacao(qryEmitente);
        QCOMPARE(inut.CGC, QStringLiteral("11222333000181"));
        QCOMPARE(inut.SERIE_NF, QStringLiteral("2"));
        QCOMPARE(inut.MODELO_NF, QStringLiteral("55"));
    }

    // A punctuated CNPJ stored by older versions loads as its digits.
    void storedPunctuationLoadsAsDigits()
    {
        Banco b;
        IBQuery q(b.tr);
        q.setSQL(QStringLiteral(
            "insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, CGC) values ('Antiga', '11.222.333/0001-81')"));
        b.executar(q);
        q.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME, CGCCPF) values ('C', 'Antigo', '123.456.789-09')"));
        b.executar(q);
        IBQuery leitura(b.tr);
        const std::optional<Emitente> e = CarregarEmitenteNota(leitura, QStringLiteral("antiga"));
        QVERIFY(e);
        QCOMPARE(e->CGC, QStringLiteral("11222333000181"));
        QCOMPARE(CarregarEmitenteInutilizacao(leitura).CGC, QStringLiteral("11.222.333/0001-81"));
        const std::optional<Cliente> c = CarregarClienteNota(leitura, QStringLiteral("ANTIGO"));
        QVERIFY(c);
        QCOMPARE(c->CGCCPF, QStringLiteral("12345678909"));
        QVERIFY(!CarregarClienteNota(leitura, QStringLiteral("ninguém")));
    }

    // Values the issuer columns cannot take are named before anything is written.
    void issuerRefusals_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("number too long") << "NRO" << QString(61, QLatin1Char('1'))
                                         << "O campo \"Número\" aceita no máximo 60 caracteres; o texto informado "
                                            "tem 61.";
        QTest::newRow("series") << "SERIE_NF"
                                << "1,5"
                                << "O valor \"1,5\" do campo \"Série\" não é um número inteiro.";
        QTest::newRow("model") << "MODELO_NF"
                               << "NF"
                               << "O valor \"NF\" do campo \"Modelo\" não é um número inteiro.";
        QTest::newRow("model too big") << "MODELO_NF"
                                       << "99999999999"
                                       << "O valor \"99999999999\" do campo \"Modelo\" não é um número inteiro.";
        QTest::newRow("name too long") << "NOME_CONTRIBUINTE" << QString(66, QLatin1Char('n'))
                                       << "O campo \"Nome/Razão Social\" aceita no máximo 65 caracteres; o texto "
                                          "informado tem 66.";
        QTest::newRow("municipal registration") << "INSC_MUNICIPAL" << QString(17, QLatin1Char('1'))
                                                << "O campo \"Insc. Municipal\" aceita no máximo 16 caracteres; o "
                                                   "texto informado tem 17.";
        QTest::newRow("pasted telephone") << "TELEFONE"
                                          << "(71) 3333-4444"
                                          << "O campo \"Telefone\" aceita somente dígitos: \"(71) 3333-4444\".";
        QTest::newRow("letters in CNPJ") << "CGC"
                                         << "11.222.333/0001-8X"
                                         << "O campo \"CNPJ\" aceita somente dígitos: \"11.222.333/0001-8X\".";
    }
    void issuerRefusals()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        Emitente e = emitenteExemplo(QStringLiteral("/tmp"));
        if (campo == "NRO")
            e.NRO = valor;
        if (campo == "SERIE_NF")
            e.SERIE_NF = valor;
        if (campo == "MODELO_NF")
            e.MODELO_NF = valor;
        if (campo == "NOME_CONTRIBUINTE")
            e.NOME_CONTRIBUINTE = valor;
        if (campo == "INSC_MUNICIPAL")
            e.INSC_MUNICIPAL = valor;
        if (campo == "TELEFONE")
            e.TELEFONE = valor;
        if (campo == "CGC")
            e.CGC = valor;
        QCOMPARE(ConferirEmitente(e), mensagem);
    }

    void issuerRequiredFields()
    {
        Emitente vazio;
        QCOMPARE(
            CamposFaltandoEmitente(vazio),
            QStringList({"Nome/Razão Social", "CEP", "CNPJ", "Insc. Est.", "Logradouro", "Número", "Bairro",
                         "Regime Tributário", "País", "UF", "Município", "Modelo", "Série", "E-Mail", "Pasta NFe"}));
        Emitente e = emitenteExemplo(QStringLiteral("/tmp"));
        e.NOME_CONTRIBUINTE = QStringLiteral(" "); // a blank counts as filled
        e.CRT = -1;
        QCOMPARE(CamposFaltandoEmitente(e), QStringList{"Regime Tributário"});
    }

    // The files folder and the logo are checked before the save: a folder that
    // cannot be made or takes no files, a logo that cannot be read.
    void issuerFiles()
    {
        QTemporaryDir dir;
        Emitente e = emitenteExemplo(dir.filePath(QStringLiteral("a/b/Exemplo")));
        QCOMPARE(PrepararArquivosEmitente(e), QString());
        QVERIFY(QFileInfo(e.PATH_ARQUIVOS).isDir());
        QVERIFY(QDir(e.PATH_ARQUIVOS).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());

        // Below a plain file nothing can be created, even by root.
        QFile arquivo(dir.filePath(QStringLiteral("arquivo")));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("x");
        arquivo.close();
        e.PATH_ARQUIVOS = dir.filePath(QStringLiteral("arquivo/Exemplo"));
        QCOMPARE(PrepararArquivosEmitente(e),
                 QStringLiteral("Não foi possível criar a pasta de arquivos \"%1\". Verifique se o caminho existe e se "
                                "há permissão de escrita.")
                     .arg(e.PATH_ARQUIVOS));
        e.PATH_ARQUIVOS = dir.filePath(QStringLiteral("arquivo"));
        QVERIFY(PrepararArquivosEmitente(e).contains(QStringLiteral("já existe um arquivo com esse nome")));

        e.PATH_ARQUIVOS = dir.path();
        e.LOGO_PATH = dir.filePath(QStringLiteral("nao-existe.bmp"));
        QCOMPARE(PrepararArquivosEmitente(e),
                 QStringLiteral("Não foi possível ler o arquivo do logo para DANFE \"%1\": o arquivo não existe.")
                     .arg(e.LOGO_PATH));
        e.LOGO_PATH = dir.path(); // a folder is no logo
        QVERIFY(PrepararArquivosEmitente(e).startsWith(QStringLiteral("Não foi possível ler o arquivo do logo")));
        // A file that is no picture, or one too large, would print no logo.
        e.LOGO_PATH = arquivo.fileName();
        QCOMPARE(PrepararArquivosEmitente(e),
                 QStringLiteral("Não foi possível ler o arquivo do logo para DANFE \"%1\": o arquivo não é uma imagem "
                                "que o programa leia (PNG, JPEG, BMP ou GIF).")
                     .arg(e.LOGO_PATH));
        QImage alta(1, 8001, QImage::Format_Mono);
        alta.fill(0);
        e.LOGO_PATH = dir.filePath(QStringLiteral("alta.png"));
        QVERIFY(alta.save(e.LOGO_PATH));
        QVERIFY(PrepararArquivosEmitente(e).endsWith(QStringLiteral("a imagem tem 1 x 8001 pontos, mais que os 8000 x "
                                                                    "8000 que uma imagem do relatório pode ter.")));
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        e.LOGO_PATH = dir.filePath(QStringLiteral("logo.jpg"));
        QVERIFY(logo.save(e.LOGO_PATH));
        QCOMPARE(PrepararArquivosEmitente(e), QString());
    }

    // Customers and carriers: digits-only documents, the abroad rule from the
    // row's own state, the indicator's 9, and an update that keeps TIPO.
    void customerAndCarrierRoundTrip()
    {
        Banco b;
        IBQuery ins(b.tr);
        Cliente c = clienteExemplo();
        c.INDIE_CLIENTE = 3;
        c.NRO.clear();
        GravarNovoCliente(ins, c);
        b.executar(ins);
        Cliente t = clienteExemplo();
        t.TIPO = QStringLiteral("T");
        t.NOME = QStringLiteral("Transportes Exemplo Ltda");
        t.CGCCPF = QStringLiteral("529.982.247-25");
        t.INDIE_CLIENTE = 2;
        GravarNovoCliente(ins, t);
        b.executar(ins);
        Cliente x = clienteExemplo();
        x.NOME = QStringLiteral("Foreign Buyer Inc");
        x.CGCCPF.clear();
        x.INDIE_CLIENTE = 0;
        x.UF = QStringLiteral("EX");
        x.COD_UF = 99;
        x.PAIS = QStringLiteral("ESTADOS UNIDOS");
        x.COD_PAIS = 2496;
        x.CIDADE.clear();
        x.COD_CIDADE = 0;
        QVERIFY(CamposFaltandoCliente(x).isEmpty());
        QVERIFY(DocumentoClienteValido(x.CGCCPF));
        GravarNovoCliente(ins, x);
        b.executar(ins);

        QCOMPARE(b.valor("select CGCCPF || '|' || NRO || '|' || INDIE_CLIENTE from CADASTRO where TIPO = 'C' and "
                         "NOME starting with 'Cliente'"),
                 QStringLiteral("11444777000161|0|9"));
        QCOMPARE(b.valor("select CGCCPF from CADASTRO where TIPO = 'T'"), QStringLiteral("52998224725"));
        QCOMPARE(b.valor("select CIDADE || '|' || COD_CIDADE || '|' || CGCCPF || '|' || INDIE_CLIENTE from CADASTRO "
                         "where UF = 'EX'"),
                 QStringLiteral("Exterior|0||0"));

        // The customer search never lists carriers, and the other way round.
        IBQuery qryCliente(b.tr);
        PesquisaCliente(qryCliente, QStringLiteral("EXEMPLO"), QStringLiteral("C"));
        QCOMPARE(qryCliente.RecordCount(), 1);
        QCOMPARE(qryCliente.FieldByName("NOME").AsString(), c.NOME);
        PesquisaCliente(qryCliente, QStringLiteral("e"), QStringLiteral("T"));
        QCOMPARE(qryCliente.RecordCount(), 1);
        Cliente lido = CarregarClienteFormulario(qryCliente);
        QCOMPARE(lido.CGCCPF, QStringLiteral("52998224725"));
        QCOMPARE(lido.INDIE_CLIENTE, 2);

        // Every column round-trips through the update, which keeps TIPO "T".
        lido.NOME = QStringLiteral("Transportes Exemplo Renomeada");
        lido.CGCCPF = QStringLiteral("11.444.777/0001-61");
        lido.INDIE_CLIENTE = 3;
        lido.REFERENCIA = QStringLiteral("galpão 4");
        GravarAlteracaoCliente(ins, lido);
        b.executar(ins);
        LocalizarCliente(qryCliente, lido.CODCLI);
        const Cliente releitura = CarregarClienteFormulario(qryCliente);
        QCOMPARE(releitura.TIPO, QStringLiteral("T"));
        QCOMPARE(releitura.NOME, lido.NOME);
        QCOMPARE(releitura.CGCCPF, QStringLiteral("11444777000161"));
        QCOMPARE(releitura.INDIE_CLIENTE, 3);
        QCOMPARE(releitura.REFERENCIA, lido.REFERENCIA);
        for (auto campo : {&Cliente::INSCEST, &Cliente::ENDERECO, &Cliente::NRO, &Cliente::BAIRRO, &Cliente::CEP,
                           &Cliente::FONE, &Cliente::EMAIL, &Cliente::PAIS, &Cliente::UF, &Cliente::CIDADE})
            QCOMPARE(releitura.*campo, lido.*campo);
        QCOMPARE(releitura.COD_PAIS, 1058);
        QCOMPARE(releitura.COD_UF, 29);
        QCOMPARE(releitura.COD_CIDADE, 2927408);
        QCOMPARE(b.valor("select count(*) from CADASTRO where TIPO = 'T'"), QStringLiteral("1"));

        const Transportadora tr = CarregarTransportadoraFormulario(qryCliente);
        QCOMPARE(tr.CGCCPF, QStringLiteral("11444777000161"));
        QCOMPARE(tr.UF, QStringLiteral("BA"));
        QCOMPARE(tr.CIDADE, QStringLiteral("Salvador"));
    }

    void customerChecks()
    {
        Cliente vazio;
        QCOMPARE(CamposFaltandoCliente(vazio),
                 QStringList({"CPF/CNPJ", "Nome/Razão Social", "Logradouro", "N°", "Bairro", "UF", "País", "Município",
                              "E-Mail", "Telefone", "Indicador da IE do Destinatário"}));
        Cliente c = clienteExemplo();
        c.INSCEST.clear();
        QVERIFY(FaltaInscricaoEstadual(c));
        QCOMPARE(CamposFaltandoCliente(c), QStringList{"Insc. Est."});
        QVERIFY(DocumentoClienteValido(QStringLiteral("529.982.247-25"))); // a CPF
        QVERIFY(DocumentoClienteValido(QStringLiteral("11444777000161"))); // a CNPJ
        QVERIFY(!DocumentoClienteValido(QStringLiteral("11444777000162")));
        QVERIFY(!DocumentoClienteValido(QStringLiteral("52998224726")));
        c = clienteExemplo();
        c.EMAIL = QString(66, QLatin1Char('e'));
        QCOMPARE(ConferirCliente(c),
                 QStringLiteral("O campo \"E-Mail\" aceita no máximo 65 caracteres; o texto informado tem 66."));
        c = clienteExemplo();
        c.FONE = QStringLiteral("71 3000-1000");
        QCOMPARE(ConferirCliente(c), QStringLiteral("O campo \"Telefone\" aceita somente dígitos: \"71 3000-1000\"."));
        QCOMPARE(PosicaoIndicadorIE(9), 3);
        QCOMPARE(CodigoIndicadorIE(3), 9);
        QCOMPARE(CodigoIndicadorIE(2), 2);
        QCOMPARE(CodigoIndicadorIE(-1), 0);
    }

    // Products: exact decimals, the IPI rate stored and read, the key kept by an update.
    void productRoundTrip()
    {
        Banco b;
        IBQuery ins(b.tr);
        Produto p;
        p.NOME = QStringLiteral("Caneta esferográfica azul");
        p.REFERENCIA = QStringLiteral("CAN-001");
        p.EAN = QStringLiteral("7891234567895");
        p.NCM = QStringLiteral("96081000");
        p.APR_UND = QStringLiteral("UN");
        p.CEST = QStringLiteral("1900100");
        p.PRC_VENDA = QStringLiteral("1.234,5678");
        p.ALIQUOTA_ICMS = QStringLiteral("18");
        p.ALIQUOTA_IPI = QStringLiteral("5");
        p.ALIQUOTA_COFINS = QStringLiteral("7,6");
        QVERIFY(ConferirProduto(p).isEmpty());
        QVERIFY(CamposFaltandoProduto(p).isEmpty());
        GravarNovoProduto(ins, p);
        b.executar(ins);
        QCOMPARE(b.valor("select PRC_VENDA || '|' || ALIQUOTA_ICMS || '|' || ALIQUOTA_IPI || '|' || ALIQUOTA_COFINS "
                         "from PRODUTOS"),
                 QStringLiteral("1234.5678000000|18.0000|5.0000|7.6000"));

        IBQuery qryProdutos(b.tr);
        PesquisaProdutoReferencia(qryProdutos, QStringLiteral("can"));
        QVERIFY(!qryProdutos.IsEmpty());
        CodigoProdutoAtual = 0;
        Produto lido = CarregarProdutoFormulario(qryProdutos);
        QCOMPARE(CodigoProdutoAtual, lido.COD_PRODUTOS);
        QCOMPARE(lido.PRC_VENDA, QStringLiteral("1.234,5678"));
        QCOMPARE(lido.ALIQUOTA_ICMS, QStringLiteral("18,00"));
        QCOMPARE(lido.ALIQUOTA_IPI, QStringLiteral("5,00"));
        QCOMPARE(lido.ALIQUOTA_COFINS, QStringLiteral("7,60"));
        for (auto campo :
             {&Produto::NOME, &Produto::REFERENCIA, &Produto::EAN, &Produto::NCM, &Produto::APR_UND, &Produto::CEST})
            QCOMPARE(lido.*campo, p.*campo);

        lido.PRC_VENDA = QStringLiteral("2.500"); // two thousand five hundred
        lido.ALIQUOTA_IPI.clear();                // an empty rate is 0
        GravarAlteracaoProduto(ins, lido);
        b.executar(ins);
        QCOMPARE(b.valor("select count(*) from PRODUTOS"), QStringLiteral("1"));
        PesquisaProduto(qryProdutos, QStringLiteral("ESFERO"));
        const Produto releitura = CarregarProdutoFormulario(qryProdutos);
        QCOMPARE(releitura.COD_PRODUTOS, lido.COD_PRODUTOS);
        QCOMPARE(releitura.PRC_VENDA, QStringLiteral("2.500,00"));
        QCOMPARE(releitura.ALIQUOTA_IPI, QStringLiteral("0,00"));
        LocalizarProduto(qryProdutos, lido.COD_PRODUTOS);
        QCOMPARE(qryProdutos.FieldByName("REFERENCIA").AsString(), p.REFERENCIA);
    }

    void productChecks_data()
    {
        QTest::addColumn<QString>("preco");
        QTest::addColumn<QString>("icms");
        QTest::addColumn<QStringList>("faltam");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("zero price") << "0,00"
                                    << "18" << QStringList{"Valor Unit. Com."} << "";
        QTest::newRow("empty price") << ""
                                     << "18" << QStringList{"Valor Unit. Com."}
                                     << "O valor \"\" do campo \"Valor Unit. Com.\" não é um número: digite-o como "
                                        "1.250,00.";
        QTest::newRow("letters in price")
            << "12x"
            << "18" << QStringList{}
            << "O valor \"12x\" do campo \"Valor Unit. Com.\" não é um número: digite-o como 1.250,00.";
        QTest::newRow("letters in ICMS") << "10"
                                         << "dezoito" << QStringList{}
                                         << "O valor \"dezoito\" do campo \"ICMS (%)\" não é um número: digite-o "
                                            "como 1.250,00.";
        // One reading for every amount, the invoice pages' own: "." groups thousands.
        QTest::newRow("thousands") << "1.250"
                                   << "7,6" << QStringList{} << "";
        QTest::newRow("dot decimal rate")
            << "10,5"
            << "7.6" << QStringList{}
            << "O valor \"7.6\" do campo \"ICMS (%)\" não é um número: digite-o como 1.250,00.";
        QTest::newRow("dot decimal price")
            << "10.5"
            << "18" << QStringList{}
            << "O valor \"10.5\" do campo \"Valor Unit. Com.\" não é um número: digite-o como 1.250,00.";
        QTest::newRow("negative price")
            << "-2,50"
            << "18" << QStringList{}
            << "O valor \"-2,50\" do campo \"Valor Unit. Com.\" é negativo: o preço de venda é zero ou mais.";
        QTest::newRow("ten decimals") << "0,1234567891"
                                      << "18" << QStringList{} << "";
        QTest::newRow("price above what is kept")
            << "1.000.000.000,00"
            << "18" << QStringList{}
            << "O valor \"1.000.000.000,00\" do campo \"Valor Unit. Com.\" passa do maior preço que se pode guardar "
               "(922.337.203,68).";
    }
    void productChecks()
    {
        QFETCH(QString, preco);
        QFETCH(QString, icms);
        QFETCH(QStringList, faltam);
        QFETCH(QString, mensagem);
        Produto p;
        p.NOME = QStringLiteral("x");
        p.REFERENCIA = QStringLiteral("r");
        p.NCM = QStringLiteral("96081000");
        p.APR_UND = QStringLiteral("UN");
        p.PRC_VENDA = preco;
        p.ALIQUOTA_ICMS = icms;
        QCOMPARE(CamposFaltandoProduto(p), faltam);
        QCOMPARE(ConferirProduto(p), mensagem);
        if (!mensagem.isEmpty()) {
            // The routine refuses the same value instead of storing something else.
            IBQuery q;
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, GravarNovoProduto(q, p));
        }
    }

    // NCM and CEST typed in their printed form are stored as digits, by the
    // insert and by the update; a code that is neither form is named before
    // anything is written.
    void productCodesStoredAsDigits()
    {
        Banco b;
        Produto p;
        p.NOME = QStringLiteral("Café torrado em grão");
        p.REFERENCIA = QStringLiteral("CAF-1");
        p.NCM = QStringLiteral("0901.21.00");
        p.CEST = QStringLiteral("17.096.00");
        p.APR_UND = QStringLiteral("KG");
        p.PRC_VENDA = QStringLiteral("39,90");
        QCOMPARE(ConferirProduto(p), QString());
        IBQuery ins(b.tr);
        GravarNovoProduto(ins, p);
        b.executar(ins);
        QCOMPARE(b.valor("select NCM || '|' || CEST from PRODUTOS"), QStringLiteral("09012100|1709600"));

        IBQuery qryProdutos(b.tr);
        PesquisaProdutoReferencia(qryProdutos, QStringLiteral("CAF"));
        Produto lido = CarregarProdutoFormulario(qryProdutos);
        QCOMPARE(lido.NCM + "|" + lido.CEST, QStringLiteral("09012100|1709600"));
        lido.NCM = QStringLiteral("2101.11.10");
        lido.CEST = QString(); // optional
        QCOMPARE(ConferirProduto(lido), QString());
        GravarAlteracaoProduto(ins, lido);
        b.executar(ins);
        QCOMPARE(b.valor("select NCM from PRODUTOS"), QStringLiteral("21011110"));
        QCOMPARE(b.valor("select CEST from PRODUTOS"), QString());

        p.NCM = QStringLiteral("0901.21.0");
        QVERIFY(ConferirProduto(p).startsWith(QStringLiteral("O campo \"NCM\" aceita 8 dígitos")));
        p.NCM = QStringLiteral("09012100");
        p.CEST = QStringLiteral("17.096.0X");
        QVERIFY(ConferirProduto(p).startsWith(QStringLiteral("O campo \"CEST\" aceita 7 dígitos")));
    }

    // The address number of an issuer, a customer and a carrier is text:
    // "S/N" is stored and loaded back as typed, and an empty one as "0".
    void addressNumberAsTyped()
    {
        Banco b;
        IBQuery ins(b.tr);
        QTemporaryDir pasta;
        Emitente e = emitenteExemplo(pasta.filePath(QStringLiteral("Exemplo")));
        e.NRO = QStringLiteral("S/N");
        QCOMPARE(ConferirEmitente(e), QString());
        GravarNovoEmitente(ins, e);
        b.executar(ins);
        Cliente c = clienteExemplo();
        c.NRO = QStringLiteral("S/N");
        GravarNovoCliente(ins, c);
        b.executar(ins);
        Cliente t = clienteExemplo();
        t.TIPO = QStringLiteral("T");
        t.NOME = QStringLiteral("Transportes Exemplo Ltda");
        t.NRO = QStringLiteral("S/N");
        GravarNovoCliente(ins, t);
        b.executar(ins);
        QCOMPARE(b.valor("select list(NRO, ',') from (select NRO from SINTEGRA_INFO union all "
                         "select NRO from CADASTRO)"),
                 QStringLiteral("S/N,S/N,S/N"));

        IBQuery q(b.tr);
        PesquisaEmitente(q, QStringLiteral("exemplo"));
        Emitente emitente = CarregarEmitenteFormulario(q);
        QCOMPARE(emitente.NRO, QStringLiteral("S/N"));
        PesquisaCliente(q, QStringLiteral("cliente"), QStringLiteral("C"));
        QCOMPARE(CarregarClienteFormulario(q).NRO, QStringLiteral("S/N"));
        PesquisaCliente(q, QStringLiteral("transportes"), QStringLiteral("T"));
        Cliente transportadora = CarregarClienteFormulario(q);
        QCOMPARE(transportadora.NRO, QStringLiteral("S/N"));

        // Any text up to the column's 60 characters; the update keeps it as typed.
        emitente.NRO = QStringLiteral("Km 12,5 - Galpão B");
        QCOMPARE(ConferirEmitente(emitente), QString());
        GravarAlteracaoEmitente(ins, emitente);
        b.executar(ins);
        transportadora.NRO = QStringLiteral("120-A");
        GravarAlteracaoCliente(ins, transportadora);
        b.executar(ins);
        QCOMPARE(b.valor("select NRO from SINTEGRA_INFO"), QStringLiteral("Km 12,5 - Galpão B"));
        QCOMPARE(b.valor("select NRO from CADASTRO where TIPO = 'T'"), QStringLiteral("120-A"));
        emitente.NRO = QString(60, QLatin1Char('9'));
        QCOMPARE(ConferirEmitente(emitente), QString());
        GravarAlteracaoEmitente(ins, emitente);
        b.executar(ins);
        QCOMPARE(b.valor("select char_length(NRO) from SINTEGRA_INFO"), QStringLiteral("60"));
    }

    void storedDecimalsAreShownWhole()
    {
        QCOMPARE(TextoValorProduto(Decimal(76, 1)), QStringLiteral("7,60"));
        QCOMPARE(TextoValorProduto(Decimal(1250, 4)), QStringLiteral("0,125"));
        QCOMPARE(TextoValorProduto(Decimal(1234, 4)), QStringLiteral("0,1234"));
        QCOMPARE(TextoValorProduto(Decimal(12345600, 4)), QStringLiteral("1.234,56"));
    }

    // The searches as the user types, answered from the names held in
    // memory, list exactly the rows the register statements list, in the
    // same order: any letter case, accented letters as the database
    // upper-cases them, a typed % or _ as a wildcard, the kinds apart, key 0
    // and rows without a name never. The shown columns are read by key.
    void searchesListWhatTheStatementsList_data()
    {
        QTest::addColumn<QString>("texto");
        for (const char *t : {"silva", "SILVA", "joão", "JOÃO", "joao", "ção",  "ÇÃO",  "lima", "paulo lima", "a", "%",
                              "100%",  "s_lva", "_",    "a%o",  "can",  "CAN_", "lap%", "2",    "zz",         " ", "ú"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }

    void searchesListWhatTheStatementsList()
    {
        QFETCH(QString, texto);
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr);
        IBQuery q(b.tr);
        for (const char *tipo : {"C", "T"}) {
            PesquisaCliente(q, texto, QLatin1String(tipo));
            const std::vector<int> esperado = chavesDaConsulta(q, "CODCLI");
            const ResultadoBusca r = buscas.clientes.pesquisar(texto, QLatin1String(tipo));
            QCOMPARE(chavesDoResultado(r), esperado);
            // The page shows what the statement's rows hold.
            PesquisaCliente(q, texto, QLatin1String(tipo));
            for (const ResultadoBusca::Linha &l :
                 r.linhas(0, 50, {QStringLiteral("NOME"), QStringLiteral("UF"), QStringLiteral("CGCCPF")})) {
                QCOMPARE(l.chave, q.FieldByName("CODCLI").AsInteger());
                QCOMPARE(l.valores, QStringList({q.FieldByName("NOME").AsString(), q.FieldByName("UF").AsString(),
                                                 q.FieldByName("CGCCPF").AsString()}));
                q.Next();
            }
        }
        PesquisaProduto(q, texto);
        QCOMPARE(chavesDoResultado(buscas.produtosPorNome.pesquisar(texto)), chavesDaConsulta(q, "COD_PRODUTOS"));
        PesquisaProdutoReferencia(q, texto);
        QCOMPARE(chavesDoResultado(buscas.produtosPorReferencia.pesquisar(texto)), chavesDaConsulta(q, "COD_PRODUTOS"));
        PesquisaEmitente(q, texto);
        QCOMPARE(chavesDoResultado(buscas.emitentes.pesquisar(texto)), chavesDaConsulta(q, "COD_SINTEGRA_INFO"));
    }

    // A whole load sorts the names here as the name index holds them (code
    // point by code point without trailing blanks, equal names by record
    // number): long shared beginnings, equal names, trailing blanks, letters
    // past the surrogates and beyond the basic plane, an empty name. Loaded
    // in this transaction or on the searches' thread, the list is the
    // statement's, row for row.
    void wholeLoadKeepsTheIndexOrder()
    {
        Banco b;
        IBQuery q(b.tr);
        const char *const nomes[] = {
            "Maria da Silva Santoz",
            "Maria da Silva Santos",
            "maria da silva santos",
            "Maria da Silva Santos ",
            "Maria da Silva Santo",
            "\xF0\x9D\x84\x9E Clave",
            "Maria da Silva Santos",
            "\xEE\x80\x80 Privado",
            "\xEF\xBF\xBD Troca",
            "\xED\x9F\xBF Antes",
            "",
            " Espaço",
            "Zé",
            "ZE",
            "Maria da Silva SantosA",
            "Maria da Silva Santos  ",
            "Maria da Silva Santos",
            "Maria da Silva Sant\xC3\xB3s",
        };
        q.setSQL("insert into CADASTRO (TIPO, NOME, UF) values ('C', :NOME, 'BA')");
        for (const char *n : nomes) {
            q.ParamByName("NOME").AsString(QString::fromUtf8(n));
            b.executar(q);
        }
        for (const bool emSegundoPlano : {false, true}) {
            BuscasCadastro buscas(&b.tr, emSegundoPlano);
            buscas.carregarTodas();
            QVERIFY(cargasTerminadas(buscas));
            for (const QString texto : {"", "maria da silva santos", "a", "\xF0\x9D\x84\x9E"}) {
                PesquisaCliente(q, texto, "C");
                const std::vector<int> esperado = chavesDaConsulta(q, "CODCLI");
                const ResultadoBusca r = buscas.clientes.pesquisar(texto, "C");
                QVERIFY(!r.pendente());
                QVERIFY(!esperado.empty());
                QCOMPARE(chavesDoResultado(r), esperado);
            }
        }
    }

    // Each key searches only the rows the previous key found when its text
    // extends the previous one over the same names and kind; wherever that
    // could go wrong every search still lists exactly what the statement
    // lists. Steps: "C:" / "T:" / "X:" the customers of that kind (X: a kind
    // nobody has), "P:" products by description, "R:" by reference, then the
    // text typed; "!" a statement another workstation commits and counts,
    // "=" one run in this connection's transaction, not committed, and
    // counted (the searches load in that transaction).
    void typingSearchesOnlyWhatThePreviousKeyFound_data()
    {
        QTest::addColumn<QStringList>("passos");
        const auto linha = [](const char *nome, std::initializer_list<const char *> passos) {
            QStringList l;
            for (const char *p : passos)
                l << QString::fromUtf8(p);
            QTest::newRow(nome) << l;
        };
        linha("typed on", {"C:s", "C:si", "C:sil", "C:silv", "C:silva", "C:silva ", "P:c", "P:ca", "P:can"});
        linha("wildcards", {"C:s", "C:s_", "C:s_l", "C:s_lv", "C:s_lva", "C:%", "C:%l", "C:%li%", "C:%li%a", "R:c",
                            "R:ca", "R:can", "R:can_", "R:can_0", "R:can_02"});
        linha("a literal text, then wildcards", {"C:a", "C:a%", "C:a%o", "C:a%o_", "P:la", "P:lap%", "P:lap%2"});
        linha("a typed percent",
              {"C:1", "C:10", "C:100", "C:100%", "C:100% ", "C:100% a", "R:lap", "R:lap%", "R:lap%1"});
        linha("text shortened", {"C:silve", "C:silv", "C:sil", "C:si", "C:sil", "C:silva", "C:silv", "C:sil "});
        linha("text replaced", {"C:lima", "C:joão", "C:joão ", "C:ana", "C:paulo", "C:lima"});
        linha("the same text again", {"C:lima", "C:lima", "T:lima", "T:lima", "C:lima"});
        linha("kind switched", {"C:l", "T:li", "C:lim", "T:lima", "C:lima", "X:l", "X:li", "C:li", "T:li"});
        linha("names changed elsewhere between keys",
              {"C:lim", "!update CADASTRO set NOME = 'Limeira Souza' where NOME = 'Maria da Silva'", "C:lime",
               "!insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Carla Limeira', 'BA')", "C:limei",
               "!delete from CADASTRO where NOME = 'Limeira Souza'", "C:limeir",
               "!update CADASTRO set TIPO = 'T' where NOME = 'Carla Limeira'", "C:limeira", "T:limeira",
               "!update PRODUTOS set NOME = 'Caneta azul clara' where REFERENCIA = 'can_02'", "P:caneta a",
               "!update PRODUTOS set NOME = 'Lápis' where REFERENCIA = 'CAN-01'", "P:caneta az"});
        linha("names changed here between keys",
              {"C:pa", "=update CADASTRO set NOME = 'Pablo Lima' where NOME = 'ana paula lima'", "C:pab",
               "=update CADASTRO set NOME = 'Abel Souza' where NOME = 'Paulo Lima'", "C:pabl",
               "=insert into CADASTRO (TIPO, NOME) values ('C', 'Pablo Neruda')", "C:pablo", "C:pablo "});
        // Upper-cased by the database, a few characters become two or more.
        linha("upper-casing that changes the length",
              {"!insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Oﬃcina Straße ŉorte', 'BA')", "C:o", "C:oﬃ",
               "C:oﬃc", "C:oﬃcina", "C:s", "C:str", "C:straß", "C:straße", "C:strasse", "C:ŉ", "C:ŉo", "C:ŉorte",
               "C:ss", "C:ß", "C:ßß"});
        linha("nothing found, then more typed", {"C:zz", "C:zzz", "C:zz", "C:z", "P:zz", "P:zzz"});
    }

    void typingSearchesOnlyWhatThePreviousKeyFound()
    {
        QFETCH(QStringList, passos);
        Banco b;
        registrosDeBusca(b);
        OutraEstacao outra(b);
        BuscasCadastro buscas(&b.tr);
        IBQuery q(b.tr);
        const QStringList clientes = {QStringLiteral("NOME"), QStringLiteral("UF"), QStringLiteral("CGCCPF")};
        const QStringList produtos = {QStringLiteral("REFERENCIA"), QStringLiteral("NOME")};
        // The result's rows and their shown columns, as the statement's are written below.
        const auto foto = [](const ResultadoBusca &r, const QStringList &campos) {
            QStringList f;
            for (const ResultadoBusca::Linha &l : r.linhas(0, r.total(), campos))
                f << QString::number(l.chave) + QLatin1Char('|') + l.valores.join(QLatin1Char('|'));
            return f;
        };
        const auto fotoDaConsulta = [&](const char *chave, const QStringList &campos) {
            QStringList f;
            for (; !q.Eof(); q.Next()) {
                QStringList valores;
                for (const QString &c : campos)
                    valores << q.FieldByName(c).AsString();
                f << QString::number(q.FieldByName(chave).AsInteger()) + QLatin1Char('|') +
                         valores.join(QLatin1Char('|'));
            }
            return f;
        };
        for (const QString &passo : passos) {
            const QString resto = passo.mid(passo.startsWith(u'!') || passo.startsWith(u'=') ? 1 : 2);
            const QByteArray nome = passo.toUtf8();
            if (passo.startsWith(u'!')) {
                outra.salvar(resto);
                continue;
            }
            if (passo.startsWith(u'=')) {
                IBQuery nossa(b.tr);
                nossa.setSQL(resto);
                nossa.ExecSQL(); // not committed: this transaction's own change
                contarMudanca(b.db, tabelaDoComando(resto));
                continue;
            }
            QStringList achado, esperado;
            const QChar qual = passo.at(0);
            if (qual == u'P' || qual == u'R') {
                BuscaCadastro &busca = qual == u'P' ? buscas.produtosPorNome : buscas.produtosPorReferencia;
                achado = foto(busca.pesquisar(resto), produtos);
                if (qual == u'P')
                    PesquisaProduto(q, resto);
                else
                    PesquisaProdutoReferencia(q, resto);
                esperado = fotoDaConsulta("COD_PRODUTOS", produtos);
            } else {
                achado = foto(buscas.clientes.pesquisar(resto, QString(qual)), clientes);
                PesquisaCliente(q, resto, QString(qual));
                esperado = fotoDaConsulta("CODCLI", clientes);
            }
            QVERIFY2(achado == esperado, nome.constData());
        }
    }

    // A row another workstation inserts is found by the next search once it
    // is committed and counted (not before), and so is a row it deletes no
    // longer; so are the saves of this connection's register routines.
    void rowOfAnotherWorkstationIsFound()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr);
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);
        QCOMPARE(buscas.produtosPorNome.pesquisar(QStringLiteral("grampeador")).total(), 0);

        OutraEstacao outra(b);
        IBTransaction escrita(&outra.db);
        escrita.StartTransaction();
        IBQuery ins(escrita);
        ins.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Carla Moreira', 'BA')"));
        ins.ExecSQL();
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);
        escrita.Commit();
        contarMudanca(outra.db, "CADASTRO");
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C"))),
                 QStringList{QStringLiteral("Carla Moreira")});
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("T")).total(), 0);

        outra.salvar(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values ('Grampeador 26/6', 'GRA-1')"));
        QCOMPARE(buscas.produtosPorNome.pesquisar(QStringLiteral("grampeador")).total(), 1);
        QCOMPARE(buscas.produtosPorReferencia.pesquisar(QStringLiteral("gra-")).total(), 1);
        outra.salvar(QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE) values ('Filial Norte')"));
        QCOMPARE(buscas.emitentes.pesquisar(QStringLiteral("norte")).total(), 1);

        outra.salvar(QStringLiteral("delete from CADASTRO where NOME = 'Carla Moreira'"));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);

        // Our own save, as the register page makes it.
        Cliente c = clienteExemplo();
        c.TIPO = QStringLiteral("T");
        c.NOME = QStringLiteral("Moreira Cargas");
        QVERIFY(GravarNovoCliente(b.db, c) > 0);
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("MOREIRA"), QStringLiteral("T"))),
                 QStringList{QStringLiteral("Moreira Cargas")});
    }

    // A name changed, here or on another workstation, is found under the new
    // name and no longer under the old one; the list keeps its order by name.
    void changedNameIsFoundUnderTheNewName()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr);
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")}));

        OutraEstacao outra(b);
        outra.salvar(QStringLiteral("update CADASTRO set NOME = 'Abel Lima Souza' where NOME = 'Paulo Lima'"));
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Abel Lima Souza"), QStringLiteral("ana paula lima")}));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("paulo"), QStringLiteral("C")).total(), 0);
        // A listed column changed elsewhere is listed as it now stands.
        outra.salvar(QStringLiteral("update CADASTRO set UF = 'SE' where NOME = 'Abel Lima Souza'"));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("abel"), QStringLiteral("C"))
                     .linhas(0, 50, {QStringLiteral("UF")})
                     .at(0)
                     .valores,
                 QStringList{QStringLiteral("SE")});

        outra.salvar(QStringLiteral("update PRODUTOS set NOME = 'Caneta vermelha', REFERENCIA = 'CAN-09' "
                                    "where REFERENCIA = 'CAN-01'"));
        QCOMPARE(buscas.produtosPorNome.pesquisar(QStringLiteral("azul")).total(), 0);
        QCOMPARE(buscas.produtosPorNome.pesquisar(QStringLiteral("vermelha")).total(), 1);
        QCOMPARE(buscas.produtosPorReferencia.pesquisar(QStringLiteral("can-01")).total(), 0);
        QCOMPARE(buscas.produtosPorReferencia.pesquisar(QStringLiteral("can-09")).total(), 1);

        // Our own change, as the register page saves it.
        IBQuery leitura(b.tr);
        PesquisaCliente(leitura, QStringLiteral("ana paula"), QStringLiteral("C"));
        Cliente c = CarregarClienteFormulario(leitura);
        c.NOME = QStringLiteral("Ana Paula Rocha");
        GravarAlteracaoCliente(b.db, c);
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList{QStringLiteral("Abel Lima Souza")});
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("rocha"), QStringLiteral("C"))),
                 QStringList{QStringLiteral("Ana Paula Rocha")});
    }

    // Loaded on their own thread, the searches answer with the statements
    // until the names are held and from memory afterwards, the same rows in
    // the same order with the same shown columns either way, and the same as
    // the register statements.
    void backgroundSearchesAnswerAlikeBeforeAndAfterLoading_data() { searchesListWhatTheStatementsList_data(); }

    void backgroundSearchesAnswerAlikeBeforeAndAfterLoading()
    {
        QFETCH(QString, texto);
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro sincronas(&b.tr);
        BuscasCadastro buscas(&b.tr, true);
        // Before the names are held the search is pending and says so once they are.
        int avisos = 0;
        const ResultadoBusca antes = buscas.clientes.pesquisar(texto, QStringLiteral("C"), [&] { ++avisos; });
        QVERIFY(antes.pendente());
        QVERIFY(antes.vazio());
        QCOMPARE(buscas.clientes.linhasCarregadas(), 0);
        QTRY_COMPARE(avisos, 1);
        const QStringList depois = fotoDasBuscas(buscas, texto);
        QVERIFY(buscas.clientes.linhasCarregadas() > 0);
        QVERIFY(cargasTerminadas(buscas));
        QVERIFY(!algumaPendente(buscas, texto));
        QVERIFY(buscas.produtosPorReferencia.linhasCarregadas() > 0);
        QVERIFY(buscas.emitentes.linhasCarregadas() > 0);
        QCOMPARE(fotoDasBuscas(buscas, texto), fotoDasBuscas(sincronas, texto));
        QCOMPARE(fotoDasBuscas(buscas, texto), fotoDosComandos(b.tr, texto));
        QCOMPARE(avisos, 1);
    }

    // The window makes its searches before it connects: their loads still
    // run on the loader threads (the search is pending, never loaded in the
    // window's transaction), over the connection as it stands when the first
    // load is asked for.
    void searchesMadeBeforeConnectingLoadInTheBackground()
    {
        Banco b;
        registrosDeBusca(b);
        const QString texto = QStringLiteral("silva");
        IBDatabase janela;
        IBTransaction tr(&janela);
        BuscasCadastro buscas(&tr, true);
        janela.setDatabaseName(b.db.DatabaseName());
        janela.Params() = b.db.Params();
        janela.Open();
        tr.StartTransaction();

        int avisos = 0;
        QVERIFY(buscas.clientes.pesquisar(texto, QStringLiteral("C"), [&] { ++avisos; }).pendente());
        QVERIFY(buscas.clientes.carregando());
        QTRY_COMPARE(avisos, 1);
        (void)fotoDasBuscas(buscas, texto); // asks for the other registers too
        QVERIFY(cargasTerminadas(buscas));
        QVERIFY(buscas.clientes.linhasCarregadas() > 0);
        QCOMPARE(fotoDasBuscas(buscas, texto), fotoDosComandos(tr, texto));
    }

    // Only the last search asked while loading is told, on this thread.
    void pendingSearchTellsTheLastAsker()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr, true);
        QStringList avisos;
        QVERIFY(buscas.produtosPorNome.pesquisar(QStringLiteral("c"), {}, [&] { avisos << "c"; }).pendente());
        QVERIFY(buscas.produtosPorNome.pesquisar(QStringLiteral("ca"), {}, [&] { avisos << "ca"; }).pendente());
        QTRY_VERIFY(!avisos.isEmpty());
        QTest::qWait(20);
        QCOMPARE(avisos, QStringList{QStringLiteral("ca")});
        QCOMPARE(nomesListados(buscas.produtosPorNome.pesquisar(QStringLiteral("ca"))),
                 QStringList({QStringLiteral("Caneta azul"), QStringLiteral("CANETA PRETA"),
                              QStringLiteral("Caderno escolar")}));
    }

    // Once the names are held, a change another connection committed and
    // counted makes the next search pending while the register is loaded
    // whole again on the loader thread (told once it is), then list it; the
    // other registers stay held, answering at once.
    void backgroundSearchesReloadWhatChangedElsewhere()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr, true);
        buscas.carregarTodas();
        QVERIFY(cargasTerminadas(buscas));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);
        const int clientes = buscas.clientes.linhasCarregadas();
        QVERIFY(clientes > 0);

        OutraEstacao outra(b);
        const auto recarregada = [&](const QString &texto) {
            int avisos = 0;
            const ResultadoBusca r = buscas.clientes.pesquisar(texto, QStringLiteral("C"), [&] { ++avisos; });
            if (!r.pendente() || !r.vazio() || buscas.clientes.linhasCarregadas() != 0)
                return false;
            // The products were not changed: held, never pending.
            if (buscas.produtosPorNome.pesquisar(QStringLiteral("can")).pendente())
                return false;
            return QTest::qWaitFor([&] { return avisos == 1; }, 30000);
        };
        outra.salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Carla Moreira', 'BA')"));
        QVERIFY(recarregada(QStringLiteral("moreira")));
        ResultadoBusca r = buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C"));
        QVERIFY(!r.pendente());
        QCOMPARE(nomesListados(r), QStringList{QStringLiteral("Carla Moreira")});
        QCOMPARE(buscas.clientes.linhasCarregadas(), clientes + 1);

        outra.salvar(QStringLiteral("update CADASTRO set NOME = 'Carla Moreira Dias', UF = 'SE' "
                                    "where NOME = 'Carla Moreira'"));
        QVERIFY(recarregada(QStringLiteral("dias")));
        r = buscas.clientes.pesquisar(QStringLiteral("dias"), QStringLiteral("C"));
        QCOMPARE(nomesListados(r), QStringList{QStringLiteral("Carla Moreira Dias")});
        QCOMPARE(r.linhas(0, 1, {QStringLiteral("UF")}).at(0).valores, QStringList{QStringLiteral("SE")});

        outra.salvar(QStringLiteral("delete from CADASTRO where NOME = 'Carla Moreira Dias'"));
        QVERIFY(recarregada(QStringLiteral("moreira")));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);
        QCOMPARE(buscas.clientes.linhasCarregadas(), clientes);
        QCOMPARE(fotoDasBuscas(buscas, QStringLiteral("a")), fotoDosComandos(b.tr, QStringLiteral("a")));

        // A change not counted (written by another program) is not seen.
        outra.executar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Moreira Sem Aviso')"));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);
    }

    // The counter moves only once a change is committed: a reload that runs
    // while another workstation's change is still uncommitted (started by a
    // third one's save) lists the register without it, and the commit, once
    // counted, is seen by the next search all the same. Transactions that
    // commit in another order than they changed are found alike.
    void changeCommittedDuringAReloadIsSeen()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr, true);
        buscas.carregarTodas();
        QVERIFY(cargasTerminadas(buscas));
        const QStringList textos = {QStringLiteral("a"), QStringLiteral("silva"), QStringLiteral("lima"),
                                    QStringLiteral("can"), QStringLiteral("zz")};
        // Every search, once the loads it asked for ended, lists what the statements list.
        const auto confere = [&](const char *passo) {
            for (const QString &t : textos) {
                for (int vez = 0; vez < 5 && algumaPendente(buscas, t); ++vez) {
                    (void)fotoDasBuscas(buscas, t);
                    QVERIFY2(cargasTerminadas(buscas), passo);
                }
                QVERIFY2(!algumaPendente(buscas, t), passo);
                QVERIFY2(fotoDasBuscas(buscas, t) == fotoDosComandos(b.tr, t), passo);
            }
        };
        confere("loaded");

        OutraEstacao primeira(b), segunda(b), terceira(b);
        IBTransaction lenta(&primeira.db), rapida(&segunda.db);
        lenta.StartTransaction();
        rapida.StartTransaction();
        IBQuery l(lenta), r(rapida);
        l.setSQL(QStringLiteral("update CADASTRO set NOME = 'Maria da Silva' where NOME = 'Paulo Lima'"));
        l.ExecSQL();
        l.setSQL(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values ('Canivete', 'CAN-77')"));
        l.ExecSQL();
        r.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Maria da Silva', 'SE')"));
        r.ExecSQL();
        r.setSQL(QStringLiteral("delete from PRODUTOS where REFERENCIA = 'CAN-01'"));
        r.ExecSQL();
        // A third workstation saves both registers: reloaded while the two above are uncommitted.
        terceira.salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Lima Terceira')"));
        terceira.salvar(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values ('Cola', 'COL-1')"));
        confere("none committed");
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C")).total(), 3);
        rapida.Commit();
        contarMudanca(segunda.db, "CADASTRO");
        contarMudanca(segunda.db, "PRODUTOS");
        confere("the later one committed");
        lenta.Commit();
        contarMudanca(primeira.db, "CADASTRO");
        contarMudanca(primeira.db, "PRODUTOS");
        confere("the earlier one committed last");
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Lima Terceira"), QStringLiteral("ana paula lima")}));

        const char *const mudancas[] = {
            "update CADASTRO set UF = 'AM', CGCCPF = '9' where NOME = 'ana paula lima'",
            "update CADASTRO set TIPO = 'T' where NOME = 'Silva_Filho'",
            "update CADASTRO set NOME = NULL where NOME = 'JOÃO SILVEIRA'",
            "update CADASTRO set NOME = 'Lima Nova' where NOME is null",
            "insert into CADASTRO (TIPO, NOME) values ('C', 'maria da silva')",
            "insert into CADASTRO (TIPO, NOME) values ('C', 'Maria da Silva  ')",
            "update CADASTRO set NOME = 'Maria da Silva' where NOME = 'Conceição Araújo'",
            "delete from CADASTRO where NOME = 'Maria da Silva' and UF = 'SE'",
            "update PRODUTOS set REFERENCIA = NULL where REFERENCIA = 'can_02'",
            "update PRODUTOS set COD_PRODUTOS = 500 where REFERENCIA = 'CAN-77'",
            "update SINTEGRA_INFO set NOME_CONTRIBUINTE = 'Aaa Silva' where CGC = '2'",
            "insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, UF, CGC) values ('Zeta Lima', 'BA', '3')",
        };
        for (const char *m : mudancas) {
            primeira.salvar(QString::fromUtf8(m));
            confere(m);
        }
    }

    // A database restored from a backup (gbak) is a new database: names held
    // from before are loaded again even where its counter, gone back to the
    // backup's value, reaches the value they were held at once more with
    // other changes.
    void restoredDatabaseIsLoadedAgain()
    {
        if (remoteMode())
            QSKIP("gbak runs on the embedded file");
        Banco b;
        registrosDeBusca(b);
        b.tr.Commit();
        const QString arquivo = b.file->path();
        const QString copia = arquivo + QStringLiteral(".fbk");
        const auto gbak = [](const QStringList &argumentos) {
            QProcess p;
            p.start(QStringLiteral("gbak"),
                    QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + argumentos);
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        if (QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty())
            QSKIP("gbak (firebird3.0-utils) is not installed");
        {
            OutraEstacao outra(b);
            outra.salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Antes da Copia')"));
        }
        b.db.Close();
        QVERIFY(gbak({QStringLiteral("-b"), arquivo, copia}));
        openEmbedded(b.db, arquivo);
        b.tr.StartTransaction();

        BuscasCadastro buscas(&b.tr);
        {
            OutraEstacao outra(b);
            outra.salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Depois da Copia Um')"));
            outra.salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Depois da Copia Dois')"));
        }
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("copia"), QStringLiteral("C")).total(), 3);
        const QString contador = QStringLiteral("select gen_id(GEN_BUSCAS_CADASTRO, 0) from RDB$DATABASE");
        const QString antes = b.valor(contador);

        // The workstations lose their connections while it is restored, and connect again.
        b.tr.Commit();
        b.db.Close();
        QVERIFY(gbak({QStringLiteral("-rep"), copia, arquivo}));
        openEmbedded(b.db, arquivo);
        b.tr.StartTransaction();
        OutraEstacao outra(b);
        outra.salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Restaurada Um')"));
        outra.salvar(QStringLiteral("update CADASTRO set NOME = 'Restaurada Antes da Copia' "
                                    "where NOME = 'Antes da Copia'"));
        QCOMPARE(b.valor(contador), antes);
        QCOMPARE(chavesDoResultado(buscas.clientes.pesquisar(QStringLiteral("copia"), QStringLiteral("C"))),
                 clientesDaConsulta(b.tr, QStringLiteral("copia")));
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("restaurada"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Restaurada Antes da Copia"), QStringLiteral("Restaurada Um")}));
    }

    // A loader thread whose connection was cut (the server restarted, the
    // database restored) connects again and loads: the search is never
    // left to load in the window's transaction.
    void loaderConnectsAgainAfterLosingItsConnection()
    {
        Banco b;
        registrosDeBusca(b);
        b.tr.Commit();
        b.tr.StartTransaction();
        auto portao = std::make_shared<Portao>();
        portao->abrir();
        auto carga = std::make_shared<CargaBuscas>(&b.db);
        carga->antesDaCarga = [portao](const DefinicaoBusca &) { portao->passar(); };
        BuscaCadastro clientes(&b.tr, DefinicaoClientes, carga);
        clientes.precarregar();
        QVERIFY(cargaTerminada(clientes));
        QVERIFY(!clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C")).pendente());

        {
            std::lock_guard trava(portao->m);
            portao->aberto = false;
        }
        OutraEstacao outra(b);
        outra.salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Carla Lima')"));
        int avisos = 0;
        QVERIFY(clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"), [&] { ++avisos; }).pendente());
        QTRY_COMPARE(portao->entregues(), 2);
        // Every connection but this one and the other workstation's goes: the loader's too.
        const QString nossa = b.valor(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        outra.executar(QStringLiteral("delete from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                      "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$ATTACHMENT_ID <> %1")
                           .arg(nossa));
        portao->abrir();
        QTRY_COMPARE(avisos, 1);
        const ResultadoBusca r = clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"));
        QVERIFY(!r.pendente());
        QCOMPARE(nomesListados(r), QStringList({QStringLiteral("Carla Lima"), QStringLiteral("Paulo Lima"),
                                                QStringLiteral("ana paula lima")}));
        QVERIFY(!clientes.carregando());
        carga->parar();
    }

    // The window connects to another database (its database settings were
    // corrected): the loader thread, connected to the first one, follows it
    // and loads the other database's names.
    void loaderFollowsTheWindowToAnotherDatabase()
    {
        Banco b;
        registrosDeBusca(b);
        b.tr.Commit();
        b.tr.StartTransaction();
        auto carga = std::make_shared<CargaBuscas>(&b.db);
        std::atomic<int> cargas = 0;
        carga->antesDaCarga = [&](const DefinicaoBusca &) { ++cargas; };
        BuscaCadastro clientes(&b.tr, DefinicaoClientes, carga);
        clientes.precarregar();
        QVERIFY(cargaTerminada(clientes));
        QCOMPARE(nomesListados(clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")}));
        QCOMPARE(cargas.load(), 1);

        Banco outro;
        outro.tr.Commit();
        OutraEstacao(outro).salvar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Carla Lima')"));
        b.tr.Commit();
        b.db.Close();
        if (remoteMode())
            openRemote(b.db, testServer(), outro.file->path());
        else
            openEmbedded(b.db, outro.file->path());
        b.tr.StartTransaction();

        int avisos = 0;
        QVERIFY(clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"), [&] { ++avisos; }).pendente());
        QTRY_COMPARE(avisos, 1);
        const ResultadoBusca r = clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"));
        QVERIFY(!r.pendente());
        QCOMPARE(nomesListados(r), QStringList({QStringLiteral("Carla Lima")}));
        QCOMPARE(cargas.load(), 2);
        carga->parar();
    }

    // What earlier versions left on disk, the copies of the names, goes as
    // the window is made; a link standing among them goes itself and what it
    // points at stays, and a folder that is a link is not entered.
    void oldCopiesOnDiskAreRemoved()
    {
        QTemporaryDir programa, fora;
        const QString pasta = programa.filePath(QStringLiteral("Buscas"));
        QVERIFY(QDir().mkpath(pasta));
        const auto escrever = [](const QString &caminho) {
            QFile f(caminho);
            return f.open(QIODevice::WriteOnly) && f.write("nomes") == 5;
        };
        const QString alvo = fora.filePath(QStringLiteral("alvo.busca"));
        QVERIFY(escrever(alvo));
        QVERIFY(escrever(pasta + QStringLiteral("/0123abcd.busca")));
        QVERIFY(escrever(pasta + QStringLiteral("/0123abcd.busca.Xy12Zq")));
        QVERIFY(QFile::link(alvo, pasta + QStringLiteral("/link.busca")));
        QVERIFY(QFile::link(fora.filePath(QStringLiteral("nada")), pasta + QStringLiteral("/quebrado.busca")));
        apagarCopiasAntigas(programa.path());
        QVERIFY(!QFileInfo::exists(pasta));
        QVERIFY(QFileInfo(alvo).isFile());

        // "Buscas" a link to another folder: nothing in it is touched.
        QVERIFY(QFile::link(fora.path(), pasta));
        apagarCopiasAntigas(programa.path());
        QVERIFY(QFileInfo(alvo).isFile());
        QVERIFY(QFileInfo(pasta).isSymLink());
    }

    // Destroying the searches while their thread loads stops it and waits
    // for it; the connection goes on working.
    void destroyingWhileLoadingEndsCleanly()
    {
        Banco b;
        registrosDeBusca(b);
        OutraEstacao outra(b);
        outra.executar(QStringLiteral(
            "insert into PRODUTOS (NOME, REFERENCIA) select first 20000 'Produto ' || row_number() over (), "
            "'P-' || row_number() over () from RDB$TYPES a cross join RDB$TYPES b"));
        for (int espera : {0, 1, 20}) {
            auto buscas = std::make_unique<BuscasCadastro>(&b.tr, true);
            buscas->carregarTodas();
            QVERIFY(buscas->produtosPorNome.carregando());
            QThread::msleep(ulong(espera));
            const ResultadoBusca r = buscas->produtosPorNome.pesquisar(QStringLiteral("produto 1999"));
            QVERIFY(r.pendente() || r.total() == 11);
            buscas.reset();
        }
        QCOMPARE(b.valor(QStringLiteral("select count(*) from PRODUTOS where NOME like 'Produto %'")),
                 QStringLiteral("20000"));
    }
};

QTEST_GUILESS_MAIN(TestCadastros)
#include "tst_cadastros.moc"
