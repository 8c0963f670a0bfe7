// The three register pages driven through the real main window (offscreen,
// by object name, scripted dialogs) over a fresh embedded database: create,
// search, pick, edit and save an issuer, a customer, a carrier and a product;
// the refusals and their messages; the rows read back with the registers' own
// statements.

#include "JanelaTeste.h"

#include "core/cadastros/BuscaCadastro.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBDatabase.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/cadastros/ListaResultados.h"
#include "ui/cadastros/NomesPaginaCliente.h"
#include "ui/cadastros/NomesPaginaEmitente.h"
#include "ui/cadastros/NomesPaginaProduto.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <map>
#include <memory>

namespace {

// The deferred save waits no time in tests.
struct SemEspera final : FonteAleatoria {
    // Zero is below any positive bound, so it is a legal draw whatever range the caller asks for.
    // The result is also the same in each run, so no test depends on chance.
    int abaixoDe(int) const override { return 0; }
};

// The statements the registers read themselves with.
const char *const SqlEmitentes =
    "Select PATH_ARQUIVOS, EMAIL, COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, INSC_EST, LOGRADOURO, NRO, "
    "NOME_FANTASIA, CNAE, INSC_MUNICIPAL, COMPLEMENTO, BAIRRO, CEP, TELEFONE, COD_SINTEGRA_INFO, \n"
    "PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, NUM_PROX_NF, MODELO_NF, SERIE_NF, LOGO_PATH from "
    "SINTEGRA_INFO where COD_SINTEGRA_INFO <> 0 and UPPER(NOME_CONTRIBUINTE) LIKE UPPER(:1)\n order by "
    "NOME_CONTRIBUINTE";
// Customers and carriers share CADASTRO and are told apart by TIPO, 'C' or 'T'. This statement
// therefore has a second parameter, and linhas has to be called with a type when it runs it. The
// order by NOME matters too: the customer list tests compare the grid with this result row by row.
const char *const SqlCadastro =
    "Select NOME, ENDERECO, REFERENCIA, BAIRRO, CIDADE, CGCCPF, INSCEST, FONE, CEP, UF, EMAIL,\n"
    "NRO, CODCLI, PAIS, UF, CIDADE, COD_PAIS, COD_UF, COD_CIDADE, INDIE_CLIENTE from CADASTRO where CODCLI <> 0 and "
    "UPPER(NOME) LIKE UPPER(:1) and TIPO = :TIPO\norder by NOME";
// Ordered by the product's code, not its name. The pattern is matched against NOME only, so a row
// cannot be looked up here by its reference, although the page itself can search by it.
const char *const SqlProdutos =
    "Select COD_PRODUTOS, REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, ALIQUOTA_IPI, ALIQUOTA_ICMS, "
    "ALIQUOTA_COFINS, CEST from PRODUTOS where COD_PRODUTOS <> 0 and UPPER(NOME) LIKE UPPER(:1)\n order by "
    "COD_PRODUTOS";

using Linha = std::map<QString, QString>;

// A main window over a fresh database, shown and active, every prompt scripted.
struct Janela : JanelaTeste {
    // Holds the files a test makes, such as the issuer's logo, and is where the issuer's NF-e
    // folder is created by the save. Each Janela has its own, so a folder made in one test is not
    // found by the next.
    TempProgramFolder pasta;
    ScopedDialogs sd;
    TestDatabaseFile banco;
    // Installed by address in the constructor, so it has to live as long as the window can still
    // draw from it. The destructor takes the pointer out again before this member dies.
    SemEspera semEspera;

    Janela()
    {
        // The connection comes first and the window is shown last, so that by the time the window
        // can react to anything both the database and the zero random source are in place.
        conectar(banco.path());
        instalarFonteAleatoria(&semEspera);
        mostrar();
    }
    ~Janela()
    {
        // Reset here, while this struct's members still exist. Base class members are destroyed
        // after those of the derived class, so without this line it would outlive the scripted
        // dialogs, the database file and the random source declared above.
        w.reset();
        // Without this the installed pointer would refer to a destroyed member as soon as the test
        // ends, and the next code to draw a number would read freed memory.
        instalarFonteAleatoria(nullptr);
    }
    QStringList itens(const char *nome)
    {
        // The texts are collected in the order the list shows them, which is what the alphabetical
        // order test compares. An empty list gives an empty result.
        QStringList out;
        auto *l = c<QComboBox>(nome);
        for (int i = 0; i < l->count(); ++i)
            out << l->itemText(i);
        return out;
    }
    // The rows of a register statement read by another transaction.
    std::vector<Linha> linhas(const char *sql, const QString &padrao, const QString &tipo = QString())
    {
        // A transaction of its own sees only what has been committed. If the window's transaction
        // were used, a row that the page had written but not committed would be found as well, and
        // a save that forgets its commit would pass.
        IBTransaction leitura(&dm.IBDatabase1);
        IBQuery q(leitura);
        q.setSQL(QString::fromUtf8(sql));
        q.ParamByName("1").AsString(padrao);
        // Only the CADASTRO statement has a TIPO parameter. For the issuer and product statements
        // the caller leaves the type out and nothing is bound.
        if (!tipo.isEmpty())
            q.ParamByName("TIPO").AsString(tipo);
        return registros(q);
    }
    // `sql` run and committed through a connection of its own, as another workstation would.
    void deOutraEstacao(const QString &sql)
    {
        // A second connection to the same database, with the name and parameters copied from the
        // window's, so that its changes reach the window only as those of another program would:
        // through the committed rows and the change count.
        IBDatabase outra;
        outra.setDatabaseName(dm.IBDatabase1.DatabaseName());
        outra.Params() = dm.IBDatabase1.Params();
        outra.Open();
        // Committed before the change is counted. A window that notices the new count and reads
        // again must already find the rows; counted first, it could read the old ones and take
        // itself to be up to date.
        executeCommitted(outra, sql);
        // Counted as its saves count them.
        for (const char *tabela : {"SINTEGRA_INFO", "CADASTRO", "PRODUTOS"})
            if (sql.contains(QLatin1String(tabela), Qt::CaseInsensitive))
                contarMudanca(outra, tabela);
    }
    // The texts gather until the dialogs are cleared. A test that compares the whole list
    // therefore calls sd.d.clear() before the click it is about, or is sure that nothing has been
    // said since the last clear.
    QStringList mensagens() const { return sd.d.texts(); }
    // Tells whether the label of a required field is marked as not filled. What is tested is the
    // bold font, which the refused save sets and a later successful one takes away, as the issuer
    // test shows with "Número".
    bool vermelho(const QString &rotulo)
    {
        // Only the labels of the page now in front are searched, since the same caption can stand
        // on more than one page. The text must be followed at once by '<', the start of the markup
        // after the caption, so that "Número" does not match a longer caption beginning with the
        // same word.
        for (QLabel *l :
             controle<QTabWidget>(&*w, NomesJanela::moldura::Paginas)->currentWidget()->findChildren<QLabel *>())
            if (l->property("obrigatorio").toBool() && l->text().startsWith(rotulo.toHtmlEscaped() + QLatin1Char('<')))
                return l->font().bold();
        // A caption that is not found also gives false, like a label that is there and not bold.
        // The warning in the test log is what tells the two apart, which matters most for the
        // checks that expect false.
        qWarning("no required label %s", qPrintable(rotulo));
        return false;
    }
};

// One issuer that the page accepts as it stands. The tests copy it, change the one value they are
// about and pass it to preencherEmitente, so a refusal can only come from that change. Some values
// depend on others: the registration belongs to the state chosen there, and the CNAE needs the
// municipal registration.
struct EmitenteTela {
    QString nome = QStringLiteral("Comercial Exemplo Ltda");
    QString fantasia = QStringLiteral("Exemplo");
    // The last two digits are the CNPJ check digits. The weighted sum of 112223330001 is 102,
    // which leaves 3 when divided by 11, and 11 - 3 = 8; with that 8 appended the sum is 120,
    // which leaves 10, and 11 - 10 = 1. So 81 is right, and the 82 used by the refusal test is
    // not.
    QString cnpj = QStringLiteral("11222333000181");
    QString ie = QStringLiteral("123456748"); // Bahia, the state's own example
    QString im = QStringLiteral("998877");
    QString cnae = QStringLiteral("4751201");
    QString fone = QStringLiteral("7133334444");
    QString email = QStringLiteral("nfe@exemplo.com.br");
    QString rua = QStringLiteral("Rua das Flores");
    QString numero = QStringLiteral("120");
    QString complemento = QStringLiteral("sala 2");
    QString bairro = QStringLiteral("Centro");
    QString cep = QStringLiteral("40000000");
    QString modelo = QStringLiteral("55");
    QString serie = QStringLiteral("1");
};

// A small picture a DANFE can show, written to `caminho` (its format by the name).
QString logoValido(const QString &caminho)
{
    // The size is well under the limits for a report picture, so the save has no reason to refuse
    // it. A new QImage holds undefined pixels until it is filled.
    QImage imagem(60, 30, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    // Stops the whole run at once. If the test went on, the lost file would show up later as a
    // refused save with a message about the logo, far from the cause.
    if (!imagem.save(caminho))
        qFatal("cannot write %s", qPrintable(caminho));
    return caminho;
}

// Fills the whole issuer page, which has to be open for entry already, because its fields are
// disabled while browsing. The values go in by key where the field's own filter should see them.
// The logo and the folder are set directly, as the choosing buttons would leave them. An empty
// logo is allowed here and makes the save say that none was selected.
void preencherEmitente(Janela &j, const EmitenteTela &e, const QString &pasta, const QString &logo)
{
    j.digitar(NomesPaginaEmitente::emitente::Nome, e.nome);
    j.digitar(NomesPaginaEmitente::emitente::Fantasia, e.fantasia);
    j.digitar(NomesPaginaEmitente::emitente::Cnpj, e.cnpj);
    j.digitar(NomesPaginaEmitente::emitente::InscricaoEstadual, e.ie);
    j.digitar(NomesPaginaEmitente::emitente::InscricaoMunicipal, e.im);
    j.digitar(NomesPaginaEmitente::emitente::Cnae, e.cnae);
    j.digitar(NomesPaginaEmitente::emitente::Telefone, e.fone);
    // For this list the position is also the stored code: entry 3 comes back as CRT "3", and entry
    // 1, chosen later by the edit test, as "1". The customer's indicator list does not work that
    // way.
    j.c<QComboBox>(NomesPaginaEmitente::emitente::Regime)->setCurrentIndex(3);
    j.digitar(NomesPaginaEmitente::emitente::Email, e.email);
    j.digitar(NomesPaginaEmitente::endereco::Logradouro, e.rua);
    j.digitar(NomesPaginaEmitente::endereco::Numero, e.numero);
    j.digitar(NomesPaginaEmitente::endereco::Complemento, e.complemento);
    j.digitar(NomesPaginaEmitente::endereco::Bairro, e.bairro);
    j.digitar(NomesPaginaEmitente::endereco::Cep, e.cep);
    j.escolher(NomesPaginaEmitente::endereco::Pais, 1058);
    // The state has to be chosen before the municipality, because choosing it refills the
    // municipality list with that state's names. In the other order the wanted code would not be
    // in the list yet.
    j.escolher(NomesPaginaEmitente::endereco::Uf, 29);
    j.escolher(NomesPaginaEmitente::endereco::Municipio, 2927408);
    j.c<QLineEdit>(NomesPaginaEmitente::nota::Logo)->setText(logo);
    j.digitar(NomesPaginaEmitente::nota::Modelo, e.modelo);
    j.digitar(NomesPaginaEmitente::nota::Serie, e.serie);
    j.c<QLineEdit>(NomesPaginaEmitente::nota::Pasta)->setText(pasta);
}

// Writes the bytes exactly as given, whatever the file's name promises, so a text can pose as a
// picture. The QFile closes when the function returns, so the content is on disk before the caller
// uses the path.
QString arquivo(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    f.write(conteudo);
    return caminho;
}

} // namespace

// Each test builds its own Janela and with it its own database, so no row passes from one test to
// another and they can run alone or in any order. What they do share is the runtime folder below
// and process-wide state such as CodigoEmitenteAtual, which a test should read only after making
// its own pick.
class TestPaginasCadastro : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. Whatever the windows put in the user's
    // runtime folder then goes to a temporary one that belongs to this run, and a copy of the
    // program in use on the same machine is not disturbed.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())); }

