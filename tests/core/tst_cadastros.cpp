// The register routines (issuer, customer and carrier, product) against the
// project's database: what they store, what they load back, and what they
// refuse before anything is written. The same executable runs twice under
// ctest: on an embedded file, and (VO_DB_REMOTE=1) over TCP through the
// private server on 127.0.0.1.

#include "core/cadastros/BuscaCadastro.h"
#include "core/cadastros/CargaBuscas.h"
#include "core/cadastros/Cliente.h"
#include "core/cadastros/Conferencia.h"
#include "core/cadastros/CopiaBusca.h"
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
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/resource.h>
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

// Where the loader threads keep the customers' copy of `b`'s database.
QString copiaDosClientes(const Banco &b)
{
    return caminhoDaCopia(pastaDasCopias(programFolder()), b.db.DatabaseName(), DefinicaoClientes);
}

// A gate the loader thread waits at once it handed a copy over, until it is opened.
struct Portao {
    std::mutex m;
    std::condition_variable sinal;
    bool aberto = false;
    int copias = 0; // handed over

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

// One run of the program's customers search, loaded by a loader thread of its
// own; with `segurar`, a whole load after a copy handed over waits until
// the gate opens (as it does when the run ends).
struct Execucao {
    std::shared_ptr<Portao> portao = std::make_shared<Portao>();
    std::shared_ptr<CargaBuscas> carga;
    BuscaCadastro clientes;

    Execucao(Banco &b, bool segurar)
        : carga(std::make_shared<CargaBuscas>(&b.db)), clientes(&b.tr, DefinicaoClientes, carga)
    {
        if (!segurar)
            portao->abrir();
        carga->depoisDaCopia = [p = portao](const DefinicaoBusca &) { p->passar(); };
    }
    ~Execucao()
    {
        portao->abrir();
        carga->parar();
    }
    // The first answer for `texto`: pending until the names are there.
    ResultadoBusca primeiraResposta(const QString &texto)
    {
        bool avisada = false;
        if (!clientes.pesquisar(texto, QStringLiteral("C"), [&] { avisada = true; }).pendente())
            return clientes.pesquisar(texto, QStringLiteral("C"));
        if (!QTest::qWaitFor([&] { return avisada; }, 30000))
            qFatal("the names were never handed over");
        return clientes.pesquisar(texto, QStringLiteral("C"));
    }
    // Loads the names whole and ends, the copy written.
    static void carregarEGravar(Banco &b)
    {
        Execucao e(b, false);
        e.clientes.precarregar();
        if (!cargaTerminada(e.clientes))
            qFatal("the load never ended");
    }
};

// A loader thread of its own asked for the customers' names, and the names
// it hands over first: the copy on disk (its whole load then held at the gate
// until this ends), or the whole load when it hands no copy over.
struct PrimeiraEntrega {
    std::shared_ptr<Portao> portao = std::make_shared<Portao>();
    std::shared_ptr<CargaBuscas> carga;
    MemoriaBusca memoria;

    explicit PrimeiraEntrega(Banco &b) : carga(std::make_shared<CargaBuscas>(&b.db))
    {
        carga->depoisDaCopia = [p = portao](const DefinicaoBusca &) { p->passar(); };
        const auto vaga = std::make_shared<VagaCarga>();
        if (!carga->pedir(DefinicaoClientes, vaga))
            qFatal("the loader thread refused the load");
        QElapsedTimer t;
        t.start();
        while (portao->entregues() == 0 && carga->pedida(*vaga)) {
            if (t.elapsed() > 30000)
                qFatal("nothing was ever handed over");
            QThread::msleep(5);
        }
        std::optional<MemoriaBusca> m = carga->tomar(*vaga);
        if (!m)
            qFatal("the load failed");
        memoria = std::move(*m);
    }
    ~PrimeiraEntrega()
    {
        portao->abrir();
        carga->parar();
    }
};

// Each row of `l`: key, record number, kind, searched text and shown columns.
QStringList linhasComoTexto(const LinhasBusca &l)
{
    QStringList linhas;
    for (size_t i = 0; i < l.tamanho(); ++i) {
        QStringList campos = {QString::number(l.chaves[i]), QString::number(l.registros[i]),
                              l.nomesGrupo.value(l.grupos[i]), l.busca.valor(i).chopped(1).toString()};
        for (const TextosBusca &t : l.exibidas)
            campos << t.valor(i).toString();
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas;
}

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

    // The names of a large register go into fresh buffers of megabytes, written
    // whole right after they are reserved: their pages are made at once and,
    // where the system offers them on request, as huge pages, so writing them
    // does not fault page by page (each fault costs some 12 µs on a virtual
    // machine).
    void namesBuffersTakeFewPageFaults()
    {
        QFile modo(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        const QByteArray oferta = modo.open(QIODevice::ReadOnly) ? modo.readAll() : QByteArray();
        if (!oferta.contains("[madvise]") && !oferta.contains("[always]"))
            QSKIP("this system offers no transparent huge pages on request");
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's shadow memory faults page by page too");
#endif
        const auto faltas = [] {
            rusage r{};
            getrusage(RUSAGE_THREAD, &r);
            return qint64(r.ru_minflt);
        };
        constexpr qsizetype Caracteres = 8 << 20; // 16 MiB of UTF-16, some 4,000 small pages
        QString texto;
        std::vector<qint64> inteiros;
        const qint64 antes = faltas();
        reservarAoMenos(texto, Caracteres);
        reservarAoMenos(inteiros, Caracteres / 4);
        texto.fill(QLatin1Char('a'), Caracteres);
        inteiros.assign(size_t(Caracteres / 4), 1);
        const qint64 feitas = faltas() - antes;
        // The ends outside whole huge pages still fault page by page.
        QVERIFY2(feitas < 2500,
                 qPrintable(QStringLiteral("%1 page faults for 32 MiB (8,192 small pages)").arg(feitas)));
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
    // text typed; "!" a statement another workstation commits, "=" one run in
    // this connection's transaction, not committed.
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
                outra.executar(resto);
                continue;
            }
            if (passo.startsWith(u'=')) {
                IBQuery nossa(b.tr);
                nossa.setSQL(resto);
                nossa.ExecSQL(); // not committed: this transaction's own change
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
    // is committed (not before), and so is a row it deletes no longer; this
    // connection's own saves are found at once.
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
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C"))),
                 QStringList{QStringLiteral("Carla Moreira")});
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("T")).total(), 0);