    // An issuer typed in, saved, found, picked, changed and saved again;
    // every column comes back into the page.
    void issuerFromNewToEdit()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        // The folder button and the trade name stand for the whole page here: they are enabled by
        // "Novo" and must be disabled again once the save has gone back to browsing.
        QVERIFY(j.c(NomesPaginaEmitente::nota::EscolherPasta)->isEnabled());
        QVERIFY(j.c(NomesPaginaEmitente::emitente::Fantasia)->isEnabled());

        // The state's municipalities, by code prefix.
        j.escolher(NomesPaginaEmitente::endereco::Uf, 29);
        const QStringList municipios = j.itens(NomesPaginaEmitente::endereco::Municipio);
        // Bahia has 417 municipalities. A municipality code begins with the two digits of its
        // state, so 2927408 belongs to state 29. The exact count shows that no name is lost and
        // none is added.
        QCOMPARE(municipios.size(), 417);
        QVERIFY(municipios.contains(QStringLiteral("Salvador")));
        // The code 1100296 contains 29, but not at its start. A filter that looked for the state's
        // digits anywhere in the code would let this name in, which is why this one was chosen.
        QVERIFY(!municipios.contains(QStringLiteral("Santa Luzia D'Oeste"))); // 1100296 lies in Rondônia

        EmitenteTela e;
        const QString pasta = j.pasta.file(QStringLiteral("NFE/Exemplo")); // not there yet
        const QString logo = logoValido(j.pasta.file(QStringLiteral("logo.bmp")));
        preencherEmitente(j, e, pasta, logo);
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // An empty list means that the save said nothing at all, neither a refusal nor a notice
        // about the logo, since a readable one was given.
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        QVERIFY(!j.c(NomesPaginaEmitente::emitente::Fantasia)->isEnabled());
        QVERIFY(!j.c(NomesPaginaEmitente::nota::EscolherPasta)->isEnabled());
        // The page still shows the issuer just saved, but no row has been picked from the list,
        // and "Editar" needs a picked row to work on.
        QVERIFY(!controle<QPushButton>(&*j.w, NomesJanela::barra::Editar)->isEnabled());
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::Fantasia), e.fantasia); // the saved values stay on screen
        QVERIFY(QFileInfo(pasta).isDir());                                      // the files folder is made by the save

        // The pattern is in small letters and the stored name has a capital, so the row is found
        // only because the statement compares both sides in upper case. Exactly one row shows that
        // the save inserted once.
        auto linhas = j.linhas(SqlEmitentes, QStringLiteral("%exemplo%"));
        QCOMPARE(linhas.size(), size_t(1));
        Linha r = linhas[0];
        // Not all of these values were typed. The names come from the codes chosen in the lists,
        // 29 giving "BA" and 2927408 giving "Salvador", and NUM_PROX_NF starts at 1 without any
        // entry. COD_SINTEGRA_INFO is left out because its value is given at the insert; it is
        // used further down to check the pick.
        const Linha esperado = {{"PATH_ARQUIVOS", pasta},
                                {"EMAIL", e.email},
                                {"NOME_CONTRIBUINTE", e.nome},
                                {"CGC", e.cnpj},
                                {"INSC_EST", e.ie},
                                {"LOGRADOURO", e.rua},
                                {"NRO", e.numero},
                                {"NOME_FANTASIA", e.fantasia},
                                {"CNAE", e.cnae},
                                {"INSC_MUNICIPAL", e.im},
                                {"COMPLEMENTO", e.complemento},
                                {"BAIRRO", e.bairro},
                                {"CEP", e.cep},
                                {"TELEFONE", e.fone},
                                {"PAIS", "BRASIL"},
                                {"UF", "BA"},
                                {"MUNICIPIO", "Salvador"},
                                {"COD_PAIS", "1058"},
                                {"COD_UF", "29"},
                                {"COD_MUNICIPIO", "2927408"},
                                {"CRT", "3"},
                                {"NUM_PROX_NF", "1"},
                                {"MODELO_NF", "55"},
                                {"SERIE_NF", "1"},
                                {"LOGO_PATH", logo}};
        // Looking up a column that the row does not have adds an empty text for it. As no expected
        // value here is empty, a misspelt or absent column fails the comparison and is named in
        // the output.
        for (const auto &[coluna, valor] : esperado)
            QVERIFY2(r[coluna] == valor, qPrintable(coluna + ": " + r[coluna]));

        // Search as you type: the list under the name, the pick fills the page.
        j.clicar(NomesJanela::lateral::Emitente); // an empty page
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::Cnpj), QString());
        // While browsing, the name field is the search box. The word is typed in capitals so that
        // it matches the stored "Exemplo" only if the search ignores case.
        j.digitar(NomesPaginaEmitente::emitente::Nome, QStringLiteral("EXEMPLO"));
        auto *painel = j.c<QFrame>(NomesPaginaEmitente::busca::Painel);
        // The list is given time to appear: QTRY_VERIFY keeps the event loop running and repeats
        // the check until it holds or its time runs out. A plain check right after the typing
        // could come too early.
        QTRY_VERIFY(painel->isVisible());
        QCOMPARE(j.c<QTableView>(NomesPaginaEmitente::busca::Grade)->model()->rowCount(), 1);
        QCOMPARE(j.c<QTableView>(NomesPaginaEmitente::busca::Grade)->model()->index(0, 2).data().toString(), e.cnpj);
        QCOMPARE(painel->width(), j.c(NomesPaginaEmitente::emitente::Nome)->width());
        // The name field and the list's panel may have different parents, so the field's corner is
        // first converted to the coordinates of the panel's parent. Only then can the two be
        // subtracted: the panel's top lies 45 pixels below the top of the field.
        QCOMPARE(painel->y() - j.c(NomesPaginaEmitente::emitente::Nome)->mapTo(painel->parentWidget(), QPoint()).y(),
                 45);
        // No state is selected when the row is picked, so the municipality list cannot be one left
        // from before. The checks on the state and municipality further down pass only if the pick
        // sets the state itself and then finds the municipality in the list that follows from it.
        j.c<QComboBox>(NomesPaginaEmitente::endereco::Uf)->setCurrentIndex(-1);
        j.escolherNaGrade(NomesPaginaEmitente::busca::Grade);
        QVERIFY(!painel->isVisible());
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Editar)->isEnabled());
        // The pick leaves the key of the chosen row in this global. It is compared with the key
        // read from the database, so a pick that fills the page from the right row but remembers
        // another one is caught.
        QCOMPARE(CodigoEmitenteAtual, r["COD_SINTEGRA_INFO"].toInt());
        const std::pair<const char *, QString> campos[] = {{NomesPaginaEmitente::emitente::Nome, e.nome},
                                                           {NomesPaginaEmitente::emitente::Fantasia, e.fantasia},
                                                           {NomesPaginaEmitente::emitente::Cnpj, e.cnpj},
                                                           {NomesPaginaEmitente::emitente::InscricaoEstadual, e.ie},
                                                           {NomesPaginaEmitente::emitente::InscricaoMunicipal, e.im},
                                                           {NomesPaginaEmitente::emitente::Cnae, e.cnae},
                                                           {NomesPaginaEmitente::emitente::Telefone, e.fone},
                                                           {NomesPaginaEmitente::emitente::Email, e.email},
                                                           {NomesPaginaEmitente::endereco::Logradouro, e.rua},
                                                           {NomesPaginaEmitente::endereco::Numero, e.numero},
                                                           {NomesPaginaEmitente::endereco::Complemento, e.complemento},
                                                           {NomesPaginaEmitente::endereco::Bairro, e.bairro},
                                                           {NomesPaginaEmitente::endereco::Cep, e.cep},
                                                           {NomesPaginaEmitente::nota::Logo, logo},
                                                           {NomesPaginaEmitente::nota::Modelo, e.modelo},
                                                           {NomesPaginaEmitente::nota::Serie, e.serie},
                                                           {NomesPaginaEmitente::nota::Pasta, pasta}};
        // These are the texts on the screen. The four lists that hold a code are checked
        // separately below, by position or by key, because the right text alone would not prove
        // that the right code is behind it.
        for (const auto &[nome, valor] : campos)
            QVERIFY2(j.texto(nome) == valor, nome);
        QCOMPARE(j.c<QComboBox>(NomesPaginaEmitente::emitente::Regime)->currentIndex(), 3);
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaEmitente::endereco::Pais)->keyValue().toInt(), 1058);
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaEmitente::endereco::Uf)->keyValue().toInt(), 29);
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaEmitente::endereco::Municipio)->keyValue().toInt(), 2927408);
        QCOMPARE(j.c<QComboBox>(NomesPaginaEmitente::endereco::Municipio)->currentText(), QStringLiteral("Salvador"));

        // The workflow moves the counters meanwhile; editing keeps them.
        QCOMPARE(j.valor("select count(*) from SINTEGRA_INFO"), QStringLiteral("1"));
        {
            // The row changes after the page has loaded it, so the page was filled while
            // NUM_PROX_NF was still 1. A save that wrote back what it had read would put the
            // number back from 41 to 1 and the same invoice numbers would be used again.
            // CommitRetaining makes the change permanent and leaves the window's transaction open
            // for its queries.
            IBQuery q(j.dm.IBTransaction1);
            q.setSQL(QStringLiteral("update SINTEGRA_INFO set NUM_PROX_NF = 41, COD_ENVLOTE = 7"));
            q.ExecSQL();
            j.dm.IBTransaction1.CommitRetaining();
        }
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        QVERIFY(j.c(NomesPaginaEmitente::nota::EscolherPasta)->isEnabled());
        j.digitar(NomesPaginaEmitente::emitente::Fantasia, QStringLiteral("Exemplo Matriz"));
        j.digitar(NomesPaginaEmitente::endereco::Numero, QString()); // no number is refused by the check
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // The list is not cleared before this save, so only its last text is compared.
        QCOMPARE(j.mensagens().last(),
                 QStringLiteral("Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento dos campos em "
                                "vermelho e tente novamente..."));
        QVERIFY(j.vermelho(QStringLiteral("Número")));
        // A required field that is filled keeps its normal font. Without this check a page that
        // marked every label would pass as well.
        QVERIFY(!j.vermelho(QStringLiteral("Bairro")));
        // After a refusal the page stays in the mode it was in, so the user can correct the field
        // and press "Salvar" again without losing the other changes.
        QCOMPARE(j.w->modo(), TForm2::Modo::Editar);
        j.digitar(NomesPaginaEmitente::endereco::Numero, QStringLiteral("77"));
        j.c<QComboBox>(NomesPaginaEmitente::emitente::Regime)->setCurrentIndex(1);
        // A new state replaces the list of municipalities, so the municipality has to be chosen
        // again, and the old registration no longer fits because it is checked by the rules of the
        // state on the page. The three values therefore change together, or the save would be
        // refused.
        j.escolher(NomesPaginaEmitente::endereco::Uf, 35);
        j.escolher(NomesPaginaEmitente::endereco::Municipio, 3550308);
        j.digitar(NomesPaginaEmitente::emitente::InscricaoEstadual,
                  QStringLiteral("110042490114")); // a São Paulo registration for the new state
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        QVERIFY(!j.vermelho(QStringLiteral("Número")));
        // The pattern "%" matches every name, so a single row proves that the edit updated the
        // issuer and did not insert a second one.
        linhas = j.linhas(SqlEmitentes, QStringLiteral("%"));
        QCOMPARE(linhas.size(), size_t(1));
        r = linhas[0];
        QCOMPARE(r["NOME_FANTASIA"], QStringLiteral("Exemplo Matriz"));
        QCOMPARE(r["NRO"], QStringLiteral("77"));
        QCOMPARE(r["CRT"], QStringLiteral("1"));
        QCOMPARE(r["UF"] + "/" + r["COD_UF"] + "/" + r["MUNICIPIO"] + "/" + r["COD_MUNICIPIO"],
                 QStringLiteral("SP/35/São Paulo/3550308"));
        // Still the number set behind the page's back, so the save left the counter alone although
        // its column is part of the statement the page loads.
        QCOMPARE(r["NUM_PROX_NF"], QStringLiteral("41"));
        // COD_ENVLOTE is not among the columns of the register statement, so it has to be read by
        // a query of its own.
        QCOMPARE(j.valor("select COD_ENVLOTE from SINTEGRA_INFO"), QStringLiteral("7"));

        // Esc in the grid empties the name and hides the list.
        j.digitar(NomesPaginaEmitente::emitente::Nome, QStringLiteral("matriz"));
        // "matriz" is now part of the trade name only. The search goes by the issuer's name, so it
        // finds nothing, and this separates the two columns.
        QCOMPARE(j.c<QTableView>(NomesPaginaEmitente::busca::Grade)->model()->rowCount(), 0);
        j.digitar(NomesPaginaEmitente::emitente::Nome, QStringLiteral("exem"));
        QTRY_VERIFY(painel->isVisible());
        // The key has to arrive at the grid, because it is the grid's handling of Esc that is
        // tested here and not that of the name field.
        j.c(NomesPaginaEmitente::busca::Grade)->setFocus();
        QTest::keyClick(j.c(NomesPaginaEmitente::busca::Grade), Qt::Key_Escape);
        QVERIFY(!painel->isVisible());
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::Nome), QString());
        // Esc takes back the pick along with the name. If "Editar" stayed enabled, it could open a
        // row that the page no longer names.
        QVERIFY(!controle<QPushButton>(&*j.w, NomesJanela::barra::Editar)->isEnabled());
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // The municipality lists of the register pages are in Portuguese
    // alphabetical order, each name with its own code.
    void municipalityListsInPortugueseOrder_data()
    {
        // Qt Test calls this function first and then runs the test of the same name once per row.
        // The object names are stored as QString, the type a streamed string literal is given, and
        // the test turns them back with qPrintable where a plain C string is needed.
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("listaUf");
        QTest::addColumn<QString>("listaMunicipios");
        QTest::newRow("issuer") << NomesJanela::lateral::Emitente << NomesPaginaEmitente::endereco::Uf
                                << NomesPaginaEmitente::endereco::Municipio;
        QTest::newRow("customer") << NomesJanela::lateral::Cliente << NomesPaginaCliente::cliente::Uf
                                  << NomesPaginaCliente::cliente::Municipio;
    }

    void municipalityListsInPortugueseOrder()
    {
        QFETCH(QString, botao);
        QFETCH(QString, listaUf);
        QFETCH(QString, listaMunicipios);
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(qPrintable(botao)));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        j.escolher(qPrintable(listaUf), 35);
        const QStringList nomes = j.itens(qPrintable(listaMunicipios));
        // São Paulo has 645 municipalities. Checking the count first makes sure that the names
        // picked out below come from the whole list.
        QCOMPARE(nomes.size(), 645);
        // The names are chosen where a plain character comparison goes wrong. Without accents the
        // order is aguai, aguas, agudos and alvares, alvinlandia; by character codes "Águas" and
        // "Álvares Machado" would come after everything that starts with Z. In the same way "São"
        // stands between "Santos" and "Sarapuí", since san comes before sao and sao before sar.
        const QStringList ordem{"Aguaí",   "Águas de São Pedro",  "Agudos",    "Álvares Machado", "Alvinlândia",
                                "Santos",  "São José dos Campos", "São Paulo", "São Pedro",       "São Roque",
                                "Sarapuí", "Suzanápolis",         "Suzano"};
        // Keeps the chosen names in the order in which the list has them, so a single comparison
        // finds a wrong order, an absent name and a name listed twice.
        QStringList vistos;
        for (const QString &nome : nomes)
            if (ordem.contains(nome))
                vistos << nome;
        QCOMPARE(vistos, ordem);
        // Chosen by code and read back by name: if the sorting moved the names without their
        // codes, this code would show another city.
        j.escolher(qPrintable(listaMunicipios), 3550308);
        QCOMPARE(j.c<QComboBox>(qPrintable(listaMunicipios))->currentText(), QStringLiteral("São Paulo"));
    }

    // Each refusal of the issuer save: its message, the mode kept, nothing
    // written; after the correction "Salvar" works.
    void issuerRefusals()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // The empty page is refused with the caption and icon of a notice. The details of the
        // dialog are looked at once here; the refusals that follow compare the text.
        QCOMPARE(j.sd.d.shown().back().caption, QStringLiteral("Atenção!"));
        QCOMPARE(j.sd.d.shown().back().icon, Dialogs::Icon::Information);
        // Each of these fields is empty on a new page, so a single save has to mark them together
        // and not stop at the first.
        for (const char *rotulo :
             {"Nome/Razão Social", "CNPJ", "Insc. Est.", "Regime Tributário", "País", "Pasta NFe", "Modelo", "Série"})
            QVERIFY2(j.vermelho(QString::fromUtf8(rotulo)), rotulo);

        EmitenteTela e;
        const QString pasta = j.pasta.file(QStringLiteral("NFE/Exemplo"));
        // The page is now complete except for the logo, which is not required. From here each step
        // spoils one field, so that the refusal has just one cause.
        preencherEmitente(j, e, pasta, QString());
        // Presses "Salvar" and expects exactly this one message, the page still in entry mode and
        // the table still empty. A failing QVERIFY or QCOMPARE inside a lambda leaves only the
        // lambda: the failure is recorded, but the test goes on with its next statement.
        const auto recusa = [&](const QString &mensagem) {
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList{mensagem});
            QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
            QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Salvar)->isEnabled());
            QCOMPARE(j.valor("select count(*) from SINTEGRA_INFO"), QStringLiteral("0"));
        };

        // Letters never reach the digits-only edits by typing...
        j.digitar(NomesPaginaEmitente::emitente::Cnae, QStringLiteral("47-51a"));
        // The hyphen and the letter are dropped key by key and the digits around them stay, so
        // "47-51a" becomes "4751".
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::Cnae), QStringLiteral("4751"));
        // ... nor by pasting into a numbers-only one.
        j.c<QLineEdit>(NomesPaginaEmitente::emitente::InscricaoEstadual)->selectAll();
        // The whole field is selected, so an accepted paste would replace its text. The text "12A"
        // is rejected as a whole and not cut down to "12", which is why the old registration is
        // expected to remain.
        QApplication::clipboard()->setText(QStringLiteral("12A"));
        j.c<QLineEdit>(NomesPaginaEmitente::emitente::InscricaoEstadual)->paste();
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::InscricaoEstadual), e.ie);
        // A pasted telephone with punctuation is named.
        j.c<QLineEdit>(NomesPaginaEmitente::emitente::Telefone)->setText(QStringLiteral("(71) 3333-4444"));
        // setText does not go through the filter for typed keys, so the punctuation gets into the
        // field and it falls to the save to refuse it. The message quotes the text as it stands
        // there.
        recusa(QStringLiteral("O campo \"Telefone\" aceita somente dígitos: \"(71) 3333-4444\"."));
        // The good value is put back after each refusal. If it were not, the next save would be
        // refused for the earlier reason and the following check would compare the wrong message.
        j.digitar(NomesPaginaEmitente::emitente::Telefone, e.fone);

        // A series that is no whole number is named before the mode changes.
        j.c<QLineEdit>(NomesPaginaEmitente::nota::Serie)->setText(QStringLiteral("1A"));
        recusa(QStringLiteral("O valor \"1A\" do campo \"Série\" não é um número inteiro."));
        j.digitar(NomesPaginaEmitente::nota::Serie, e.serie);

        // Only the last digit differs from the valid number ending in 81. The refusal text ends
        // with a carriage return, which is part of the comparison.
        j.digitar(NomesPaginaEmitente::emitente::Cnpj, QStringLiteral("11222333000182"));
        recusa(QStringLiteral("Aviso: Número de CNPJ 11222333000182 inválido!\r"));
        // A pasted, punctuated CNPJ is valid and stored as digits.
        j.c<QLineEdit>(NomesPaginaEmitente::emitente::Cnpj)->setText(QStringLiteral("11.222.333/0001-81"));

        QTemporaryDir dir;
        // An ordinary file stands where the path needs a folder, so the folder below it cannot be
        // created by any user. Taking away the write permission instead would not stop a run with
        // administrator rights.
        const QString simples = arquivo(dir.filePath(QStringLiteral("arquivo")), "x");
        j.c<QLineEdit>(NomesPaginaEmitente::nota::Pasta)->setText(simples + QStringLiteral("/Exemplo"));
        recusa(QStringLiteral("Não foi possível criar a pasta de arquivos \"%1/Exemplo\". Verifique se o caminho "
                              "existe e se há permissão de escrita.")
                   .arg(simples));
        j.c<QLineEdit>(NomesPaginaEmitente::nota::Pasta)->setText(pasta);

        // A logo the DANFE could not show is named with its cause.
        const auto logoRecusado = [&](const QString &caminho, const QString &causa) {
            // Changes only the logo and leaves the rest to recusa, so each picture is also checked
            // for the mode and the empty table. The message is built from the path and the cause,
            // and both have to match exactly.
            j.c<QLineEdit>(NomesPaginaEmitente::nota::Logo)->setText(caminho);
            recusa(QStringLiteral("Não foi possível ler o arquivo do logo para DANFE \"%1\": %2.").arg(caminho, causa));
        };
        logoRecusado(dir.filePath(QStringLiteral("sumiu.bmp")), QStringLiteral("o arquivo não existe"));
        logoRecusado(arquivo(dir.filePath(QStringLiteral("texto.png")), "isto não é uma imagem"),
                     QStringLiteral("o arquivo não é uma imagem que o programa leia (PNG, JPEG, BMP ou GIF)"));
        // One side over the limit is enough: 9000 is more than 8000 although the picture is only 2
        // pixels high. With one bit per pixel the file stays tiny, so it cannot be the size limit
        // that refuses it.
        QImage larga(9000, 2, QImage::Format_Mono);
        larga.fill(0);
        QVERIFY(larga.save(dir.filePath(QStringLiteral("larga.png"))));
        logoRecusado(dir.filePath(QStringLiteral("larga.png")),
                     QStringLiteral("a imagem tem 9000 x 2 pontos, mais que os 8000 x 8000 que uma imagem do "
                                    "relatório pode ter"));
        QFile grande(dir.filePath(QStringLiteral("grande.jpg")));
        // resize extends the empty file to 21 MB without writing a picture into it. The expected
        // cause is the size and not the content, so the size has to be looked at before anything
        // is decoded.
        QVERIFY(grande.open(QIODevice::WriteOnly) && grande.resize(21 * 1024 * 1024));
        grande.close();
        logoRecusado(grande.fileName(),
                     QStringLiteral("o arquivo tem 21,0 MB, mais que os 20 MB que uma imagem do relatório pode ter"));
        // A picture cut short keeps a sound header.
        QImage ruido(200, 200, QImage::Format_RGB32);
        // Varied colours keep PNG from compressing the picture to almost nothing. The file is then
        // long enough that half of it still holds the header and a part of the pixel data, and the
        // cut falls in the pixels.
        for (int y = 0; y < ruido.height(); ++y)
            for (int x = 0; x < ruido.width(); ++x)
                ruido.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + 3 * y) % 256));
        QVERIFY(ruido.save(dir.filePath(QStringLiteral("danificada.png"))));
        QFile danificada(dir.filePath(QStringLiteral("danificada.png")));
        // The first half keeps the format and the dimensions readable, so a check that reads only
        // the header would accept the file. The damage shows when the pixels are decoded.
        QVERIFY(danificada.open(QIODevice::ReadWrite) && danificada.resize(danificada.size() / 2));
        danificada.close();
        // Not done through logoRecusado, because only the beginning of this message is fixed and
        // recusa compares the whole text.
        j.c<QLineEdit>(NomesPaginaEmitente::nota::Logo)->setText(danificada.fileName());
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens().size(), 1);
        QVERIFY2(
            j.mensagens().first().startsWith(
                QStringLiteral("Não foi possível ler o arquivo do logo para DANFE \"%1\": a imagem está danificada")
                    .arg(danificada.fileName())),
            qPrintable(j.mensagens().first()));
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        j.c<QLineEdit>(NomesPaginaEmitente::nota::Logo)->clear();

        // "ISENTO IE" fills the registration, which the check then accepts.
        QTest::mouseClick(j.c<QCheckBox>(NomesPaginaEmitente::emitente::Isento), Qt::LeftButton);
        // The word is put in by the check box, since the field itself takes only digits from the
        // keyboard, and the field is then disabled so that the word cannot be changed by hand.
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::InscricaoEstadual), QStringLiteral("ISENTO"));
        QVERIFY(!j.c(NomesPaginaEmitente::emitente::InscricaoEstadual)->isEnabled());

        // Saved without a logo: said once, here (the prints then say nothing).
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // This message does not stop the save: the page is back to browsing and the row is in the
        // table.
        QCOMPARE(j.mensagens(), QStringList{QStringLiteral("Nenhuma Logo selecionada.")});
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        // The CNPJ was last set with dots, slash and hyphen and is stored as its 14 digits. One
        // joined text compares the three columns with a single query.
        QCOMPARE(j.valor("select CGC || '|' || INSC_EST || '|' || SERIE_NF from SINTEGRA_INFO"),
                 QStringLiteral("11222333000181|ISENTO|1"));

        // Unticking empties the registration and takes digits only again.
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        // The new page keeps the tick from the issuer just saved, so one click is enough to take
        // it away. If "Novo" ever cleared the box, that click would tick it instead.
        QVERIFY(j.c<QCheckBox>(NomesPaginaEmitente::emitente::Isento)->isChecked());
        QTest::mouseClick(j.c<QCheckBox>(NomesPaginaEmitente::emitente::Isento), Qt::LeftButton);
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::InscricaoEstadual), QString());
        QVERIFY(j.c(NomesPaginaEmitente::emitente::InscricaoEstadual)->isEnabled());
        j.digitar(NomesPaginaEmitente::emitente::InscricaoEstadual, QStringLiteral("12AB"));
        QCOMPARE(j.texto(NomesPaginaEmitente::emitente::InscricaoEstadual), QStringLiteral("12"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // The folder button builds the folder from the chosen one and the trade name.
    void issuerFolderButton()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        // Before "Novo" the page is only browsing, so there is no issuer whose folder could be
        // chosen.
        QVERIFY(!j.c(NomesPaginaEmitente::nota::EscolherPasta)->isEnabled());
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        // The trade name has to be there before the button is pressed, because it becomes the last
        // part of the folder: the chosen folder followed by "/ACME".
        j.digitar(NomesPaginaEmitente::emitente::Fantasia, QStringLiteral("ACME"));
        // The answer is queued before the click. The dialog opens and is answered within the
        // click, so there would be no later moment to supply it.
        j.sd.d.queueText(j.pasta.path());
        QVERIFY(j.clicar(NomesPaginaEmitente::nota::EscolherPasta));
        QCOMPARE(j.texto(NomesPaginaEmitente::nota::Pasta), j.pasta.path() + QStringLiteral("/ACME"));
        // Two bytes are no complete picture, and the path is taken all the same: the button only
        // fills the field, and it is the save that reads the file.
        const QString logo = arquivo(j.pasta.file(QStringLiteral("marca.bmp")), "BM");
        j.sd.d.queueText(logo);
        QVERIFY(j.clicar(NomesPaginaEmitente::nota::EscolherLogo));
        QCOMPARE(j.texto(NomesPaginaEmitente::nota::Logo), logo);
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // After another workstation changed more rows than are read again one by
    // one, the names load whole on their own thread: the text typed meanwhile
    // waits without holding the window, and the list then shows the register
    // statement's rows, in its order.
    void customerSearchWaitsForTheLoad()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Cliente));
        // Row n gets the number 10000 - n, so the numbers run from 9999 down to 7000. All have
        // four digits, which makes the order by name the numeric order, and that is the reverse of
        // the order of insertion: a list in table order would fail. Every seventh name ends in
        // "Silva", and 3000 / 7 gives 428 of them, the first by name being "Cliente 7004 Silva".
        // The cross join only supplies enough rows to number.
        j.deOutraEstacao(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) select first 3000 'C', "
                                        "'Cliente ' || (10000 - row_number() over ()) || "
                                        "iif(mod(row_number() over (), 7) = 0, ' Silva', ''), 'BA' "
                                        "from RDB$TYPES a cross join RDB$TYPES b"));
        // Typed right after the other station's insert, so the search meets names that have to be
        // loaded again first.
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("silva"));
        auto *grade = j.c<QTableView>(NomesPaginaCliente::busca::Grade);
        // The rows arrive from the loading thread through the event loop, so the test has to wait
        // for them and must not block meanwhile.
        QTRY_VERIFY(grade->model()->rowCount() > 0);
        QVERIFY(j.c(NomesPaginaCliente::busca::Painel)->isVisible());
        const std::vector<Linha> esperadas = j.linhas(SqlCadastro, QStringLiteral("%silva%"), QStringLiteral("C"));
        QCOMPARE(esperadas.size(), size_t(428));
        // The list takes the first 50 of the 428 matches. The loop below compares those with the
        // start of the statement's result, so both the choice of rows and their order are checked.
        QCOMPARE(grade->model()->rowCount(), 50);
        for (int i = 0; i < grade->model()->rowCount(); ++i)
            QCOMPARE(grade->model()->index(i, 0).data().toString(), esperadas[size_t(i)].at(QStringLiteral("NOME")));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // Each key replaces the list's rows where they are (the model is not
    // reset): whatever the list held before (more rows, fewer, none, rows
    // read past the first page, scrolled down), it shows the statement's
    // first page for the text, its first row current and at the top, and
    // scrolling down reads on in the statement's order.
    void customerListFollowsEachKey()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Cliente));
        // The numbers run from 1001 to 1180, all with four digits, so the order by name is the
        // numeric order. Of the 180 rows every seventh is a "Silva", 25 in all.
        j.deOutraEstacao(QStringLiteral("insert into CADASTRO (TIPO, NOME, UF) select first 180 'C', "
                                        "'Cliente ' || (1000 + row_number() over ()) || "
                                        "iif(mod(row_number() over (), 7) = 0, ' Silva', ''), 'BA' "
                                        "from RDB$TYPES a cross join RDB$TYPES b"));
        auto *edit = j.c<QLineEdit>(NomesPaginaCliente::cliente::Nome);
        auto *grade = j.c<QTableView>(NomesPaginaCliente::busca::Grade);
        // The model is taken once and used for all the steps, which fits a list that changes its
        // rows in place and keeps its model.
        QAbstractItemModel *modelo = grade->model();
        // Compares the list with what the statement gives for the text now in the field. The
        // answer is an empty text when they agree and a description when they do not, so that the
        // QCOMPARE in the test itself fails and ends the test; a check inside the lambda would
        // only leave the lambda.
        const auto confere = [&](int lidas) -> QString {
            const QString texto = edit->text();
            const std::vector<Linha> esperadas =
                j.linhas(SqlCadastro, QLatin1Char('%') + texto + QLatin1Char('%'), QStringLiteral("C"));
            // The list cannot hold more rows than match, so the smaller of the two numbers is
            // expected. With "cliente 100" that is 9, the names from 1001 to 1009.
            const int linhas = std::min(lidas, int(esperadas.size()));
            // Waits for the row count first, because the rows may come in after the key. The
            // contents are compared only once the count is right.
            if (!QTest::qWaitFor([&] { return modelo->rowCount() == linhas; }))
                return QStringLiteral("\"%1\": %2 rows, not %3").arg(texto).arg(modelo->rowCount()).arg(linhas);
            for (int i = 0; i < modelo->rowCount(); ++i)
                if (modelo->index(i, 0).data().toString() != esperadas[size_t(i)].at(QStringLiteral("NOME")))
                    return QStringLiteral("\"%1\", row %2: %3")
                        .arg(texto)
                        .arg(i)
                        .arg(modelo->index(i, 0).data().toString());
            // The position is checked only when exactly the first page is expected. After a scroll
            // the view is meant to stand further down, and an empty list has no first row.
            // rowAt(0) is the row drawn at the top edge, so a current first row that is scrolled
            // out of sight is also found.
            if (modelo->rowCount() > 0 && lidas == ModeloConsulta::Lote &&
                (grade->currentIndex().row() != 0 || grade->rowAt(0) != 0))
                return QStringLiteral("\"%1\": not on its first row").arg(texto);
            return QString();
        };
        struct Passo {
            const char *teclas; // typed on; "<" erases the last character
            int lidas;          // rows the list holds then
        };
        // Each step goes on from the text the one before left. "cliente" matches 180 rows and
        // shows 50, and the empty step scrolls and reads 50 more. With " 10" there are 99 matches,
        // again 50 shown, and one more 0 leaves 9. Later the "_" stands for any one character,
        // here the space, and "%silva" added to it leaves the 25 Silva rows.
        const Passo passos[] = {{"cliente", 50}, {"", 100},      {" 10", 50},   {"0", 9},  {"<<", 50},
                                {"9", 50},       {"x", 0},       {"<", 50},     {"", 100}, {"<<<", 50},
                                {"_", 50},       {"%silva", 25}, {"<<<<<<", 50}};
        for (const Passo &p : passos) {
            const QString teclas = QString::fromLatin1(p.teclas);
            if (teclas.isEmpty()) {
                // Scrolled to the end: the next rows are read.
                grade->scrollToBottom();
                // Gives the event loop a turn, so that the view can act on the scroll and ask for
                // the next rows before the list is compared.
                QTest::qWait(1);
            }
            for (const QChar ch : teclas) {
                // The character "<" stands for the Backspace key in the steps, so it cannot itself
                // be typed into the search.
                if (ch == u'<')
                    QTest::keyClick(edit, Qt::Key_Backspace);
                else
                    QTest::keyClick(edit, ch.toLatin1());
            }
            QCOMPARE(confere(p.lidas), QString());
        }
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // A customer: the indicator's own message, the document check on a new
    // and on a changed row, digits stored, every column back into the page.
    void customerFromNewToEdit()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Cliente));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("Mercado Bom Preço Ltda"));
        // Set directly because the punctuation is wanted. The right ending is 61: the weighted
        // sums are 214 and 230, which leave 5 and 10 when divided by 11, giving 6 and 1.
        j.c<QLineEdit>(NomesPaginaCliente::cliente::CpfCnpj)
            ->setText(QStringLiteral("11.444.777/0001-62")); // pasted, wrong check digit
        j.digitar(NomesPaginaCliente::cliente::Telefone, QStringLiteral("7130001000"));
        j.digitar(NomesPaginaCliente::cliente::Email, QStringLiteral("compras@bompreco.com.br"));
        // The second entry means that the customer has a state registration. The registration is
        // left empty on purpose, so the save has something to ask for.
        j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->setCurrentIndex(1);
        j.digitar(NomesPaginaCliente::cliente::Logradouro, QStringLiteral("Av. Sete de Setembro"));
        j.digitar(NomesPaginaCliente::cliente::Numero, QStringLiteral("1000"));
        j.digitar(NomesPaginaCliente::cliente::Complemento, QStringLiteral("loja 3"));
        j.digitar(NomesPaginaCliente::cliente::Bairro, QStringLiteral("Vitória"));
        j.digitar(NomesPaginaCliente::cliente::Cep, QStringLiteral("40080-001"));
        j.escolher(NomesPaginaCliente::cliente::Pais, 1058);
        j.escolher(NomesPaginaCliente::cliente::Uf, 29);
        j.escolher(NomesPaginaCliente::cliente::Municipio, 2927408);

        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // The document is wrong at this point as well, but only the registration is mentioned:
        // that check comes first and ends the save. The document gets its turn at the next press.
        QCOMPARE(j.mensagens(), QStringList{"Campo Inscrição Estadual obrigatório."});
        QCOMPARE(j.sd.d.shown().back().kind, QStringLiteral("showMessage"));
        // The letter in the middle is dropped while typing, and the digits left over are a valid
        // registration for Bahia.
        j.digitar(NomesPaginaCliente::cliente::InscricaoEstadual, QStringLiteral("1234567A48"));
        QCOMPARE(j.texto(NomesPaginaCliente::cliente::InscricaoEstadual), QStringLiteral("123456748"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList{"Aviso: Número de CPF ou CNPJ 11.444.777/0001-62 inválido!\r"});
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        j.c<QLineEdit>(NomesPaginaCliente::cliente::CpfCnpj)->setText(QStringLiteral("11.444.777/0001-61"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        // The page goes on showing the saved row, its lists included.
        const auto listas = [&j] {
            // The first three texts are put in by one call, so a percent sign inside a name would
            // not be taken for a place to fill. The position in the indicator list is a number and
            // goes in by a second call.
            return QStringLiteral("%1|%2|%3|%4")
                .arg(j.c<LookupComboBox>(NomesPaginaCliente::cliente::Uf)->currentText(),
                     j.c<LookupComboBox>(NomesPaginaCliente::cliente::Municipio)->currentText(),
                     j.c<LookupComboBox>(NomesPaginaCliente::cliente::Pais)->currentText())
                .arg(j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->currentIndex());
        };
        QCOMPARE(listas(), QStringLiteral("BA|Salvador|BRASIL|1"));
        QVERIFY(!j.c(NomesPaginaCliente::cliente::Municipio)->isEnabled());

        auto linhas = j.linhas(SqlCadastro, QStringLiteral("%BOM%"), QStringLiteral("C"));
        QCOMPARE(linhas.size(), size_t(1));
        Linha r = linhas[0];
        // The document was set with punctuation and is stored as 14 digits, while the CEP keeps
        // the hyphen it was typed with. The names "BA", "Salvador" and "BRASIL" come from the
        // chosen codes.
        const Linha esperado = {{"NOME", "Mercado Bom Preço Ltda"},
                                {"ENDERECO", "Av. Sete de Setembro"},
                                {"REFERENCIA", "loja 3"},
                                {"BAIRRO", "Vitória"},
                                {"CIDADE", "Salvador"},
                                {"CGCCPF", "11444777000161"},
                                {"INSCEST", "123456748"},
                                {"FONE", "7130001000"},
                                {"CEP", "40080-001"},
                                {"UF", "BA"},
                                {"EMAIL", "compras@bompreco.com.br"},
                                {"NRO", "1000"},
                                {"PAIS", "BRASIL"},
                                {"COD_PAIS", "1058"},
                                {"COD_UF", "29"},
                                {"COD_CIDADE", "2927408"},
                                {"INDIE_CLIENTE", "1"}};
        for (const auto &[coluna, valor] : esperado)
            QVERIFY2(r[coluna] == valor, qPrintable(coluna + ": " + r[coluna]));
        // The type was never entered. It follows from the side button through which the shared
        // page was opened.
        QCOMPARE(j.valor("select TIPO from CADASTRO"), QStringLiteral("C"));

        // Found by name (the document was typed with punctuation), picked, shown whole.
        QVERIFY(j.clicar(NomesJanela::lateral::Cliente));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("preço"));
        QTRY_VERIFY(j.c(NomesPaginaCliente::busca::Painel)->isVisible());
        // The third column of the list shows the document as stored, without its punctuation.
        QCOMPARE(j.c<QTableView>(NomesPaginaCliente::busca::Grade)->model()->index(0, 2).data().toString(),
                 QStringLiteral("11444777000161"));
        // Enter in the name picks the row the list highlights.
        QTest::keyClick(j.c(NomesPaginaCliente::cliente::Nome), Qt::Key_Return);
        QVERIFY(!j.c(NomesPaginaCliente::busca::Painel)->isVisible());
        const std::pair<const char *, QString> campos[] = {
            {NomesPaginaCliente::cliente::Nome, "Mercado Bom Preço Ltda"},
            {NomesPaginaCliente::cliente::CpfCnpj, "11444777000161"},
            {NomesPaginaCliente::cliente::Telefone, "7130001000"},
            {NomesPaginaCliente::cliente::InscricaoEstadual, "123456748"},
            {NomesPaginaCliente::cliente::Email, "compras@bompreco.com.br"},
            {NomesPaginaCliente::cliente::Logradouro, "Av. Sete de Setembro"},
            {NomesPaginaCliente::cliente::Numero, "1000"},
            {NomesPaginaCliente::cliente::Complemento, "loja 3"},
            {NomesPaginaCliente::cliente::Bairro, "Vitória"},
            {NomesPaginaCliente::cliente::Cep, "40080-001"}};
        for (const auto &[nome, valor] : campos)
            QVERIFY2(j.texto(nome) == valor, nome);
        QCOMPARE(j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->currentIndex(), 1);
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaCliente::cliente::Pais)->keyValue().toInt(), 1058);
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaCliente::cliente::Uf)->keyValue().toInt(), 29);
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaCliente::cliente::Municipio)->keyValue().toInt(), 2927408);

        // A changed row with a bad document gets the new row's message.
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        // A CPF with the wrong last digit. For 529982247 the weighted sums are 295 and 347, and
        // ten times each leaves 2 and 5 when divided by 11, so the right ending is 25, not 26.
        j.digitar(NomesPaginaCliente::cliente::CpfCnpj, QStringLiteral("52998224726"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList{"Aviso: Número de CPF ou CNPJ 52998224726 inválido!\r"});
        QCOMPARE(j.w->modo(), TForm2::Modo::Editar);
        j.digitar(NomesPaginaCliente::cliente::CpfCnpj, QStringLiteral("52998224725")); // a CPF
        // The fourth entry is stored as 9, so for this list the position and the code differ, and
        // the code has to be translated on saving and again on loading. The first three positions,
        // 0 to 2, would not bring out a mistake here as clearly.
        j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->setCurrentIndex(3);
        j.digitar(NomesPaginaCliente::cliente::Numero, QString()); // caught by the check
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QVERIFY(j.vermelho(QStringLiteral("N°")));
        QVERIFY(j.mensagens().last().endsWith(QStringLiteral("campos em negrito e tente novamente...")));
        j.digitar(NomesPaginaCliente::cliente::Numero, QStringLiteral("12"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(listas(), QStringLiteral("BA|Salvador|BRASIL|3"));
        // at(0) throws if there is no row, so a lost customer ends the test here instead of
        // letting it read past the end.
        r = j.linhas(SqlCadastro, QStringLiteral("%"), QStringLiteral("C")).at(0);
        QCOMPARE(r["CGCCPF"] + "|" + r["INDIE_CLIENTE"] + "|" + r["NRO"], QStringLiteral("52998224725|9|12"));
        // The kept indicator 9 is shown as the fourth entry again.
        QVERIFY(j.clicar(NomesJanela::lateral::Cliente));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("mercado"));
        j.escolherNaGrade(NomesPaginaCliente::busca::Grade);
        QCOMPARE(j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->currentIndex(), 3);
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // The address number is text: "S/N" typed on the issuer, customer and
    // carrier pages is stored as typed and comes back by a pick, into the
    // register pages and into the invoice's issuer and customer pages.
    void numeroSemNumero()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        EmitenteTela e;
        // The slash and the letters have to get through the field's key filter as well as through
        // the save, so the text on the page is compared before saving and the column after it.
        e.numero = QStringLiteral("S/N");
        preencherEmitente(j, e, j.pasta.file(QStringLiteral("NFE/Exemplo")),
                          logoValido(j.pasta.file(QStringLiteral("logo.png"))));
        QCOMPARE(j.texto(NomesPaginaEmitente::endereco::Numero), QStringLiteral("S/N"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.valor("select NRO from SINTEGRA_INFO"), QStringLiteral("S/N"));
        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        j.digitar(NomesPaginaEmitente::emitente::Nome, QStringLiteral("exemplo"));
        QTRY_VERIFY(j.c(NomesPaginaEmitente::busca::Painel)->isVisible());
        j.escolherNaGrade(NomesPaginaEmitente::busca::Grade);
        QCOMPARE(j.texto(NomesPaginaEmitente::endereco::Numero), QStringLiteral("S/N"));

        // A customer and a carrier on the shared page.
        const auto cadastrar = [&](const char *botao, const QString &nome, const QString &documento,
                                   const QString &numero) {
            // One routine serves both registers: only the button differs, and with it the type
            // that is stored. The save must be silent, and the row is then picked again by the
            // first six letters of its name, "Mercad" or "Transp".
            QVERIFY(j.clicar(botao));
            QVERIFY(j.clicar(NomesJanela::barra::Novo));
            j.digitar(NomesPaginaCliente::cliente::Nome, nome);
            j.digitar(NomesPaginaCliente::cliente::CpfCnpj, documento);
            j.digitar(NomesPaginaCliente::cliente::Telefone, QStringLiteral("7130001000"));
            j.digitar(NomesPaginaCliente::cliente::Email, QStringLiteral("contato@exemplo.com.br"));
            j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->setCurrentIndex(3);
            j.digitar(NomesPaginaCliente::cliente::Logradouro, QStringLiteral("Estrada do Coco"));
            j.digitar(NomesPaginaCliente::cliente::Numero, numero);
            j.digitar(NomesPaginaCliente::cliente::Bairro, QStringLiteral("Lauro de Freitas"));
            j.escolher(NomesPaginaCliente::cliente::Pais, 1058);
            j.escolher(NomesPaginaCliente::cliente::Uf, 29);
            j.escolher(NomesPaginaCliente::cliente::Municipio, 2927408);
            QCOMPARE(j.texto(NomesPaginaCliente::cliente::Numero), numero);
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList());
            // Opening the page again empties it. The number seen after the pick can then only have
            // come from the database and not from what was typed before.
            QVERIFY(j.clicar(botao));
            j.digitar(NomesPaginaCliente::cliente::Nome, nome.left(6));
            QTRY_VERIFY(j.c(NomesPaginaCliente::busca::Painel)->isVisible());
            j.escolherNaGrade(NomesPaginaCliente::busca::Grade);
            QCOMPARE(j.texto(NomesPaginaCliente::cliente::Numero), numero);
        };
        cadastrar(NomesJanela::lateral::Cliente, QStringLiteral("Mercado Sem Número"), QStringLiteral("52998224725"),
                  QStringLiteral("S/N"));
        cadastrar(NomesJanela::lateral::Transportadora, QStringLiteral("Transportes Sem Número"),
                  QStringLiteral("11444777000161"), QStringLiteral("Km 5 S/N"));
        // The inner select fixes the order, so the customer's "C" comes before the carrier's "T"
        // in the joined text. A single value shows both numbers and that nothing else was written.
        QCOMPARE(j.valor("select list(TIPO || '=' || NRO, ' ') from (select TIPO, NRO from CADASTRO order by TIPO)"),
                 QStringLiteral("C=S/N T=Km 5 S/N"));

        // The invoice pages take the numbers as the registers keep them, and a
        // pick-up address of its own takes "S/N" typed too.
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        auto *paginas = j.c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas);
        // The second sub-page has the issuer and the third the customer. The page has to be in
        // front before typing into it, since the fields of a hidden page take no input from a user
        // and their result list could not become visible.
        paginas->setCurrentIndex(1);
        j.digitar(NomesPaginaNFe::buscas::Emitente, QStringLiteral("exemplo"));
        QTRY_VERIFY(j.c(NomesPaginaCabecalho::emitente::Resultados)->isVisible());
        j.escolherNaGrade(NomesPaginaCabecalho::emitente::GradeResultados);
        // Picking the issuer also fills the pick-up address with the issuer's own, number
        // included, which is why the number is read from there.
        QCOMPARE(j.texto(NomesPaginaCabecalho::retirada::Numero), QStringLiteral("S/N"));
        paginas->setCurrentIndex(2);
        j.digitar(NomesPaginaNFe::buscas::Cliente, QStringLiteral("mercado"));
        QTRY_VERIFY(j.c(NomesPaginaCabecalho::cliente::Resultados)->isVisible());
        j.escolherNaGrade(NomesPaginaCabecalho::cliente::GradeResultados);
        // In the same way the delivery address takes over the number of the picked customer.
        QCOMPARE(j.texto(NomesPaginaCabecalho::entrega::Numero), QStringLiteral("S/N"));
        paginas->setCurrentIndex(1);
        j.c<QCheckBox>(NomesPaginaCabecalho::emitente::RetiradaDiferente)
            ->setChecked(true); // a pick-up place of its own opens the group
        // The pick-up fields can be typed into only after the box is ticked. Before that they just
        // show the issuer's address.
        QVERIFY(j.c(NomesPaginaCabecalho::retirada::Numero)->isEnabled());
        j.digitar(NomesPaginaCabecalho::retirada::Numero, QStringLiteral("S/N"));
        QCOMPARE(j.texto(NomesPaginaCabecalho::retirada::Numero), QStringLiteral("S/N"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // The state registration is checked against the state chosen on the page:
    // a wrong check digit, a wrong length or another state's registration is
    // named and nothing is written, on a new issuer and on a changed one.
    void issuerStateRegistration()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        EmitenteTela e;
        preencherEmitente(j, e, j.pasta.file(QStringLiteral("NFE/Exemplo")),
                          logoValido(j.pasta.file(QStringLiteral("logo.png"))));
        // Takes the state and the mode as well, because the same refusal is expected for a new and
        // for a changed issuer and the message names the state chosen on the page. Only the
        // registration is typed again; the rest of the page stays filled and valid.
        const auto recusa = [&](const QString &ie, const QString &uf, TForm2::Modo modo) {
            j.digitar(NomesPaginaEmitente::emitente::InscricaoEstadual, ie);
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList{QStringLiteral("O valor \"%1\" do campo \"Insc. Est.\" não é uma "
                                                               "inscrição estadual válida da UF %2: confira os "
                                                               "dígitos e o dígito verificador.")
                                                    .arg(ie, uf)});
            QCOMPARE(j.sd.d.shown().back().caption, QStringLiteral("Atenção!"));
            QCOMPARE(j.w->modo(), modo);
        };
        // For Bahia the two digits after 1234567 are worked out from the last one back. The
        // weights 8 to 2 give the sum 112, so the last digit is 8; with it the weights 9 to 2 give
        // 156, so the one before is 4. That makes 48, and 49 is refused.
        recusa(QStringLiteral("123456749"), QStringLiteral("BA"), TForm2::Modo::Novo);
        // The valid number with one more digit. The length has to be checked too, not only the
        // digits at their usual places.
        recusa(QStringLiteral("1234567480"), QStringLiteral("BA"), TForm2::Modo::Novo);
        recusa(QStringLiteral("110042490114"), QStringLiteral("BA"), TForm2::Modo::Novo); // São Paulo's
        // Counted once after the three refusals: none of them may have left a row.
        QCOMPARE(j.valor("select count(*) from SINTEGRA_INFO"), QStringLiteral("0"));
        // The number refused a moment ago for Bahia is accepted once the page says São Paulo, so
        // it is the chosen state and not the number alone that decides. Its own check digits hold:
        // the sum 164 leaves 10 when divided by 11, of which the last digit 0 is the ninth digit,
        // and the sum 125 leaves 4, the twelfth.
        j.escolher(NomesPaginaEmitente::endereco::Uf, 35);
        j.escolher(NomesPaginaEmitente::endereco::Municipio, 3550308);
        j.digitar(NomesPaginaEmitente::emitente::InscricaoEstadual, QStringLiteral("110042490114"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.valor("select UF || '|' || INSC_EST from SINTEGRA_INFO"), QStringLiteral("SP|110042490114"));

        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        j.digitar(NomesPaginaEmitente::emitente::Nome, QStringLiteral("exemplo"));
        QTRY_VERIFY(j.c(NomesPaginaEmitente::busca::Painel)->isVisible());
        j.escolherNaGrade(NomesPaginaEmitente::busca::Grade);
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        // The last digit should be 4. This time the page holds a picked row, so the refusal has to
        // leave it in edit mode and the stored registration as it was.
        recusa(QStringLiteral("110042490115"), QStringLiteral("SP"), TForm2::Modo::Editar);
        QCOMPARE(j.valor("select INSC_EST from SINTEGRA_INFO"), QStringLiteral("110042490114"));
        // "ISENTO", which the layout takes for the issuer, is saved.
        QTest::mouseClick(j.c<QCheckBox>(NomesPaginaEmitente::emitente::Isento), Qt::LeftButton);
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.valor("select INSC_EST from SINTEGRA_INFO"), QStringLiteral("ISENTO"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // The CNAE has its place in the NF-e only after the municipal
    // registration: a CNAE without it (blanks are none) is refused with both
    // fields named and nothing written, on a new issuer and on a changed one;
    // with the registration, or without a CNAE, the issuer is saved.
    void issuerCnaeNeedsMunicipalRegistration()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        EmitenteTela e;
        // Only the municipal registration is taken out, so the CNAE stands alone on a page that is
        // otherwise complete.
        e.im.clear();
        preencherEmitente(j, e, j.pasta.file(QStringLiteral("NFE/Exemplo")),
                          logoValido(j.pasta.file(QStringLiteral("logo.png"))));
        // In SQL a text joined with null is null as a whole. coalesce turns an empty column into
        // an empty text, so the result still shows which of the two is empty, whether the page
        // stores null or "".
        const QString cadastro =
            QStringLiteral("select coalesce(INSC_MUNICIPAL, '') || '|' || coalesce(CNAE, '') from SINTEGRA_INFO");
        // The caption, the mode and the enabled "Salvar" are checked along with the text, so the
        // user is told what to do and can do it at once. The table is checked by the caller, since
        // what it should hold differs between a new and a changed issuer.
        const auto recusa = [&](TForm2::Modo modo) {
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList{QStringLiteral("O campo \"CNAE Fiscal\" só pode ser informado junto "
                                                               "com o campo \"Insc. Municipal\": informe a "
                                                               "inscrição municipal ou deixe o CNAE Fiscal em "
                                                               "branco.")});
            QCOMPARE(j.sd.d.shown().back().caption, QStringLiteral("Atenção!"));
            QCOMPARE(j.w->modo(), modo);
            QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Salvar)->isEnabled());
        };
        const auto salva = [&] {
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList());
            QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        };
        recusa(TForm2::Modo::Novo);
        // Three blanks look filled to a test for an empty text. They have to be treated like an
        // empty field, or the CNAE would be saved without a usable registration.
        j.digitar(NomesPaginaEmitente::emitente::InscricaoMunicipal, QStringLiteral("   "));
        recusa(TForm2::Modo::Novo);
        QCOMPARE(j.valor("select count(*) from SINTEGRA_INFO"), QStringLiteral("0"));
        j.digitar(NomesPaginaEmitente::emitente::InscricaoMunicipal, QStringLiteral("998877"));
        salva();
        QCOMPARE(j.valor(cadastro), QStringLiteral("998877|4751201"));

        QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
        j.digitar(NomesPaginaEmitente::emitente::Nome, QStringLiteral("exemplo"));
        QTRY_VERIFY(j.c(NomesPaginaEmitente::busca::Painel)->isVisible());
        j.escolherNaGrade(NomesPaginaEmitente::busca::Grade);
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        j.digitar(NomesPaginaEmitente::emitente::InscricaoMunicipal, QString());
        recusa(TForm2::Modo::Editar);
        // The refused edit has changed neither column: the stored pair is still the one from the
        // first save.
        QCOMPARE(j.valor(cadastro), QStringLiteral("998877|4751201"));
        // Without a CNAE the municipal registration may be left empty.
        j.digitar(NomesPaginaEmitente::emitente::Cnae, QString());
        salva();
        // Both columns are empty now, which leaves only the separator. Taking the CNAE out settles
        // the refusal just as well as giving the registration.
        QCOMPARE(j.valor(cadastro), QStringLiteral("|"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // Runs the test once per register. The letter is the type expected in the stored rows, so the
    // carrier run also shows that the shared page keeps the two registers apart.
    void customerAndCarrierStateRegistration_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("customer") << NomesJanela::lateral::Cliente << "C";
        QTest::newRow("carrier") << NomesJanela::lateral::Transportadora << "T";
    }
    // The same on the customer and carrier page: refused with the field named
    // and nothing written; a valid registration and "ISENTO" (a row read back
    // with it is saved again as it was) are stored as typed.
    void customerAndCarrierStateRegistration()
    {
        QFETCH(QString, botao);
        QFETCH(QString, tipo);
        Janela j;
        QVERIFY(j.pronta());
        // The bytes are kept in a variable because the lambda and the test use the pointer several
        // times. qPrintable would give a pointer that is valid only within its own statement.
        const QByteArray nomeBotao = botao.toLatin1();
        // Fills everything but the state registration, which recusa and salva set. The state is
        // Bahia in both uses, so the registrations are checked by that state's rules.
        const auto novo = [&](const QString &nome, const QString &documento) {
            QVERIFY(j.clicar(nomeBotao.constData()));
            QVERIFY(j.clicar(NomesJanela::barra::Novo));
            j.digitar(NomesPaginaCliente::cliente::Nome, nome);
            j.digitar(NomesPaginaCliente::cliente::CpfCnpj, documento);
            j.digitar(NomesPaginaCliente::cliente::Telefone, QStringLiteral("7130001000"));
            j.digitar(NomesPaginaCliente::cliente::Email, QStringLiteral("contato@exemplo.com.br"));
            j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->setCurrentIndex(1);
            j.digitar(NomesPaginaCliente::cliente::Logradouro, QStringLiteral("Av. Sete de Setembro"));
            j.digitar(NomesPaginaCliente::cliente::Numero, QStringLiteral("10"));
            j.digitar(NomesPaginaCliente::cliente::Bairro, QStringLiteral("Centro"));
            j.escolher(NomesPaginaCliente::cliente::Pais, 1058);
            j.escolher(NomesPaginaCliente::cliente::Uf, 29);
            j.escolher(NomesPaginaCliente::cliente::Municipio, 2927408);
        };
        const auto recusa = [&](const QString &ie, TForm2::Modo modo) {
            // Set directly, so that the field holds exactly the text under test and the check made
            // by the save is what refuses it.
            j.c<QLineEdit>(NomesPaginaCliente::cliente::InscricaoEstadual)->setText(ie);
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList{QStringLiteral("O valor \"%1\" do campo \"Insc. Est.\" não é uma "
                                                               "inscrição estadual válida da UF BA: confira os "
                                                               "dígitos e o dígito verificador.")
                                                    .arg(ie)});
            QCOMPARE(j.w->modo(), modo);
        };
        const auto salva = [&](const QString &ie) {
            // Set and not typed, because letters typed into this field can be dropped on the way,
            // as the customer test shows, and "ISENTO" has to get in whole.
            j.c<QLineEdit>(NomesPaginaCliente::cliente::InscricaoEstadual)->setText(ie);
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList());
            QCOMPARE(j.w->modo(), TForm2::Modo::Browse);
        };

        novo(QStringLiteral("Comercial Baiana Ltda"), QStringLiteral("11444777000161"));
        // The cases differ in kind: a wrong last digit, a digit too few, and a number that is
        // valid in another state. All three lead to the same message, with the text as entered.
        recusa(QStringLiteral("123456749"), TForm2::Modo::Novo);
        recusa(QStringLiteral("12345674"), TForm2::Modo::Novo);
        recusa(QStringLiteral("110042490114"), TForm2::Modo::Novo); // São Paulo's, the state chosen is Bahia
        QCOMPARE(j.valor("select count(*) from CADASTRO"), QStringLiteral("0"));
        salva(QStringLiteral("123456748"));

        novo(QStringLiteral("Produtor Isento"), QStringLiteral("52998224725"));
        // The third entry of the list, used here for a customer exempt from the registration. It
        // replaces the second one that novo chose.
        j.c<QComboBox>(NomesPaginaCliente::cliente::IndicadorIE)->setCurrentIndex(2);
        salva(QStringLiteral("ISENTO"));
        // The expected text contains the place for the type twice, and one argument fills both.
        // The inner select sorts by name, so the first customer comes before the exempt one
        // whatever order the table returns.
        QCOMPARE(j.valor("select list(NOME || '=' || INSCEST || '=' || TIPO, ' ') from (select NOME, INSCEST, TIPO "
                         "from CADASTRO order by NOME)"),
                 QStringLiteral("Comercial Baiana Ltda=123456748=%1 Produtor Isento=ISENTO=%1").arg(tipo));

        // Picked and changed: the same refusal, the row untouched; "ISENTO" read back is saved again.
        QVERIFY(j.clicar(nomeBotao.constData()));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("baiana"));
        QTRY_VERIFY(j.c(NomesPaginaCliente::busca::Painel)->isVisible());
        j.escolherNaGrade(NomesPaginaCliente::busca::Grade);
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        recusa(QStringLiteral("123456740"), TForm2::Modo::Editar);
        QCOMPARE(j.valor("select INSCEST from CADASTRO where NOME = 'Comercial Baiana Ltda'"),
                 QStringLiteral("123456748"));
        // The refused value is still on the page in edit mode. The edit is given up before the
        // next customer is looked up, so nothing of it is carried over.
        j.clicar(NomesJanela::barra::Cancelar);
        QVERIFY(j.clicar(nomeBotao.constData()));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("isento"));
        QTRY_VERIFY(j.c(NomesPaginaCliente::busca::Painel)->isVisible());
        j.escolherNaGrade(NomesPaginaCliente::busca::Grade);
        QCOMPARE(j.texto(NomesPaginaCliente::cliente::InscricaoEstadual), QStringLiteral("ISENTO"));
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        // Another field is changed and the registration is not touched, so what is saved is the
        // "ISENTO" the page read back. A check that knew only digits would refuse a row the
        // program itself had stored.
        j.digitar(NomesPaginaCliente::cliente::Bairro, QStringLiteral("Pituba"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.valor("select BAIRRO || '|' || INSCEST from CADASTRO where NOME = 'Produtor Isento'"),
                 QStringLiteral("Pituba|ISENTO"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // A carrier abroad: no document, municipality or indicator; stored as
    // "Exterior"; never listed by the customer search; an edit keeps "T".
    void carrierAbroad()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Transportadora));
        // The carrier uses the same page as the customer; the title is what shows the user which
        // of the two registers is open.
        QCOMPARE(j.c<QGroupBox>(NomesPaginaCliente::cliente::Cadastro)->title(),
                 QStringLiteral("Cadastro de Transportadora"));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("Ocean Freight Inc"));
        j.digitar(NomesPaginaCliente::cliente::Telefone, QStringLiteral("13055501234"));
        j.digitar(NomesPaginaCliente::cliente::Email, QStringLiteral("ops@oceanfreight.com"));
        j.digitar(NomesPaginaCliente::cliente::Logradouro, QStringLiteral("Biscayne Blvd"));
        j.digitar(NomesPaginaCliente::cliente::Numero, QStringLiteral("200"));
        j.digitar(NomesPaginaCliente::cliente::Bairro, QStringLiteral("Downtown"));
        j.escolher(NomesPaginaCliente::cliente::Pais, 2496);
        j.escolher(NomesPaginaCliente::cliente::Uf, 99); // "EX"
        // Choosing "EX" disables the municipality and leaves it without a value, so the page
        // cannot ask for a municipality of Brazil for an address abroad.
        QVERIFY(!j.c(NomesPaginaCliente::cliente::Municipio)->isEnabled());
        QVERIFY(j.c<LookupComboBox>(NomesPaginaCliente::cliente::Municipio)->isNull());
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        const auto linhas = j.linhas(SqlCadastro, QStringLiteral("%"), QStringLiteral("T"));
        QCOMPARE(linhas.size(), size_t(1));
        Linha r = linhas[0];
        // The city gets the word "Exterior" and the code 0, and the indicator, which nobody chose,
        // is 0 as well. The gap between the two bars after "EX" is the empty document, which the
        // save accepted.
        QCOMPARE(r["CIDADE"] + "|" + r["COD_CIDADE"] + "|" + r["UF"] + "|" + r["CGCCPF"] + "|" + r["INDIE_CLIENTE"],
                 QStringLiteral("Exterior|0|EX||0"));
        QVERIFY(j.linhas(SqlCadastro, QStringLiteral("%"), QStringLiteral("C")).empty());

        // The customer register does not list it.
        QVERIFY(j.clicar(NomesJanela::lateral::Cliente));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("ocean"));
        // The name is in CADASTRO and matches, but the row has the type "T" and the customer
        // search asks for "C". So the list stays empty and its panel closed.
        QCOMPARE(j.c<QTableView>(NomesPaginaCliente::busca::Grade)->model()->rowCount(), 0);
        QVERIFY(!j.c(NomesPaginaCliente::busca::Painel)->isVisible());

        QVERIFY(j.clicar(NomesJanela::lateral::Transportadora));
        j.digitar(NomesPaginaCliente::cliente::Nome, QStringLiteral("ocean"));
        QTRY_VERIFY(j.c(NomesPaginaCliente::busca::Painel)->isVisible());
        j.escolherNaGrade(NomesPaginaCliente::busca::Grade);
        // The code 0 read back must not be taken for a municipality: the list has to be without a
        // value, as it was when the carrier was entered.
        QVERIFY(j.c<LookupComboBox>(NomesPaginaCliente::cliente::Municipio)->isNull());
        QCOMPARE(j.c<QComboBox>(NomesPaginaCliente::cliente::Uf)->currentText(), QStringLiteral("EX"));
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        j.digitar(NomesPaginaCliente::cliente::Bairro, QStringLiteral("Brickell"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // The edit changed only the district. The type and the city are the values most easily
        // lost here, since neither is in a field that the user filled in.
        QCOMPARE(j.valor("select TIPO || '|' || BAIRRO || '|' || CIDADE from CADASTRO"),
                 QStringLiteral("T|Brickell|Exterior"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // A product: searched by reference and by description, exact rates back
    // in the same edits, a zero price refused, a bad rate named.
    void productFromNewToEdit()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Produto));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        // The focus is given some time to move, as it may be set only after the click has been
        // handled.
        QTRY_VERIFY(j.c(NomesPaginaProduto::produto::Referencia)->hasFocus());
        j.digitar(NomesPaginaProduto::produto::Referencia, QStringLiteral("CAN-001"));
        QVERIFY(!j.c(NomesPaginaProduto::busca::Painel)->isVisible()); // a plain field while entering
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("Caneta esferográfica azul"));
        j.digitar(NomesPaginaProduto::produto::Ean, QStringLiteral("7891234567895"));
        j.digitar(NomesPaginaProduto::produto::Ncm, QStringLiteral("96081000"));
        j.digitar(NomesPaginaProduto::produto::Cest, QStringLiteral("1900100"));
        j.digitar(NomesPaginaProduto::produto::Icms, QStringLiteral("18"));
        j.digitar(NomesPaginaProduto::produto::Ipi, QStringLiteral("5"));
        // Typed with a decimal comma. The same rate is "7.6" when read from the database and
        // "7,60" when the page shows it again.
        j.digitar(NomesPaginaProduto::produto::Cofins, QStringLiteral("7,6"));
        j.digitar(NomesPaginaProduto::produto::Unidade, QStringLiteral("UN"));
        // For this required field a zero counts as not filled, so the label is marked although
        // there is text in it.
        j.digitar(NomesPaginaProduto::produto::ValorUnitario, QStringLiteral("0"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(),
                 QStringList{"Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento dos campos em "
                             "negrito e tente novamente..."});
        QVERIFY(j.vermelho(QStringLiteral("Valor Unit. Com.")));
        j.digitar(NomesPaginaProduto::produto::ValorUnitario, QStringLiteral("2,35"));
        // Set directly, so that a word gets past the filter for typed keys and reaches the check
        // of the save. The price is right by now and the rate is the only thing left to refuse.
        j.c<QLineEdit>(NomesPaginaProduto::produto::Cofins)->setText(QStringLiteral("sete"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(),
                 QStringList{"O valor \"sete\" do campo \"COFINS (%)\" não é um número: digite-o como 1.250,00."});
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        j.digitar(NomesPaginaProduto::produto::Cofins, QStringLiteral("7,6"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.w->modo(), TForm2::Modo::Browse);

        auto linhas = j.linhas(SqlProdutos, QStringLiteral("%CANETA%"));
        QCOMPARE(linhas.size(), size_t(1));
        Linha r = linhas[0];
        // The numbers are compared as text, so a rate stored with a rounding error, such as 7.5999
        // in place of 7.6, would not match. The decimal sign is a point here, whatever the page
        // uses.
        const Linha esperado = {{"REFERENCIA", "CAN-001"},  {"NOME", "Caneta esferográfica azul"},
                                {"EAN", "7891234567895"},   {"NCM", "96081000"},
                                {"APR_UND", "UN"},          {"PRC_VENDA", "2.35"},
                                {"ALIQUOTA_IPI", "5"},      {"ALIQUOTA_ICMS", "18"},
                                {"ALIQUOTA_COFINS", "7.6"}, {"CEST", "1900100"}};
        for (const auto &[coluna, valor] : esperado)
            QVERIFY2(r[coluna] == valor, qPrintable(coluna + ": " + r[coluna]));

        // A second product, then the search by reference empties the description.
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        j.digitar(NomesPaginaProduto::produto::Referencia, QStringLiteral("LAP-002"));
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("Lápis preto"));
        j.digitar(NomesPaginaProduto::produto::Ncm, QStringLiteral("96091000"));
        j.digitar(NomesPaginaProduto::produto::Unidade, QStringLiteral("CX"));
        // A negative price is filled in and is a number, so it passes the two earlier kinds of
        // check and needs a message of its own. The rates and the EAN are left empty, which the
        // save allows.
        j.digitar(NomesPaginaProduto::produto::ValorUnitario, QStringLiteral("-1"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList{"O valor \"-1\" do campo \"Valor Unit. Com.\" é negativo: o preço de "
                                            "venda é zero ou mais."});
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        QCOMPARE(j.valor("select count(*) from PRODUTOS"), QStringLiteral("1"));
        j.digitar(NomesPaginaProduto::produto::ValorUnitario,
                  QStringLiteral("1.250")); // a thousand two hundred and fifty
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // The point separates the thousands. Read as a decimal sign it would store 1.25, a
        // thousandth of the price.
        QCOMPARE(j.valor("select PRC_VENDA from PRODUTOS where REFERENCIA = 'LAP-002'"), QStringLiteral("1250"));
        QVERIFY(j.clicar(NomesJanela::lateral::Produto));
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("e"));
        QTRY_VERIFY(j.c(NomesPaginaProduto::busca::Painel)->isVisible());
        // The letter "e" occurs in both descriptions, "Caneta esferográfica azul" and "Lápis
        // preto", so both products are listed.
        QCOMPARE(j.c<QTableView>(NomesPaginaProduto::busca::Grade)->model()->rowCount(), 2);
        // 900 wide, or as wide as the page when the page is narrower: never past its edge.
        QWidget *painel = j.c(NomesPaginaProduto::busca::Painel);
        QCOMPARE(painel->width(), std::min(900, painel->parentWidget()->width()));
        QVERIFY(painel->parentWidget()->rect().contains(painel->geometry()));
        j.digitar(NomesPaginaProduto::produto::Referencia, QStringLiteral("can"));
        // The two fields search in turn, not together: typing into the reference empties the
        // description. Left there, the "e" would suggest that it still narrows the list.
        QCOMPARE(j.texto(NomesPaginaProduto::produto::Descricao), QString());
        QCOMPARE(j.c<QTableView>(NomesPaginaProduto::busca::Grade)->model()->rowCount(), 1);
        // Enter in the reference picks the row the list highlights.
        QTest::keyClick(j.c(NomesPaginaProduto::produto::Referencia), Qt::Key_Return);
        QVERIFY(!j.c(NomesPaginaProduto::busca::Painel)->isVisible());
        // Prices and rates come back with a comma and two decimals, so the 18 that was typed is
        // now "18,00". The EAN, NCM and CEST are texts and return digit by digit.
        const std::pair<const char *, QString> campos[] = {
            {NomesPaginaProduto::produto::Referencia, "CAN-001"},
            {NomesPaginaProduto::produto::Descricao, "Caneta esferográfica azul"},
            {NomesPaginaProduto::produto::Ean, "7891234567895"},
            {NomesPaginaProduto::produto::Ncm, "96081000"},
            {NomesPaginaProduto::produto::Unidade, "UN"},
            {NomesPaginaProduto::produto::Cest, "1900100"},
            {NomesPaginaProduto::produto::ValorUnitario, "2,35"},
            {NomesPaginaProduto::produto::Icms, "18,00"},
            {NomesPaginaProduto::produto::Ipi, "5,00"},
            {NomesPaginaProduto::produto::Cofins, "7,60"}};
        for (const auto &[nome, valor] : campos)
            QVERIFY2(j.texto(nome) == valor, qPrintable(QString::fromUtf8(nome) + ": " + j.texto(nome)));
        // The key of the picked product. The edit that follows has to update exactly this row.
        QCOMPARE(CodigoProdutoAtual, r["COD_PRODUTOS"].toInt());

        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        j.digitar(NomesPaginaProduto::produto::Ipi, QString()); // an empty rate is 0
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("Caneta azul"));
        // While editing, the description is a plain field again. If typing still searched, a pick
        // from the list could overwrite the changes.
        QVERIFY(!j.c(NomesPaginaProduto::busca::Painel)->isVisible());
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        r = j.linhas(SqlProdutos, QStringLiteral("%AZUL%")).at(0);
        // The name has changed and the code has not, which shows an update of the same row; the
        // emptied rate is stored as 0. The count below confirms that no third product came into
        // being.
        QCOMPARE(r["NOME"] + "|" + r["ALIQUOTA_IPI"] + "|" + r["COD_PRODUTOS"],
                 QStringLiteral("Caneta azul|0|") + QString::number(CodigoProdutoAtual));
        QCOMPARE(j.valor("select count(*) from PRODUTOS"), QStringLiteral("2"));

        // Esc in the grid empties the description and hides the list.
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("caneta"));
        QTRY_VERIFY(j.c(NomesPaginaProduto::busca::Painel)->isVisible());
        j.c(NomesPaginaProduto::busca::Grade)->setFocus();
        QTest::keyClick(j.c(NomesPaginaProduto::busca::Grade), Qt::Key_Escape);
        QVERIFY(!j.c(NomesPaginaProduto::busca::Painel)->isVisible());
        QCOMPARE(j.texto(NomesPaginaProduto::produto::Descricao), QString());
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // NCM and CEST typed with the dots of their printed form are stored as
    // digits; one that is neither form is named, and nothing is written.
    void productFiscalCodes()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Produto));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        j.digitar(NomesPaginaProduto::produto::Referencia, QStringLiteral("CAF-1"));
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("Café torrado em grão"));
        j.digitar(NomesPaginaProduto::produto::Unidade, QStringLiteral("KG"));
        j.digitar(NomesPaginaProduto::produto::ValorUnitario, QStringLiteral("39,90"));
        j.digitar(NomesPaginaProduto::produto::Cest, QStringLiteral("17.096.00"));
        // The text on the page is compared before the save, since a field that cut off the dots or
        // the extra digits would turn a wrong code into another one without a word. The table has
        // to stay empty through all the calls, so they must come before the first good save.
        const auto recusa = [&](const char *edit, const QString &texto, const QString &mensagem) {
            j.digitar(edit, texto);
            QCOMPARE(j.texto(edit), texto); // typed whole, dots and all
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList{mensagem});
            QCOMPARE(j.sd.d.shown().back().caption, QStringLiteral("Atenção!"));
            QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
            QCOMPARE(j.valor("select count(*) from PRODUTOS"), QStringLiteral("0"));
        };
        // The place for the quoted text stays open, and each call fills it with the code it tried.
        const QString ncm = QStringLiteral("O campo \"NCM\" aceita 8 dígitos (09012100 ou 0901.21.00), ou os 2 do "
                                           "capítulo (00 para serviços): \"%1\".");
        // The last group is one digit short. The dots must not make up for it: without them there
        // are only 7 digits.
        recusa(NomesPaginaProduto::produto::Ncm, QStringLiteral("0901.21.0"), ncm.arg(QStringLiteral("0901.21.0")));
        recusa(NomesPaginaProduto::produto::Ncm, QStringLiteral("0901210"), ncm.arg(QStringLiteral("0901210")));
        recusa(NomesPaginaProduto::produto::Ncm, QStringLiteral("090121000"), ncm.arg(QStringLiteral("090121000")));
        // The fourth digit after the dot is a small letter l in place of a 1. It is as long as a
        // right code, so only a check of each character finds it.
        recusa(NomesPaginaProduto::produto::Ncm, QStringLiteral("0901.2l.00"), ncm.arg(QStringLiteral("0901.2l.00")));
        // A good NCM goes in before the CEST is tried, so that the CEST is the only thing left to
        // refuse.
        j.digitar(NomesPaginaProduto::produto::Ncm, QStringLiteral("0901.21.00"));
        recusa(NomesPaginaProduto::produto::Cest, QStringLiteral("17.096.0"),
               QStringLiteral("O campo \"CEST\" aceita 7 dígitos (0100300 ou 01.003.00): \"17.096.0\"."));
        j.digitar(NomesPaginaProduto::produto::Cest, QStringLiteral("17.096.00"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // 0901.21.00 is stored as 09012100, without dots and with its leading zero, which a
        // numeric column would lose. 17.096.00 becomes 1709600 in the same way.
        QCOMPARE(j.valor("select NCM || '|' || CEST from PRODUTOS"), QStringLiteral("09012100|1709600"));

        // Picked again, the codes show as stored; an edit keeps them digits.
        QVERIFY(j.clicar(NomesJanela::lateral::Produto));
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("café"));
        QTRY_VERIFY(j.c(NomesPaginaProduto::busca::Painel)->isVisible());
        j.escolherNaGrade(NomesPaginaProduto::busca::Grade);
        QCOMPARE(j.texto(NomesPaginaProduto::produto::Ncm) + "|" + j.texto(NomesPaginaProduto::produto::Cest),
                 QStringLiteral("09012100|1709600"));
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        j.digitar(NomesPaginaProduto::produto::Ncm, QStringLiteral("0901.22.00"));
        j.digitar(NomesPaginaProduto::produto::Cest, QString()); // CEST is optional
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // The dotted NCM is turned into digits on an update just as on an insert, and the emptied
        // CEST is accepted. coalesce keeps the joined text from becoming null if the column is
        // null.
        QCOMPARE(j.valor("select NCM || '|' || coalesce(CEST, '') from PRODUTOS"), QStringLiteral("09012200|"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // The EAN's GS1 check digit: a wrong one (or a length no GTIN has) is
    // named and nothing is written; "SEM GTIN" and a right one are stored.
    void productGtinCheckDigit()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.clicar(NomesJanela::lateral::Produto));
        // Starts a product with everything it needs except the EAN, which each case sets. The
        // reference also goes into the description, so that the two products differ in both.
        const auto novo = [&](const QString &referencia) {
            QVERIFY(j.clicar(NomesJanela::barra::Novo));
            j.digitar(NomesPaginaProduto::produto::Referencia, referencia);
            j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("Biscoito ") + referencia);
            j.digitar(NomesPaginaProduto::produto::Ncm, QStringLiteral("19053100"));
            j.digitar(NomesPaginaProduto::produto::Unidade, QStringLiteral("UN"));
            j.digitar(NomesPaginaProduto::produto::ValorUnitario, QStringLiteral("4,50"));
        };
        novo(QStringLiteral("BIS-1"));
        for (const QString &ean :
             {QStringLiteral("7891000315508"), QStringLiteral("78910003155"), QStringLiteral("sem gtin")}) {
            // For 789100031550 the digits weighted 1 and 3 in turn add up to 73, and 7 more make
            // the next multiple of ten, so the number ends in 7 and not in 8. The second text has
            // 11 digits, a length no GTIN has, and the third shows that the words "SEM GTIN" are
            // accepted only in capitals.
            j.digitar(NomesPaginaProduto::produto::Ean, ean);
            j.sd.d.clear();
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(),
                     QStringList{QStringLiteral("O valor \"%1\" do campo \"EAN\" não é um código de barras GTIN "
                                                "válido: são 8, 12, 13 ou 14 dígitos, o último o dígito verificador "
                                                "(ou \"SEM GTIN\").")
                                     .arg(ean)});
            QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
            QCOMPARE(j.valor("select count(*) from PRODUTOS"), QStringLiteral("0"));
        }
        j.digitar(NomesPaginaProduto::produto::Ean, QStringLiteral("7891000315507"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // A new product can be started straight from the saved one, without going back through the
        // side button.
        novo(QStringLiteral("BIS-2"));
        j.digitar(NomesPaginaProduto::produto::Ean, QStringLiteral("SEM GTIN"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.valor("select list(REFERENCIA || '=' || EAN, ' ') from (select REFERENCIA, EAN from PRODUTOS "
                         "order by REFERENCIA)"),
                 QStringLiteral("BIS-1=7891000315507 BIS-2=SEM GTIN"));
        QVERIFY(j.sd.d.unexpected().isEmpty());
    }

    // A statement the database refuses is shown, nothing is written, and the
    // page stays in its mode so that "Salvar" can be pressed again.
    void failedStatementKeepsTheMode()
    {
        Janela j;
        QVERIFY(j.pronta());
        {
            // The constraint is added only in this test's database. It refuses a code that has the
            // required eight digits and so passes the page's own checks, which makes the refusal
            // come from the database itself, at the insert. The change is committed, since it has
            // to be in force before the page saves.
            IBQuery q(j.dm.IBTransaction1);
            q.setSQL(QStringLiteral("alter table PRODUTOS add constraint CK_TESTE_NCM check (NCM <> '99999999')"));
            q.ExecSQL();
            j.dm.IBTransaction1.CommitRetaining();
        }
        QVERIFY(j.clicar(NomesJanela::lateral::Produto));
        QVERIFY(j.clicar(NomesJanela::barra::Novo));
        j.digitar(NomesPaginaProduto::produto::Referencia, QStringLiteral("X-1"));
        j.digitar(NomesPaginaProduto::produto::Descricao, QStringLiteral("Produto recusado"));
        j.digitar(NomesPaginaProduto::produto::Ncm, QStringLiteral("99999999"));
        j.digitar(NomesPaginaProduto::produto::Unidade, QStringLiteral("UN"));
        j.digitar(NomesPaginaProduto::produto::ValorUnitario, QStringLiteral("1"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens().size(), 1);
        // The constraint's name can only come from the database's error text, so the cause reaches
        // the user and is not replaced by a general message.
        QVERIFY(j.mensagens()[0].contains(QStringLiteral("CK_TESTE_NCM")));
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        QCOMPARE(j.valor("select count(*) from PRODUTOS"), QStringLiteral("0"));
        // Only the refused value is changed and the rest of the page is used as it stands. The
        // second save works only if the failed statement left neither the page nor the transaction
        // in a state that blocks it.
        j.digitar(NomesPaginaProduto::produto::Ncm, QStringLiteral("96081000"));
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.valor("select NCM from PRODUTOS"), QStringLiteral("96081000"));
    }

private:
    // A member, so that the folder exists for as long as the tests run; it is removed with its
    // content when the test object is destroyed.
    QTemporaryDir m_runtime;
};

// Supplies main, which creates the application and runs the test slots in the order of their
// declaration. The class with Q_OBJECT is declared in a .cpp, so the code moc generates for it has
// to be included at the end, after the class is complete.
QTEST_MAIN(TestPaginasCadastro)
#include "tst_paginascadastro.moc"