        outra.executar(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values ('Grampeador 26/6', 'GRA-1')"));
        QCOMPARE(buscas.produtosPorNome.pesquisar(QStringLiteral("grampeador")).total(), 1);
        QCOMPARE(buscas.produtosPorReferencia.pesquisar(QStringLiteral("gra-")).total(), 1);
        outra.executar(QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE) values ('Filial Norte')"));
        QCOMPARE(buscas.emitentes.pesquisar(QStringLiteral("norte")).total(), 1);

        outra.executar(QStringLiteral("delete from CADASTRO where NOME = 'Carla Moreira'"));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);

        // Our own save, still in this connection's transaction.
        IBQuery nosso(b.tr);
        nosso.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('T', 'Moreira Cargas')"));
        nosso.ExecSQL();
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
        outra.executar(QStringLiteral("update CADASTRO set NOME = 'Abel Lima Souza' where NOME = 'Paulo Lima'"));
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Abel Lima Souza"), QStringLiteral("ana paula lima")}));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("paulo"), QStringLiteral("C")).total(), 0);
        // A listed column changed elsewhere is listed as it now stands.
        outra.executar(QStringLiteral("update CADASTRO set UF = 'SE' where NOME = 'Abel Lima Souza'"));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("abel"), QStringLiteral("C"))
                     .linhas(0, 50, {QStringLiteral("UF")})
                     .at(0)
                     .valores,
                 QStringList{QStringLiteral("SE")});

        outra.executar(QStringLiteral("update PRODUTOS set NOME = 'Caneta vermelha', REFERENCIA = 'CAN-09' "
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
        IBQuery ins(b.tr);
        GravarAlteracaoCliente(ins, c);
        b.executar(ins);
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList{QStringLiteral("Abel Lima Souza")});
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("rocha"), QStringLiteral("C"))),
                 QStringList{QStringLiteral("Ana Paula Rocha")});
    }

    // The signature rows of ended transactions are folded away once they
    // pile up, and the searches go on finding what the register holds.
    void endedSignatureRowsAreFolded()
    {
        Banco b;
        registrosDeBusca(b);
        OutraEstacao outra(b);
        outra.executar(
            QStringLiteral("insert into BUSCAS_MUDANCA (TABELA, TRANSACAO, VERSAO) select first 600 'CADASTRO', "
                           "-row_number() over (), row_number() over () from RDB$TYPES a cross join RDB$TYPES b"));
        const QString contagem = QStringLiteral("select count(*) from BUSCAS_MUDANCA where TABELA = 'CADASTRO'");
        QVERIFY(b.valor(contagem).toInt() > 600);
        BuscasCadastro buscas(&b.tr);
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")}));
        QVERIFY(b.valor(contagem).toInt() < 100);
        outra.executar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Carla Lima')"));
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList(
                     {QStringLiteral("Carla Lima"), QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")}));
    }

    // Loaded on their own thread, the searches answer with the statements
    // until the names are held and from memory afterwards, the same rows in
    // the same order with the same shown columns either way, and the same as
    // the register statements.
    void backgroundSearchesAnswerAlikeBeforeAndAfterLoading_data()
    {
        searchesListWhatTheStatementsList_data();
    }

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

    // Once the names are held, a change of another connection, or of this
    // one, is found by the very next search, which reads only the changed
    // rows again: never pending, the names held follow the register.
    void backgroundSearchesFindEveryChangeAtOnce()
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
        outra.executar(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Carla Moreira', 'BA')"));
        const QStringList achado{QStringLiteral("Carla Moreira")};
        ResultadoBusca r = buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C"));
        QVERIFY(!r.pendente());
        QCOMPARE(nomesListados(r), achado);
        QCOMPARE(buscas.clientes.linhasCarregadas(), clientes + 1);
        QVERIFY(!buscas.clientes.carregando());

        outra.executar(QStringLiteral("update CADASTRO set NOME = 'Carla Moreira Dias', UF = 'SE' "
                                      "where NOME = 'Carla Moreira'"));
        r = buscas.clientes.pesquisar(QStringLiteral("dias"), QStringLiteral("C"));
        QCOMPARE(nomesListados(r), QStringList{QStringLiteral("Carla Moreira Dias")});
        QCOMPARE(r.linhas(0, 1, {QStringLiteral("UF")}).at(0).valores, QStringList{QStringLiteral("SE")});

        outra.executar(QStringLiteral("delete from CADASTRO where NOME = 'Carla Moreira Dias'"));
        QCOMPARE(buscas.clientes.pesquisar(QStringLiteral("moreira"), QStringLiteral("C")).total(), 0);
        QCOMPARE(buscas.clientes.linhasCarregadas(), clientes);

        // Our own save, not yet committed (the other thread cannot see it),
        // then committed as the pages commit.
        IBQuery nosso(b.tr);
        nosso.setSQL(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values ('Grampeador 26/6', 'GRA-1')"));
        nosso.ExecSQL();
        QCOMPARE(buscas.produtosPorNome.pesquisar(QStringLiteral("grampeador")).total(), 1);
        QCOMPARE(buscas.produtosPorReferencia.pesquisar(QStringLiteral("gra-")).total(), 1);
        b.tr.CommitRetaining();
        QCOMPARE(buscas.produtosPorNome.pesquisar(QStringLiteral("grampeador")).total(), 1);
        QVERIFY(!buscas.produtosPorNome.carregando());
        QCOMPARE(fotoDasBuscas(buscas, QStringLiteral("a")), fotoDosComandos(b.tr, QStringLiteral("a")));
    }

    // Changes are written over the memory of names earlier changes left: a
    // result still held keeps listing what it found, while the memory of
    // those let go is used again.
    void heldResultsKeepTheirRowsThroughLaterChanges()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr, true);
        buscas.carregarTodas();
        QVERIFY(cargasTerminadas(buscas));
        OutraEstacao outra(b);
        const QString lima = QStringLiteral("lima");
        const QString tipo = QStringLiteral("C");
        std::vector<std::pair<ResultadoBusca, QStringList>> guardados;
        const ResultadoBusca primeiro = buscas.clientes.pesquisar(lima, tipo);
        guardados.emplace_back(primeiro, nomesListados(primeiro));
        for (int i = 0; i < 8; ++i) {
            outra.executar(
                QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Lima Nova %1', 'BA')").arg(i));
            const ResultadoBusca r = buscas.clientes.pesquisar(lima, tipo);
            QVERIFY(!r.pendente());
            QCOMPARE(r.total(), guardados.front().second.size() + i + 1);
            // Every other result is let go at once.
            if (i % 2 == 0)
                guardados.emplace_back(r, nomesListados(r));
        }
        for (const auto &[r, nomes] : guardados)
            QCOMPARE(nomesListados(r), nomes);
        QCOMPARE(fotoDasBuscas(buscas, lima), fotoDosComandos(b.tr, lima));
    }

    // Changes of other connections, each kind of them, committed in any
    // order: after each commit the next search lists exactly what the
    // statements list, from the names held (never pending) and row by row.
    // A transaction that took its change number first but commits last is
    // found all the same; names equal to others take the statements' place
    // among them.
    void changesAreAppliedRowByRowInAnyOrderOfCommit()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr, true);
        buscas.carregarTodas();
        QVERIFY(cargasTerminadas(buscas));
        const QStringList textos = {QStringLiteral("a"), QStringLiteral("silva"), QStringLiteral("lima"),
                                    QStringLiteral("can"), QStringLiteral("zz")};
        const auto confere = [&](const char *passo) {
            for (const QString &t : textos) {
                QVERIFY2(!algumaPendente(buscas, t), passo);
                QVERIFY2(fotoDasBuscas(buscas, t) == fotoDosComandos(b.tr, t), passo);
            }
            QVERIFY2(!buscas.carregando(), passo);
        };
        confere("loaded");

        OutraEstacao primeira(b), segunda(b);
        IBTransaction lenta(&primeira.db), rapida(&segunda.db);
        lenta.StartTransaction();
        rapida.StartTransaction();
        IBQuery l(lenta), r(rapida);
        // The slow one changes first (the lower number) and commits last.
        l.setSQL(QStringLiteral("update CADASTRO set NOME = 'Maria da Silva' where NOME = 'Paulo Lima'"));
        l.ExecSQL();
        l.setSQL(QStringLiteral("insert into PRODUTOS (NOME, REFERENCIA) values ('Canivete', 'CAN-77')"));
        l.ExecSQL();
        r.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Maria da Silva', 'SE')"));
        r.ExecSQL();
        r.setSQL(QStringLiteral("delete from PRODUTOS where REFERENCIA = 'CAN-01'"));
        r.ExecSQL();
        confere("none committed");
        rapida.Commit();
        confere("the later one committed");
        lenta.Commit();
        confere("the earlier one committed last");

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
            primeira.executar(QString::fromUtf8(m));
            confere(m);
        }
    }

    // This connection's own changes are listed at once, and no longer once
    // rolled back.
    void ownRolledBackChangesGo()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr, true);
        buscas.carregarTodas();
        QVERIFY(cargasTerminadas(buscas));
        IBQuery nosso(b.tr);
        nosso.setSQL(QStringLiteral("update CADASTRO set NOME = 'Paulo Lima Souza' where NOME = 'Paulo Lima'"));
        nosso.ExecSQL();
        nosso.setSQL(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Lima Temporária')"));
        nosso.ExecSQL();
        QCOMPARE(fotoDasBuscas(buscas, QStringLiteral("lima")), fotoDosComandos(b.tr, QStringLiteral("lima")));
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Lima Temporária"), QStringLiteral("Paulo Lima Souza"),
                              QStringLiteral("ana paula lima")}));
        b.tr.RollbackRetaining();
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList({QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")}));
        QCOMPARE(fotoDasBuscas(buscas, QStringLiteral("a")), fotoDosComandos(b.tr, QStringLiteral("a")));
    }

    // Change rows folded away before this search applied them: the names
    // are loaded whole again (pending meanwhile), and list what the
    // statements list.
    void changesFoldedAwayUnseenLoadAgain()
    {
        Banco b;
        registrosDeBusca(b);
        BuscasCadastro buscas(&b.tr, true);
        buscas.carregarTodas();
        QVERIFY(cargasTerminadas(buscas));
        QVERIFY(!algumaPendente(buscas, QStringLiteral("lima")));
        OutraEstacao outra(b);
        outra.executar(QStringLiteral("insert into CADASTRO (TIPO, NOME) values ('C', 'Carla Lima')"));
        // Another workstation folds them (its rows older than any running transaction).
        outra.executar(
            QStringLiteral("insert into BUSCAS_MUDANCA (TABELA, TRANSACAO, VERSAO) "
                           "select 'CADASTRO', 0, sum(VERSAO) from BUSCAS_MUDANCA where TABELA = 'CADASTRO'"));
        outra.executar(QStringLiteral("delete from BUSCAS_MUDANCA where TABELA = 'CADASTRO' and TRANSACAO <> 0"));
        outra.executar(QStringLiteral("delete from BUSCAS_CHAVE where TABELA = 'CADASTRO'"));
        QVERIFY(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C")).pendente());
        QVERIFY(cargasTerminadas(buscas));
        QCOMPARE(nomesListados(buscas.clientes.pesquisar(QStringLiteral("lima"), QStringLiteral("C"))),
                 QStringList(
                     {QStringLiteral("Carla Lima"), QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")}));
    }

    // The copy on disk holds every field of the names and the state they
    // were brought up to (changes committed and a sum folded away), is the
    // owner's alone, and is named apart for another register or another
    // database.
    void copyOnDiskKeepsEveryField()
    {
        Banco b;
        registrosDeBusca(b);
        OutraEstacao outra(b);
        outra.executar(
            QStringLiteral("insert into BUSCAS_MUDANCA (TABELA, TRANSACAO, VERSAO) "
                           "select 'CADASTRO', 0, sum(VERSAO) from BUSCAS_MUDANCA where TABELA = 'CADASTRO'"));
        outra.executar(QStringLiteral("delete from BUSCAS_MUDANCA where TABELA = 'CADASTRO' and TRANSACAO <> 0"));
        outra.executar(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('T', 'Carla Lima', 'SE')"));
        QTemporaryDir pasta;
        IBTransaction tr(&b.db);
        tr.StartTransaction();
        const IdentidadeBanco identidade = lerIdentidade(tr, b.db.DatabaseName());
        QCOMPARE(identidade.conexao, b.db.DatabaseName());
        QVERIFY(!identidade.criacao.isEmpty());
        for (const DefinicaoBusca *definicao : {&DefinicaoClientes, &DefinicaoProdutos}) {
            const MemoriaBusca m = carregarInteira(tr, *definicao);
            const LinhasBusca &l = *m.linhas;
            QVERIFY(l.tamanho() > 3);
            const QString arquivo = caminhoDaCopia(pasta.path(), identidade.conexao, *definicao);
            QVERIFY(gravarCopia(arquivo, *definicao, identidade, l, m.estado));
            const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther;
            QCOMPARE(QFile::permissions(arquivo) & outros, QFileDevice::Permissions());
            QCOMPARE(QFile::permissions(QFileInfo(arquivo).absolutePath()) & outros, QFileDevice::Permissions());

            const std::optional<CopiaBusca> c = lerCopia(arquivo, *definicao, identidade);
            QVERIFY(c);
            const LinhasBusca &lida = *c->linhas;
            QCOMPARE(lida.colunas, l.colunas);
            QCOMPARE(lida.colunaDaOrdem, l.colunaDaOrdem);
            QCOMPARE(lida.ordemConhecida, l.ordemConhecida);
            QCOMPARE(lida.chaves, l.chaves);
            QCOMPARE(lida.registros, l.registros);
            QCOMPARE(lida.grupos, l.grupos);
            QCOMPARE(lida.nomesGrupo, l.nomesGrupo);
            QCOMPARE(lida.busca.texto, l.busca.texto);
            QCOMPARE(lida.busca.inicios, l.busca.inicios);
            QCOMPARE(lida.exibidas.size(), l.exibidas.size());
            for (size_t k = 0; k < l.exibidas.size(); ++k) {
                QCOMPARE(lida.exibidas[k].texto, l.exibidas[k].texto);
                QCOMPARE(lida.exibidas[k].inicios, l.exibidas[k].inicios);
            }
            QCOMPARE(c->estado.assinatura.contagem, m.estado.assinatura.contagem);
            QCOMPARE(c->estado.assinatura.soma, m.estado.assinatura.soma);
            QCOMPARE(c->estado.transacoes, m.estado.transacoes);
            QCOMPARE(c->estado.dobradas, m.estado.dobradas);
            IBQuery mudancas(tr);
            mudancas.setSQL(sqlMudancas());
            QVERIFY(copiaAtual(c->estado, lerMudancas(mudancas, *definicao)));
            QVERIFY(mesmoEstado(c->estado, m.estado));
        }
        // The customers' state had both: the row folded and a transaction since.
        const MemoriaBusca clientes = carregarInteira(tr, DefinicaoClientes);
        QVERIFY(clientes.estado.dobradas > 0);
        QVERIFY(!clientes.estado.transacoes.empty());
        QVERIFY(caminhoDaCopia(pasta.path(), identidade.conexao, DefinicaoClientes) !=
                caminhoDaCopia(pasta.path(), identidade.conexao, DefinicaoProdutos));
        QVERIFY(caminhoDaCopia(pasta.path(), identidade.conexao, DefinicaoClientes) !=
                caminhoDaCopia(pasta.path(), identidade.conexao + QLatin1Char('2'), DefinicaoClientes));
    }

    // A copy cut, damaged or of something else is read as no copy at all,
    // without a crash: the search loads whole as without one, lists what the
    // statement lists, and the copy is written anew.
    void damagedCopiesAreIgnored()
    {
        Banco b;
        registrosDeBusca(b);
        IBTransaction tr(&b.db);
        tr.StartTransaction();
        const IdentidadeBanco identidade = lerIdentidade(tr, b.db.DatabaseName());
        const MemoriaBusca clientes = carregarInteira(tr, DefinicaoClientes);
        const MemoriaBusca produtos = carregarInteira(tr, DefinicaoProdutos);
        tr.Commit();
        // Each damage: the names written so, then the file's bytes changed so,
        // or the copy written for another database or register.
        struct Dano {
            const char *nome;
            std::function<void(LinhasBusca &)> nasLinhas = {};
            std::function<void(QByteArray &)> nosBytes = {};
            IdentidadeBanco identidade = {};
            bool outroRegistro = false;
        };
        const IdentidadeBanco outroBanco{identidade.conexao + QStringLiteral(".bak"), identidade.criacao};
        const IdentidadeBanco refeito{identidade.conexao, QStringLiteral("2001-01-01 00:00:00.0000")};
        const Dano danos[] = {
            {"empty", {}, [](QByteArray &a) { a.clear(); }},
            {"cut in the mark", {}, [](QByteArray &a) { a.truncate(5); }},
            {"cut in the head", {}, [](QByteArray &a) { a.truncate(40); }},
            {"cut at a third", {}, [](QByteArray &a) { a.truncate(a.size() / 3); }},
            {"cut in half", {}, [](QByteArray &a) { a.truncate(a.size() / 2); }},
            {"one byte short", {}, [](QByteArray &a) { a.chop(1); }},
            {"one byte more", {}, [](QByteArray &a) { a.append('\0'); }},
            {"another mark", {}, [](QByteArray &a) { a[0] = 'X'; }},
            {"another version", {}, [](QByteArray &a) { a[8] = char(a[8] + 1); }},
            {"the head overwritten", {}, [](QByteArray &a) { a.replace(12, 200, QByteArray(200, '\xFF')); }},
            {"a text ending past the texts", [](LinhasBusca &l) { l.busca.inicios.back() += 2; }},
            {"a text beginning past the texts",
             [](LinhasBusca &l) { l.exibidas[1].inicios[1] = l.exibidas[1].texto.size() + 10; }},
            {"texts going back", [](LinhasBusca &l) { std::swap(l.exibidas[0].inicios[1], l.exibidas[0].inicios[2]); }},
            {"a searched text without its end",
             [](LinhasBusca &l) { l.busca.texto[l.busca.inicios[1] - 1] = QLatin1Char('X'); }},
            {"a kind out of range", [](LinhasBusca &l) { l.grupos[1] = quint8(l.nomesGrupo.size()); }},
            {"no kind names", [](LinhasBusca &l) { l.nomesGrupo.clear(); }},
            {"the order column out of range", [](LinhasBusca &l) { l.colunaDaOrdem = int(l.colunas.size()); }},
            {"a shown column's texts missing", [](LinhasBusca &l) { l.exibidas.pop_back(); }},
            {"a record number missing", [](LinhasBusca &l) { l.registros.pop_back(); }},
            {"a kind missing", [](LinhasBusca &l) { l.grupos.pop_back(); }},
            {"another database", {}, {}, outroBanco},
            {"the database made anew", {}, {}, refeito},
            {"another register", {}, {}, {}, true},
        };
        const QString arquivo = copiaDosClientes(b);
        for (const Dano &d : danos) {
            LinhasBusca linhas = d.outroRegistro ? *produtos.linhas : *clientes.linhas;
            if (d.nasLinhas)
                d.nasLinhas(linhas);
            QFile::remove(arquivo);
            QVERIFY2(gravarCopia(arquivo, d.outroRegistro ? DefinicaoProdutos : DefinicaoClientes,
                                 d.identidade.conexao.isEmpty() ? identidade : d.identidade, linhas, clientes.estado),
                     d.nome);
            if (d.nosBytes) {
                QFile f(arquivo);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QByteArray bytes = f.readAll();
                f.close();
                d.nosBytes(bytes);
                QVERIFY(QFile::remove(arquivo));
                QVERIFY(writeFileAtomically(arquivo, bytes));
            }
            QVERIFY2(!lerCopia(arquivo, DefinicaoClientes, identidade), d.nome);

            {
                Execucao e(b, true);
                QVERIFY2(!e.primeiraResposta(QStringLiteral("a")).pendente(), d.nome);
                QVERIFY2(!e.clientes.daCopia(), d.nome);
                for (const QString texto : {"a", "lima", "zz"})
                    QVERIFY2(chavesDoResultado(e.clientes.pesquisar(texto, QStringLiteral("C"))) ==
                                 clientesDaConsulta(b.tr, texto),
                             d.nome);
                QVERIFY2(cargaTerminada(e.clientes), d.nome);
                QVERIFY2(e.portao->entregues() == 0, d.nome);
            }
            QVERIFY2(lerCopia(arquivo, DefinicaoClientes, identidade), d.nome);
        }
        // Something else than a file where the copy goes: nothing read, nothing waited for.
        QVERIFY(QFile::remove(arquivo));
        QVERIFY(QDir().mkdir(arquivo));
        QVERIFY(!lerCopia(arquivo, DefinicaoClientes, identidade));
        QVERIFY(QDir().rmdir(arquivo));
        QCOMPARE(::mkfifo(QFile::encodeName(arquivo).constData(), 0600), 0);
        QVERIFY(!lerCopia(arquivo, DefinicaoClientes, identidade));
        QVERIFY(QFile::remove(arquivo));
    }

    // A copy left behind by other workstations' changes since is brought up
    // to date from the change rows on the loader thread, before its whole
    // load: what the loader hands over is what a whole load reads now (rows
    // and state), and the search answers from it (still held at the gate)
    // what the statement lists. Changes it never applied folded away since,
    // or more rows changed than are read again one by one, leave it unused:
    // the search waits for the whole load. Each row: the transactions
    // committed elsewhere (each a list of statements), whether the change
    // rows are folded away after them, whether the copy is used, and the
    // names a search for a text lists.
    void copiesLeftBehind_data()
    {
        QTest::addColumn<QList<QStringList>>("transacoes");
        QTest::addColumn<bool>("dobrar");
        QTest::addColumn<bool>("usada");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("listados");
        const QString lima = QStringLiteral("lima");
        const auto lote = [](size_t linhas) {
            return QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) select first %1 'C', "
                                  "'Lote ' || row_number() over (), 'BA' from RDB$TYPES a cross join RDB$TYPES b")
                .arg(linhas);
        };
        QTest::newRow("a change committed elsewhere: brought up to date")
            << QList<QStringList>{{QStringLiteral("update CADASTRO set NOME = 'Carla Lima Dias' "
                                                  "where NOME = 'Carla Lima'")}}
            << false << true << lima
            << QStringList{QStringLiteral("Carla Lima Dias"), QStringLiteral("Paulo Lima"),
                           QStringLiteral("ana paula lima")};
        QTest::newRow("an insert elsewhere: brought up to date")
            << QList<QStringList>{{QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) "
                                                  "values ('C', 'Bruna Lima', 'SE')")}}
            << false << true << lima
            << QStringList{QStringLiteral("Bruna Lima"), QStringLiteral("Carla Lima"), QStringLiteral("Paulo Lima"),
                           QStringLiteral("ana paula lima")};
        QTest::newRow("a name moved in the list order: brought up to date")
            << QList<QStringList>{{QStringLiteral("update CADASTRO set NOME = 'Abel Lima' "
                                                  "where NOME = 'ana paula lima'")}}
            << false << true << lima
            << QStringList{QStringLiteral("Abel Lima"), QStringLiteral("Carla Lima"), QStringLiteral("Paulo Lima")};
        QTest::newRow("a delete elsewhere: brought up to date")
            << QList<QStringList>{{QStringLiteral("delete from CADASTRO where NOME = 'Paulo Lima'")}} << false << true
            << lima << QStringList{QStringLiteral("Carla Lima"), QStringLiteral("ana paula lima")};
        QTest::newRow("several transactions elsewhere: brought up to date")
            << QList<QStringList>{{QStringLiteral(
                                       "insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Bruna Lima', 'SE')"),
                                   QStringLiteral("update CADASTRO set NOME = 'Zeca Lima' where NOME = 'Paulo Lima'")},
                                  {QStringLiteral("delete from CADASTRO where NOME = 'Carla Lima'")},
                                  {QStringLiteral(
                                       "update CADASTRO set NOME = 'Lima Maria' where NOME = 'Maria da Silva'"),
                                   QStringLiteral("update CADASTRO set TIPO = 'T' where NOME = 'ana paula lima'")}}
            << false << true << lima
            << QStringList{QStringLiteral("Bruna Lima"), QStringLiteral("Lima Maria"), QStringLiteral("Zeca Lima")};
        QTest::newRow("as many rows changed as are read again: brought up to date")
            << QList<QStringList>{{lote(LimiteReleitura)}} << false << true << QStringLiteral("lote 200")
            << QStringList{QStringLiteral("Lote 200"), QStringLiteral("Lote 2000")};
        QTest::newRow("more rows changed than are read again: not used")
            << QList<QStringList>{{lote(LimiteReleitura + 1)}} << false << false << QStringLiteral("lote 200")
            << QStringList{QStringLiteral("Lote 200"), QStringLiteral("Lote 2000"), QStringLiteral("Lote 2001")};
        QTest::newRow("changes it applied folded away: used")
            << QList<QStringList>{} << true << true << lima
            << QStringList{QStringLiteral("Carla Lima"), QStringLiteral("Paulo Lima"),
                           QStringLiteral("ana paula lima")};
        QTest::newRow("a change it never applied folded away: not used")
            << QList<QStringList>{{QStringLiteral("update CADASTRO set NOME = 'Carla Lima Dias' "
                                                  "where NOME = 'Carla Lima'")}}
            << true << false << lima
            << QStringList{QStringLiteral("Carla Lima Dias"), QStringLiteral("Paulo Lima"),
                           QStringLiteral("ana paula lima")};
    }

    void copiesLeftBehind()
    {
        QFETCH(QList<QStringList>, transacoes);
        QFETCH(bool, dobrar);
        QFETCH(bool, usada);
        QFETCH(QString, texto);
        QFETCH(QStringList, listados);
        Banco b;
        registrosDeBusca(b);
        OutraEstacao outra(b);
        outra.executar(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Carla Lima', 'BA')"));
        b.tr.Commit();
        b.tr.StartTransaction();
        Execucao::carregarEGravar(b);
        const QString arquivo = copiaDosClientes(b);
        {
            IBTransaction tr(&b.db);
            tr.StartTransaction();
            const std::optional<CopiaBusca> antes =
                lerCopia(arquivo, DefinicaoClientes, lerIdentidade(tr, b.db.DatabaseName()));
            tr.Commit();
            QVERIFY(antes);
            QVERIFY(!antes->estado.transacoes.empty());
        }
        for (const QStringList &comandos : transacoes) {
            IBTransaction escrita(&outra.db);
            escrita.StartTransaction();
            IBQuery q(escrita);
            for (const QString &c : comandos) {
                q.setSQL(c);
                q.ExecSQL();
            }
            escrita.Commit();
        }
        if (dobrar) {
            // Folded up to the oldest transaction running: this connection's, begun after the changes.
            b.tr.Commit();
            b.tr.StartTransaction();
            dobrarMudancas(&outra.db);
            QCOMPARE(b.valor(QStringLiteral("select count(*) from BUSCAS_MUDANCA where TABELA = 'CADASTRO'")),
                     QStringLiteral("1"));
        }
        // The copy the last run left, written back once the loader thread
        // asked alone below has loaded whole (which writes it anew).
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray copia = f.readAll();
        f.close();

        {
            IBTransaction tr(&b.db);
            tr.StartTransaction();
            const MemoriaBusca inteira = carregarInteira(tr, DefinicaoClientes);
            tr.Commit();
            PrimeiraEntrega entrega(b);
            QCOMPARE(entrega.memoria.daCopia, usada);
            QCOMPARE(entrega.portao->entregues(), usada ? 1 : 0);
            QCOMPARE(linhasComoTexto(*entrega.memoria.linhas), linhasComoTexto(*inteira.linhas));
            QVERIFY(mesmoEstado(entrega.memoria.estado, inteira.estado));
        }
        QVERIFY(QFile::remove(arquivo));
        QVERIFY(writeFileAtomically(arquivo, copia));

        Execucao e(b, true);
        const ResultadoBusca r = e.primeiraResposta(texto);
        QVERIFY(!r.pendente());
        QCOMPARE(e.clientes.daCopia(), usada);
        QCOMPARE(e.portao->entregues(), usada ? 1 : 0);
        QCOMPARE(nomesListados(r), listados);
        QCOMPARE(chavesDoResultado(r), clientesDaConsulta(b.tr, texto));
        for (const QString outro : {"a", "lima", "silva", "zz"})
            QCOMPARE(chavesDoResultado(e.clientes.pesquisar(outro, QStringLiteral("C"))),
                     clientesDaConsulta(b.tr, outro));
        QCOMPARE(e.clientes.daCopia(), usada);
        e.portao->abrir();
        QVERIFY(cargaTerminada(e.clientes));
        QCOMPARE(chavesDoResultado(e.clientes.pesquisar(texto, QStringLiteral("C"))), clientesDaConsulta(b.tr, texto));
        QVERIFY(!e.clientes.daCopia());
    }

    // The program started again over the same database answers from the copy
    // the last run's loads left (the window's searches write it), before its
    // own whole load ends: the same rows as the statement, changes committed
    // since the copy was handed over applied to it like to any names held;
    // then the whole load replaces it, and its names are written to the copy.
    void restartAnswersFromTheCopy()
    {
        Banco b;
        registrosDeBusca(b);
        b.tr.Commit();
        b.tr.StartTransaction();
        {
            BuscasCadastro buscas(&b.tr, true);
            buscas.carregarTodas();
            QVERIFY(cargasTerminadas(buscas));
        }
        // A run that finds the copy holding what it loads leaves the file as it is.
        const auto arquivoDaCopia = [&] {
            struct stat s {};
            return ::stat(QFile::encodeName(copiaDosClientes(b)).constData(), &s) == 0 ? qint64(s.st_ino) : -1;
        };
        const qint64 gravada = arquivoDaCopia();
        QVERIFY(gravada >= 0);
        Execucao::carregarEGravar(b);
        QCOMPARE(arquivoDaCopia(), gravada);

        Execucao e(b, true);
        const QString lima = QStringLiteral("lima");
        ResultadoBusca primeira = e.primeiraResposta(lima);
        QVERIFY(!primeira.pendente());
        QVERIFY(e.clientes.daCopia());
        QVERIFY(e.clientes.carregando());
        QCOMPARE(e.portao->entregues(), 1);
        QCOMPARE(chavesDoResultado(primeira), clientesDaConsulta(b.tr, lima));
        const QStringList achados = {QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")};
        QCOMPARE(nomesListados(primeira), achados);

        // Changes elsewhere, each written over the memory of names an earlier
        // one left: the copy's names too, once the first answer lets go of them.
        OutraEstacao outra(b);
        outra.executar(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) values ('C', 'Carla Lima', 'BA')"));
        ResultadoBusca r = e.clientes.pesquisar(lima, QStringLiteral("C"));
        QVERIFY(!r.pendente());
        QVERIFY(e.clientes.daCopia());
        QCOMPARE(nomesListados(r), QStringList({QStringLiteral("Carla Lima"), QStringLiteral("Paulo Lima"),
                                                QStringLiteral("ana paula lima")}));
        const QStringList ufs = {QStringLiteral("SE"), QStringLiteral("AM"), QStringLiteral("PB"),
                                 QStringLiteral("RJ"), QStringLiteral("SP"), QStringLiteral("AL")};
        for (int i = 0; i < ufs.size(); ++i) {
            if (i == 3) {
                QCOMPARE(nomesListados(primeira), achados);
                primeira = ResultadoBusca();
            }
            outra.executar(QStringLiteral("update CADASTRO set NOME = 'Carla Lima %1', UF = '%2' "
                                          "where NOME starting 'Carla Lima'")
                               .arg(i)
                               .arg(ufs[i]));
            for (const QString texto : {"lima", "a", "carla lima"})
                QCOMPARE(chavesDoResultado(e.clientes.pesquisar(texto, QStringLiteral("C"))),
                         clientesDaConsulta(b.tr, texto));
            QVERIFY(e.clientes.daCopia());
        }
        QCOMPARE(e.clientes.pesquisar(QStringLiteral("carla"), QStringLiteral("C"))
                     .linhas(0, 1, {QStringLiteral("NOME"), QStringLiteral("UF")})
                     .at(0)
                     .valores,
                 QStringList({QStringLiteral("Carla Lima 5"), QStringLiteral("AL")}));

        e.portao->abrir();
        QVERIFY(cargaTerminada(e.clientes));
        for (const QString texto : {"lima", "a", "silva", "zz"}) {
            QCOMPARE(chavesDoResultado(e.clientes.pesquisar(texto, QStringLiteral("C"))),
                     clientesDaConsulta(b.tr, texto));
            QVERIFY(!e.clientes.daCopia());
        }
        e.carga->parar();
        QVERIFY(arquivoDaCopia() != gravada);
        IBTransaction tr(&b.db);
        tr.StartTransaction();
        const std::optional<CopiaBusca> depois =
            lerCopia(copiaDosClientes(b), DefinicaoClientes, lerIdentidade(tr, b.db.DatabaseName()));
        QVERIFY(depois);
        IBQuery mudancas(tr);
        mudancas.setSQL(sqlMudancas());
        QVERIFY(copiaAtual(depois->estado, lerMudancas(mudancas, DefinicaoClientes)));
    }

    // A whole load that fails after handing the copy over (its connection
    // cut while it waits at the gate) takes the copy's names with it: the
    // search loads in its own transaction and lists what the statement lists.
    void copyNamesGoWhenTheirLoadFails()
    {
        Banco b;
        registrosDeBusca(b);
        b.tr.Commit();
        b.tr.StartTransaction();
        Execucao::carregarEGravar(b);
        OutraEstacao outra(b);
        Execucao e(b, true);
        const QString lima = QStringLiteral("lima");
        QVERIFY(!e.primeiraResposta(lima).pendente());
        QVERIFY(e.clientes.daCopia());
        const QString nossa = b.valor(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        outra.executar(QStringLiteral("delete from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                      "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$ATTACHMENT_ID <> %1")
                           .arg(nossa));
        e.portao->abrir();
        QVERIFY(cargaTerminada(e.clientes));
        const ResultadoBusca r = e.clientes.pesquisar(lima, QStringLiteral("C"));
        QVERIFY(!r.pendente());
        QVERIFY(!e.clientes.daCopia());
        QCOMPARE(chavesDoResultado(r), clientesDaConsulta(b.tr, lima));
        QCOMPARE(nomesListados(r), QStringList({QStringLiteral("Paulo Lima"), QStringLiteral("ana paula lima")}));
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
