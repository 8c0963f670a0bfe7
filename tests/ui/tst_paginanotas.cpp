// The invoice header pages and the invoice list driven through the real main
// window (offscreen, by object name, scripted dialogs) over a fresh embedded
// database: a new invoice typed, picked and saved; its columns read back with
// SQL; the load showing every field again; the edit save; a statement that
// fails half-way; bad input; the lists of the invoice (items, installments,
// payments, references, import declarations) kept in their order through
// save, load and an edit save; the list's drawing and command states; the
// search popup.

#include "JanelaTeste.h"
#include "core/cadastros/BuscaCadastro.h"

#include "core/notas/CabecalhoNota.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/db/TestDatabase.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/cadastros/NomesPaginaEmitente.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/ListaNotas.h"
#include "ui/notas/ModeloListaNotas.h"
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaCobranca.h"
#include "ui/notas/NomesPaginaDeclaracoesImportacao.h"
#include "ui/notas/NomesPaginaInutilizacao.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaCabecalho.h"
#include "ui/notas/PaginaCobranca.h"
#include "ui/notas/PaginaDeclaracoesImportacao.h"
#include "ui/notas/TFormPesquisa.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/RadioGroup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <map>
#include <memory>

namespace {

// A random source that answers 0 for whatever upper bound it is given. Janela installs it before
// the window is shown, so anything the program draws through FonteAleatoria comes out the same in
// every run.
struct SemEspera final : FonteAleatoria {
    int abaixoDe(int) const override { return 0; }
};

using Linha = std::map<QString, QString>;

// An issuer (7), a customer (5) and a carrier (6) in the registers.
const char *const Cadastros[] = {
    "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, INSC_MUNICIPAL, "
    "CNAE, TELEFONE, EMAIL, CRT, LOGRADOURO, NRO, COMPLEMENTO, BAIRRO, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, CEP, "
    "PAIS, COD_PAIS, SERIE_NF, MODELO_NF, PATH_ARQUIVOS) values (7, 'Emitente Exemplo Ltda', 'Exemplo', "
    "'11.222.333/0001-81', '123456748', '998877', '4751201', '7133334444', 'nfe@exemplo.com.br', 3, "
    "'Rua do Emitente', 120, 'Sala 2', 'Centro', 'Salvador', 2927408, 'BA', 29, '40000000', 'BRASIL', 1058, 1, 55, "
    "'/dados/emitente/')",
    "insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, ENDERECO, NRO, "
    "REFERENCIA, BAIRRO, CIDADE, COD_CIDADE, UF, COD_UF, CEP, PAIS, COD_PAIS) values (5, 'C', 'Cliente Modelo SA', "
    "'99888777000166', '445566', '8133332222', 'compras@cliente.com.br', 1, 'Av. do Cliente', '55', 'Bloco B', "
    "'Boa Vista', 'Recife', 2611606, 'PE', 26, '50000000', 'BRASIL', 1058)",
    "insert into CADASTRO (CODCLI, TIPO, NOME, CGCCPF, INSCEST, ENDERECO, CIDADE, UF) values (6, 'T', "
    "'Transportes Rapidos', '04252011000110', '778899', 'Rod. BR 324, km 5', 'Feira de Santana', 'BA')",
};

// One running program for one test: the members here are a temporary folder, scripted dialogs, a
// database file, a random source and a clock, while the window `w` and the data module `dm` come
// from JanelaTeste. C++ destroys these members before the base class and its window, which is why
// the destructor takes the window down by hand. A constructor cannot use QVERIFY to stop a test,
// so each test checks pronta() first.
struct Janela : JanelaTeste {
    TempProgramFolder pasta;
    ScopedDialogs sd;
    TestDatabaseFile banco;
    SemEspera semEspera;
    // Time stands still at 9 March 2026, 14:05:09. The dates expected further down, such as
    // "09/03/2026" on the page and "09/03/2026 14:05:09" in DATAHORA_EMISSAO, come from this
    // value, so a change here has to be carried over to them.
    FixedClock relogio{QDateTime(QDate(2026, 3, 9), QTime(14, 5, 9))};

    Janela()
    {
        // The connection has to come first, because executar() needs it for the register rows. The
        // random source and the clock are installed and the registers filled before mostrar(), so
        // the window never runs on the real clock or on empty registers.
        conectar(banco.path());
        instalarFonteAleatoria(&semEspera);
        installClock(&relogio);
        for (const char *sql : Cadastros)
            executar(QString::fromUtf8(sql));
        mostrar();
    }
    ~Janela()
    {
        // The window goes first, while the database, the dialogs and the clock it may still use
        // are alive. The two installed pointers are then set to null because they point to members
        // of this object: left in place they would dangle as soon as the destructor ends, and the
        // next test builds a Janela of its own.
        w.reset();
        installClock(nullptr);
        instalarFonteAleatoria(nullptr);
    }
    // A statement in a transaction of its own, committed.
    // Written as another workstation's save: a register's change is counted
    // once committed, so the window's searches load it again.
    void executar(const QString &sql)
    {
        // The commit comes before the count, so a window that sees the count change can already
        // read the new row. The table is recognised by its name anywhere in the statement, in
        // either case, so "delete from CADASTRO" and "update CADASTRO" count as well as an insert.
        // A statement on PEDIDOS counts nothing, which is why tests that change invoices press
        // "Limpar Filtros" afterwards to see the change.
        executeCommitted(dm.IBDatabase1, sql);
        for (const char *tabela : {"SINTEGRA_INFO", "CADASTRO", "PRODUTOS"})
            if (sql.contains(QLatin1String(tabela), Qt::CaseInsensitive))
                contarMudanca(dm.IBDatabase1, tabela);
    }
    // Chooses an entry as a clerk would. Qt emits activated() only for a choice made by the user,
    // not for setCurrentIndex(), so it is emitted by hand here; without it the code that reacts to
    // a choice, such as the opening of the card group, would not run.
    void item(const char *nome, int indice)
    {
        auto *l = c<QComboBox>(nome);
        l->setCurrentIndex(indice);
        emit l->activated(indice);
    }
    // Sub-pages go by position. The tests here use 0 for the header, 1 issuer, 2 customer, 3
    // items, 4 carrier, 5 payments, 6 bill and installments, 7 additional information, 8
    // referenced documents, 9 correction letters and 10 cancellation. A page put in between would
    // shift all the numbers after it.
    void aba(int indice) { c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->setCurrentIndex(indice); }
    // "Novo" on the invoice page.
    bool novaNota() { return clicar(NomesJanela::lateral::NFe) && clicar(NomesJanela::barra::Novo); }
    // Every column of the invoice rows, read by another transaction.
    std::vector<Linha> pedidos(const QString &onde = QString())
    {
        // A transaction of its own sees only what the window has committed, so rows still pending
        // in a save cannot satisfy a check. `onde` follows the table name directly and therefore
        // has to bring its own "where". The rows come in key order, so [0] is the oldest invoice
        // and back() the newest.
        IBTransaction leitura(&dm.IBDatabase1);
        IBQuery q(leitura);
        q.setSQL(QStringLiteral("select * from PEDIDOS ") + onde + QStringLiteral(" order by COD_PEDIDOS"));
        return registros(q);
    }
    // The texts pile up from one action to the next until sd.d.clear() is called. A check for an
    // empty list therefore covers everything since the start of the test or the last clear, not
    // just the last click.
    QStringList mensagens() const { return sd.d.texts(); }
    PaginaCabecalho *cabecalho() const { return w->paginaCabecalho(); }
    // The page as a record, each value as text.
    std::map<QString, QString> pagina()
    {
        // The values are read from the controls at the moment of the call, so two calls around an
        // action show what the action changed. The keys are column names such as
        // NOME_DESTINATARIO, and text on both sides lets a typed page be compared with a loaded
        // one.
        std::map<QString, QString> m;
        const CamposNota campos = cabecalho()->lerCabecalho();
        for (auto it = campos.begin(); it != campos.end(); ++it)
            m[it.key()] = SqlText::toText(it.value());
        return m;
    }
    bool vermelho(const char *controle)
    {
        // A field counts as marked only if it has a label and that label is both bold and pure
        // red. A control for which no label is found gives false, the same as an unmarked one.
        QLabel *l = cabecalho()->rotuloDe(c(controle));
        return l && l->font().bold() && l->palette().color(QPalette::WindowText) == QColor(Qt::red);
    }
    QTableView *lista() { return c<QTableView>(NomesPaginaNFe::GradeNotas); }
    // What the invoice pages show: the header as a record, the additional
    // information and the pick-up box.
    QMap<QString, QString> valoresDaPagina()
    {
        // Header values go in under their column names, the two extra controls under their object
        // names. The tick is written as "1" or "0", so the whole page can be compared as one map
        // of texts.
        QMap<QString, QString> m;
        for (const auto &[coluna, valor] : pagina())
            m[coluna] = valor;
        m[QString::fromLatin1(NomesPaginaCabecalho::adicionais::Contribuinte)] =
            c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)->toPlainText();
        m[QString::fromLatin1(NomesPaginaCabecalho::emitente::RetiradaDiferente)] =
            QString::number(c<QCheckBox>(NomesPaginaCabecalho::emitente::RetiradaDiferente)->isChecked());
        return m;
    }
};

// A complete new invoice typed and picked through the pages, one payment.
void digitarNota(Janela &j)
{
    // A QVERIFY that fails in a helper leaves only the helper: the test is marked as failed, but
    // the caller goes on with a half-typed invoice. When a test fails oddly after digitarNota, the
    // first message in the log is the one to read.
    QVERIFY(j.novaNota());

    // The issuer is picked, not typed: "exemplo" finds "Emitente Exemplo Ltda" whatever the case,
    // and the pick copies the register row into the page. The series is never typed here either;
    // the "1" expected in SERIE_NF is the one in issuer 7's row. The result panel may take a
    // moment to open, hence QTRY_VERIFY, and it has to be gone after the pick.
    j.aba(1);
    j.digitar(NomesPaginaNFe::buscas::Emitente, QStringLiteral("exemplo"));
    QTRY_VERIFY(j.c(NomesPaginaCabecalho::emitente::Resultados)->isVisible());
    j.escolherNaGrade(NomesPaginaCabecalho::emitente::GradeResultados);
    QVERIFY(!j.c(NomesPaginaCabecalho::emitente::Resultados)->isVisible());

    // The same path for the customer: "MODELO" finds "Cliente Modelo SA", code 5. The pick is
    // needed, because a name that was only typed is refused at the save, as clienteSoPorEscolha
    // shows.
    j.aba(2);
    j.digitar(NomesPaginaNFe::buscas::Cliente, QStringLiteral("MODELO"));
    QTRY_VERIFY(j.c(NomesPaginaCabecalho::cliente::Resultados)->isVisible());
    j.escolherNaGrade(NomesPaginaCabecalho::cliente::GradeResultados);

    // The carrier's name, document and address come from the pick of register row 6; the vehicle,
    // the volumes and the weights are typed. The second trailer is left empty on purpose of the
    // comparison later, where TRANSP_REBOQUE_P2 is expected as empty text.
    j.aba(4);
    j.digitar(NomesPaginaNFe::buscas::Transportadora, QStringLiteral("rapidos"));
    QTRY_VERIFY(j.c(NomesPaginaCabecalho::transportadora::Resultados)->isVisible());
    j.escolherNaGrade(NomesPaginaCabecalho::transportadora::GradeResultados);
    j.digitar(NomesPaginaCabecalho::transportadora::Placa, QStringLiteral("ABC1D23"));
    // findText() turns the state's letters into a list position. It gives -1 for a text that is
    // not in the list, which would leave the combo without a choice.
    j.item(NomesPaginaCabecalho::transportadora::UfPlaca,
           j.c<QComboBox>(NomesPaginaCabecalho::transportadora::UfPlaca)->findText(QStringLiteral("BA")));
    j.digitar(NomesPaginaCabecalho::transportadora::Quantidade, QStringLiteral("3"));
    j.digitar(NomesPaginaCabecalho::transportadora::Especie, QStringLiteral("Caixa"));
    j.digitar(NomesPaginaCabecalho::transportadora::Marca, QStringLiteral("Marca X"));
    j.digitar(NomesPaginaCabecalho::transportadora::NumeroVolumes, QStringLiteral("12"));
    // Weights are typed with a decimal comma and read back from the database with a point: "10,5"
    // becomes "10.5" and "9,25" becomes "9.25".
    j.digitar(NomesPaginaCabecalho::transportadora::PesoBruto, QStringLiteral("10,5"));
    j.digitar(NomesPaginaCabecalho::transportadora::PesoLiquido, QStringLiteral("9,25"));
    j.digitar(NomesPaginaCabecalho::transportadora::Reboque1, QStringLiteral("REB0001"));
    j.item(NomesPaginaCabecalho::transportadora::UfReboque1,
           j.c<QComboBox>(NomesPaginaCabecalho::transportadora::UfReboque1)->findText(QStringLiteral("SE")));

    j.aba(0);
    // The state goes before the municipality, because the list of municipalities follows the state
    // chosen. Code 2927408 belongs to state 29 and could not be picked from another state's list.
    j.escolher(NomesPaginaCabecalho::nota::Uf, 29);
    j.escolher(NomesPaginaCabecalho::nota::MunicipioOcorrencia, 2927408);
    j.c<QComboBox>(NomesPaginaCabecalho::nota::Natureza)->setCurrentText(QStringLiteral("Venda"));
    // The position in the list is not the code that is stored. Item 3 comes back as TIPO_EMIS_NFE
    // 4, item 4 of the presence list as INDPRESS 9 and item 5 of the freight list as
    // TRANSP_FRETE_CONTA 9, while other lists, such as the purpose, happen to match.
    j.item(NomesPaginaCabecalho::nota::FormaEmissao, 3); // "Contingência via EPEC"
    j.item(NomesPaginaCabecalho::nota::Atendimento, 4);  // presence 9
    j.item(NomesPaginaCabecalho::nota::Frete, 5);        // freight 9
    j.digitar(NomesPaginaCabecalho::nota::AutorizadoDownload, QStringLiteral("12345678901"));

    // A payment belongs to an invoice that can be saved: camposObrigatorios shows the payment
    // group marked when there is none. The values count only after "Adicionar" moves them to the
    // list, while the change given, 1,50, is a header field and is simply typed.
    j.aba(5);
    j.item(NomesPaginaCobranca::pagamento::Forma, 0);
    j.item(NomesPaginaCobranca::pagamento::Meio, 1);
    j.digitar(NomesPaginaCobranca::pagamento::Valor, QStringLiteral("100,00"));
    QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));
    j.digitar(NomesPaginaCabecalho::pagamento::Troco, QStringLiteral("1,50"));

    // A bill of 100,00 with no discount and no installments, which the save accepts. Tests that
    // add installments have to make them add up to this amount, for instance 50,00 + 50,00.
    j.aba(6);
    j.digitar(NomesPaginaCabecalho::fatura::Numero, QStringLiteral("FAT-1"));
    j.digitar(NomesPaginaCabecalho::fatura::ValorOriginal, QStringLiteral("100,00"));
    j.digitar(NomesPaginaCabecalho::fatura::ValorLiquido, QStringLiteral("100,00"));

    j.aba(7);
    j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Fisco)->setPlainText(QStringLiteral("Para o fisco"));
    j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)
        ->setPlainText(QStringLiteral("Obrigado pela preferência"));
}

// An invoice as the workflow leaves it, straight into the table.
void inserirNota(Janela &j, int cod, const QString &numero, int status, const QString &situacao, int cartas,
                 const QString &autorizacao, const QString &emissao, const QString &destinatario = QStringLiteral("X"))
{
    // An empty number or authorisation is stored as NULL, and so is a situation passed as a null
    // QString; other values go in quotes. The last two markers are filled by one arg() call with
    // two strings, so emission is %7 and recipient %8. Issuer 7, customer 5 and SITNFE 3 are the
    // same for each invoice made here. The list does not know of the row until it is read again.
    j.executar(
        QStringLiteral("insert into PEDIDOS (COD_PEDIDOS, NUM_NF, SERIE_NF, MODELO_NF, TP_NF, STATUS, "
                       "SITUACAO_NF, NSEQEVENTO, DATAHORA_AUTORIZACAO, DATAHORA_EMISSAO, NOME_DESTINATARIO, "
                       "COD_EMITENTE, COD_CLI_DESTINATARIO, NOME_EMITENTE, SITNFE) values (%1, %2, '1', '55', 1, "
                       "%3, %4, %5, %6, '%7', '%8', 7, 5, 'Emitente Exemplo Ltda', 3)")
            .arg(cod)
            .arg(numero.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + numero + QLatin1Char('\''))
            .arg(status)
            .arg(situacao.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + situacao + QLatin1Char('\''))
            .arg(cartas)
            .arg(autorizacao.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + autorizacao + QLatin1Char('\''))
            .arg(emissao, destinatario));
}

// One item through the item form: "Incluir", the fields, "Adicionar".
void adicionarItem(Janela &j, int produto, const QString &ref, const QString &qtd, const QString &preco)
{
    // The product code is set straight into the global CodigoProdutoAtual and the fields by text,
    // so the item needs no row in the product register, and codes such as 501 exist nowhere else.
    // The description becomes "Produto " plus the reference; the import declaration test finds its
    // item by that text, "Produto A-1".
    QVERIFY(j.clicar(NomesPaginaItens::lista::Incluir));
    CodigoProdutoAtual = produto;
    j.texto(NomesPaginaNFe::buscas::ReferenciaProduto, ref);
    j.texto(NomesPaginaNFe::buscas::DescricaoProduto, QStringLiteral("Produto ") + ref);
    j.texto(NomesPaginaItens::produto::Ean, QStringLiteral("7896543210982"));
    j.texto(NomesPaginaItens::produto::Ncm, QStringLiteral("11010010"));
    j.texto(NomesPaginaItens::produto::Unidade, QStringLiteral("UN"));
    j.texto(NomesPaginaItens::produto::Cfop, QStringLiteral("5102"));
    j.texto(NomesPaginaItens::produto::Quantidade, qtd);
    j.texto(NomesPaginaItens::produto::ValorProduto, preco);
    j.c<QComboBox>(NomesPaginaItens::produto::Origem)->setCurrentIndex(0);
    // The tax situations are chosen by their key, "00" or "01", but the origin and the ICMS mode
    // by position. The keys survive a reordering of their lists; the positions do not.
    j.chave(NomesPaginaItens::tributo::SituacaoIcms, QStringLiteral("00"));
    j.chave(NomesPaginaItens::tributo::SituacaoPis, QStringLiteral("01"));
    j.chave(NomesPaginaItens::tributo::SituacaoCofins, QStringLiteral("01"));
    j.c<QComboBox>(NomesPaginaItens::tributo::ModalidadeIcms)->setCurrentIndex(3);
    // As in digitarNota, a failure here leaves only this helper. Callers find out through the
    // number of rows in the item list.
    QVERIFY(j.clicar(NomesPaginaNFe::botoes::AdicionarItem));
}

// Every cell of a list, row by row.
QStringList linhasDe(QTreeWidget *l)
{
    // Hidden columns are read too, since the loop runs to columnCount(). The cells are joined with
    // "|", and other code takes the line apart again at that sign, so it relies on no cell
    // containing one. Only top-level rows are looked at.
    QStringList t;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        QStringList linha;
        for (int col = 0; col < l->columnCount(); ++col)
            linha << l->topLevelItem(i)->text(col);
        t << linha.join(QLatin1Char('|'));
    }
    return t;
}

// Finds the row that shows the invoice with this key, or -1 when the list does not hold it, for
// example while a filter is on. The cast relies on the view using ModeloListaNotas directly; a
// proxy model set on the view would break it.
int linhaDe(Janela &j, int cod)
{
    auto *m = static_cast<ModeloListaNotas *>(j.lista()->model());
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->codPedidos(i) == cod)
            return i;
    return -1;
}

// Picks an invoice as a click in the list would: changing the current row makes the pages load
// that invoice. If the key is not in the list, the test fails with the key as its message and the
// selection stays where it was.
void selecionar(Janela &j, int cod)
{
    const int linha = linhaDe(j, cod);
    QVERIFY2(linha >= 0, qPrintable(QString::number(cod)));
    j.lista()->setCurrentIndex(j.lista()->model()->index(linha, 1));
}

} // namespace

// Each test builds its own Janela, so it starts with a fresh database, clock and window and can
// run alone or in any order. The slots ending in _data only fill a table: Qt Test runs the slot of
// the same name once for each row, with a new Janela each time.
class TestPaginaNotas : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so no window is created while the variable still points to
    // the user's real runtime directory. encodeName() gives the path in the bytes the file system
    // expects.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())); }

    // "Novo" starts with the page's defaults and no placeholder document.
    void novaNotaComPadroes()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.novaNota());
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        QCOMPARE(j.texto(NomesPaginaCabecalho::nota::Modelo), QStringLiteral("55"));
        // No issuer is picked yet, and the series comes with the issuer. The model, 55, does not
        // wait for one.
        QCOMPARE(j.texto(NomesPaginaCabecalho::nota::Serie), QString());
        QCOMPARE(j.texto(NomesPaginaCabecalho::nota::AutorizadoDownload),
                 QString()); // no CPFCNPJ_Autorizacao: no placeholder
        // Both values come from the fixed clock, not from the machine's.
        QCOMPARE(j.texto(NomesPaginaCabecalho::nota::DataEmissao), QStringLiteral("09/03/2026"));
        QCOMPARE(j.texto(NomesPaginaCabecalho::nota::HoraSaida), QStringLiteral("14:05:09"));
        // Position 1 is the first real choice. Position 0 of the purpose list is an empty entry,
        // which counts as missing in camposObrigatorios, so a default of 0 would stop the save.
        // The control's name is given as the message, since a failure in a loop would not tell
        // which combo it was.
        for (const char *nome : {NomesPaginaCabecalho::nota::TipoDocumento, NomesPaginaCabecalho::nota::FormaEmissao,
                                 NomesPaginaCabecalho::nota::Finalidade, NomesPaginaCabecalho::nota::Destino,
                                 NomesPaginaCabecalho::nota::ConsumidorFinal, NomesPaginaCabecalho::nota::Atendimento})
            QVERIFY2(j.c<QComboBox>(nome)->currentIndex() == 1, nome);
        QCOMPARE(j.c<QComboBox>(NomesPaginaCabecalho::nota::Frete)->currentIndex(), 0);
        QCOMPARE(j.c<QComboBox>(NomesPaginaCabecalho::transportadora::Uf)->currentText(), QString());
        QVERIFY(!j.c<QCheckBox>(NomesPaginaCabecalho::emitente::RetiradaDiferente)->isChecked());
        // While an invoice is being entered the list is closed, so another row cannot be picked
        // and loaded over the typing. It opens again after the save.
        QVERIFY(!j.lista()->isEnabled());
        // Register copies stay closed; the search edits and the header open.
        QVERIFY(j.c(NomesPaginaNFe::buscas::Emitente)->isEnabled());
        QVERIFY(j.c(NomesPaginaCabecalho::nota::FormaEmissao)->isEnabled());
        QVERIFY(!j.c(NomesPaginaCabecalho::emitente::Cnpj)->isEnabled());
        QVERIFY(!j.c(NomesPaginaCabecalho::retirada::Logradouro)->isEnabled());
        j.c<QCheckBox>(NomesPaginaCabecalho::emitente::RetiradaDiferente)
            ->setChecked(true); // a pick-up place of its own opens the group
        QVERIFY(j.c(NomesPaginaCabecalho::retirada::Logradouro)->isEnabled());

        // A settings value goes in with its digits only, punctuated or not.
        j.sd.d.queueButton(Dialogs::Yes); // the ticked box is something to discard
        // Two rounds, one answer. In the first, "Cancelar" finds the box ticked, asks and takes
        // the queued Yes. In the second it finds the invoice just as "Novo" made it, including the
        // document taken from the settings, and does not ask; a second question would show in the
        // messages compared at the end.
        for (const char *documento : {"11222333000181", "11.222.333/0001-81"}) {
            QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
            // The setting is written after the old invoice is gone and before "Novo", which is
            // when the page takes it. Both spellings have to give the same 14 digits,
            // 11222333000181.
            IniFile(CreateIniFile())
                .WriteString(QStringLiteral("NFe"), QStringLiteral("CPFCNPJ_Autorizacao"),
                             QString::fromLatin1(documento));
            QVERIFY(j.clicar(NomesJanela::barra::Novo));
            QCOMPARE(j.texto(NomesPaginaCabecalho::nota::AutorizadoDownload), QStringLiteral("11222333000181"));
        }
        // Asked once: the second invoice was left as "Novo" gave it.
        QCOMPARE(j.mensagens(), QStringList{"Descartar a nota digitada?"});
    }

    // "1.250" is one thousand two hundred and fifty, and a memo keeps its
    // whole text through save, load and an edit save.
    void valoresETextosComoDigitados()
    {
        // Starts from a complete invoice, so the freight and the memo are the only unusual values
        // in the save.
        Janela j;
        QVERIFY(j.pronta());
        digitarNota(j);
        // A lone point followed by three digits is a thousands separator, as Brazilian amounts are
        // written. Read as a decimal point, the same text would be stored as 1.25.
        j.texto(NomesPaginaItens::totais::Frete, QStringLiteral("1.250"));
        // 3004 characters, below the limit of 5000 that entradaRuim tests. The different ending
        // shows whether the tail survived: a text cut at any point would lose " fim".
        const QString longo = QString(3000, QLatin1Char('a')) + QStringLiteral(" fim");
        j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)->setPlainText(longo);
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        Linha r = j.pedidos()[0];
        QCOMPARE(r["VALOR_FRETE"], QStringLiteral("1250"));
        QCOMPARE(r["INFO_COMPLEMENTAR"], longo);
        QCOMPARE(j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)->toPlainText(),
                 longo); // the saved invoice shown again
        // Nothing is changed between "Editar" and "Salvar", so what is stored now is what the page
        // loaded. A memo cut short while loading would be written back short, and the last
        // comparison would show it.
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.pedidos()[0]["INFO_COMPLEMENTAR"], longo);
    }

    // A new invoice typed through the pages is stored with its columns, and
    // loading it shows every field again; an edit save puts it back at step 0.
    void novaNotaGravadaCarregadaEEditada()
    {
        Janela j;
        QVERIFY(j.pronta());
        digitarNota(j);
        QCOMPARE(j.mensagens(), QStringList());
        // Taken before the save, as the record of what the clerk saw. It is compared further down
        // with the page after the invoice has been loaded from the database.
        auto digitada = j.pagina();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QVERIFY(j.w->modo() == TForm2::Modo::Browse);

        const auto linhas = j.pedidos();
        QCOMPARE(linhas.size(), size_t(1));
        Linha r = linhas[0];
        // The stored row as text. Most of it was never typed: issuer, customer and carrier columns
        // are copies of their register rows, so the issuer's CGC "11.222.333/0001-81" is expected
        // as digits only and the customer's REFERENCIA "Bloco B" as COMPLEMENTO_DESTINATARIO.
        // Pick-up and delivery are marked as not different, yet still carry the addresses of the
        // issuer and of the customer. NUM_NF is empty because a save alone gives no number.
        const Linha esperado = {
            {"MODELO_NF", "55"},
            {"SERIE_NF", "1"},
            {"NUM_NF", ""},
            {"DATAHORA_EMISSAO", "09/03/2026 14:05:09"},
            {"DATAHORA_SAIDAENTRADA", "09/03/2026 14:05:09"},
            {"TP_NF", "1"},
            {"TIPO_EMIS_NFE", "4"},
            {"FIN_NFE", "1"},
            {"IDDEST", "1"},
            {"INDFINAL", "1"},
            {"INDPRESS", "9"},
            {"NATUREZA_OP", "Venda"},
            {"UF_EMITENTE_NFE", "29"},
            {"COD_MUNFG", "2927408"},
            {"AUTXML_CNPJCPF", "12345678901"},
            {"TP_AMB", "2"},
            {"TIPO_IMP_DANFE", "1"},
            {"SITNFE", "0"},
            {"SITUACAO_NF", "N"},
            {"COD_EMITENTE", "7"},
            {"COD_CLI_DESTINATARIO", "5"},
            {"NOME_EMITENTE", "Emitente Exemplo Ltda"},
            {"NOME_FANTASIA_EMITENTE", "Exemplo"},
            {"CNPJ_EMITENTE", "11222333000181"},
            {"IE_EMITENTE", "123456748"},
            {"IM_EMITENTE", "998877"},
            {"CNAE_EMITENTE", "4751201"},
            {"FONE_EMITENTE", "7133334444"},
            {"EMAIL_EMITENTE", "nfe@exemplo.com.br"},
            {"CRT_EMITENTE", "3"},
            {"ENDERECO_EMITENTE", "Rua do Emitente"},
            {"NRO_EMITENTE", "120"},
            {"COD_MUN_EMITENTE", "2927408"},
            {"UF_EMITENTE", "BA"},
            {"NOME_DESTINATARIO", "Cliente Modelo SA"},
            {"CNPJ_DESTINATARIO", "99888777000166"},
            {"IE_DESTINATARIO", "445566"},
            {"FONE_DESTINATARIO", "8133332222"},
            {"EMAIL_DESTINATARIO", "compras@cliente.com.br"},
            {"INDIE_DESTINATARIO", "1"},
            {"ENDERECO_DESTINATARIO", "Av. do Cliente"},
            {"COMPLEMENTO_DESTINATARIO", "Bloco B"},
            {"COD_MUN_DESTINATARIO", "2611606"},
            {"END_RETIRADA_DIF", "0"},
            {"CPFCNPJ_RETIRADA", "11222333000181"},
            {"LOGRADOURO_RETIRADA", "Rua do Emitente"},
            {"COD_MUN_RETIRADA", "2927408"},
            {"END_ENTREGA_DIF", "0"},
            {"CPFCNPJ_ENTREGA", "99888777000166"},
            {"LOGRADOURO_ENTREGA", "Av. do Cliente"},
            {"TRANSP_FRETE_CONTA", "9"},
            {"TRANSP_NOME", "Transportes Rapidos"},
            {"TRANSP_CNPJ_CPF", "04252011000110"},
            {"TRANSP_IE", "778899"},
            {"TRANSP_ENDER", "Rod. BR 324, km 5"},
            {"TRANSP_MUNICIPIO", "Feira de Santana"},
            {"TRANSP_UF", "BA"},
            {"TRANSP_PLACA_VEICULO", "ABC1D23"},
            {"TRANSP_UF_VEICULO", "BA"},
            {"TRANSP_REBOQUE_P1", "REB0001"},
            {"TRANSP_UF_P1", "SE"},
            {"TRANSP_REBOQUE_P2", ""},
            {"TRANSP_QNT", "3"},
            {"TRANSP_ESPECIE", "Caixa"},
            {"TRANSP_MARCA", "Marca X"},
            {"TRANSP_NRO", "12"},
            {"TRANSP_PESO_B", "10.5"},
            {"TRANSP_PESO_L", "9.25"},
            {"VALOR_TROCO", "1.5"},
            {"NUMERO_FATURA", "FAT-1"},
            {"VALOR_ORIGINAL_FATURA", "100"},
            {"VALOR_LIQUIDO_FATURA", "100"},
            {"INFADFISCO", "Para o fisco"},
            {"INFO_COMPLEMENTAR", "Obrigado pela preferência"},
        };
        // Only the columns listed above are compared. The message carries the column and the value
        // found, as the line of the loop alone would not tell them.
        for (const auto &[coluna, valor] : esperado)
            QVERIFY2(r[coluna] == valor, qPrintable(coluna + QStringLiteral(": ") + r[coluna]));
        // The key was given during the save, so it is read from the row and used from here on to
        // find the same invoice in the list and the pages.
        const QString cod = r["COD_PEDIDOS"];
        QCOMPARE(j.valor(QStringLiteral("select count(*) from FORMA_PAGAMENTO where COD_PEDIDOS = ") + cod),
                 QStringLiteral("1"));

        // The list shows the invoice, selected, and the pages show it again.
        QVERIFY(j.lista()->isEnabled());
        // The save reads the list again and leaves the new invoice as the current row, and the
        // pages have to hold that same key. Everything compared below is therefore the loaded
        // invoice, not leftovers of the typing.
        QCOMPARE(linhaDe(j, cod.toInt()), j.lista()->currentIndex().row());
        QCOMPARE(j.cabecalho()->codigoCarregado(), cod.toInt());
        const auto carregada = j.pagina();
        // The documents of the places show their stored columns: the parties' own.
        QCOMPARE(carregada.at("CPFCNPJ_RETIRADA"), QStringLiteral("11222333000181"));
        QCOMPARE(carregada.at("CPFCNPJ_ENTREGA"), QStringLiteral("99888777000166"));
        // The two place documents may read differently on the page while typing, so their typed
        // values are replaced by the loaded ones, which were just checked against fixed numbers.
        // The prefix does not match AUTXML_CNPJCPF, so the document allowed to download is still
        // compared as typed.
        for (auto &[coluna, valor] : digitada)
            if (coluna.startsWith(QLatin1String("CPFCNPJ_")))
                valor = carregada.at(coluna);
        // Goes through the typed columns: each has to be in the loaded page too, since at() throws
        // for a missing one, and with the same text. A column that only the loaded page has is not
        // looked at.
        for (const auto &[coluna, valor] : digitada)
            QVERIFY2(carregada.at(coluna) == valor,
                     qPrintable(coluna + QStringLiteral(": ") + carregada.at(coluna) + QStringLiteral(" != ") + valor));
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos)->topLevelItemCount(), 1);
        // Two globals follow the invoice shown: the files folder comes from issuer 7's register
        // row and the customer code from the invoice. Neither was set by this test directly.
        QCOMPARE(PastaArquivos, QStringLiteral("/dados/emitente/"));
        QCOMPARE(CodigoClienteAtual, 5);
        QVERIFY(!j.c(NomesPaginaNFe::buscas::Emitente)->isEnabled());
        // A stored invoice that was never transmitted can be edited and sent, but there is nothing
        // to print yet. This is the "110000" state in listaEstadosEComandos.
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Editar)->isEnabled());
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir)->isEnabled());
        QVERIFY(!controle<QPushButton>(&*j.w, NomesJanela::barra::Imprimir)->isEnabled());

        // Already signed and rejected: the edit save starts the workflow again and keeps STATUS.
        j.executar(QStringLiteral("update PEDIDOS set SITNFE = 3, STATUS = -1, NUM_NF = '41'"));
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::LimparFiltros)); // "Limpar Filtros" reads the list again
        // The number was written behind the window's back, so it appears on the page only because
        // the list was read again and the invoice loaded with it.
        QCOMPARE(j.texto(NomesPaginaCabecalho::nota::Numero), QStringLiteral("41"));
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        QVERIFY(!j.c(NomesPaginaNFe::buscas::Emitente)->isEnabled()); // the issuer of a stored invoice stays
        QVERIFY(j.c(NomesPaginaNFe::buscas::Cliente)->isEnabled());
        j.aba(7);
        j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)->setPlainText(QStringLiteral("Texto novo"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // SITNFE falls from 3 to 0 while STATUS stays at -1, so the edit restarts the steps
        // without hiding that the invoice had been rejected. The number 41 has to survive as well,
        // or the next transmission would take another one.
        r = j.pedidos()[0];
        QCOMPARE(r["SITNFE"], QStringLiteral("0"));
        QCOMPARE(r["STATUS"], QStringLiteral("-1"));
        QCOMPARE(r["NUM_NF"], QStringLiteral("41"));
        QCOMPARE(r["INFO_COMPLEMENTAR"], QStringLiteral("Texto novo"));
        QCOMPARE(r["CPFCNPJ_RETIRADA"], QString()); // an edit without its own place clears it
        QCOMPARE(r["TIPO_IMP_DANFE"], QStringLiteral("1"));
        // Still one invoice and one payment: the edit replaces what was stored and does not add a
        // second copy beside it.
        QCOMPARE(j.pedidos().size(), size_t(1));
        QCOMPARE(j.valor(QStringLiteral("select count(*) from FORMA_PAGAMENTO")), QStringLiteral("1"));
    }

    // Every list of a new invoice typed through the window (items, the
    // installments, the payments, the referenced documents, an item's import
    // declaration with its addition) is stored in the order the pages show,
    // comes back in that order when the invoice is picked in the list again,
    // and an edit saved without changes leaves every list as it was.
    void listasDaNotaNaOrdemDaTela()
    {
        Janela j;
        QVERIFY(j.pronta());
        digitarNota(j); // with a payment of 100,00 in cash
        j.aba(3);
        // The amounts fit the rest of the invoice: 2 × 30,00 + 4 × 10,00 = 100,00, equal to the
        // bill typed by digitarNota and to the two installments of 50,00 added below.
        adicionarItem(j, 501, QStringLiteral("A-1"), QStringLiteral("2"), QStringLiteral("30,00"));
        adicionarItem(j, 502, QStringLiteral("B-2"), QStringLiteral("4"), QStringLiteral("10,00"));

        // The second payment uses position 10, which is means 15, bank slip. It needs no card
        // data, and its code differs from the cash payment's, so the order of the two rows can be
        // told from the code column.
        j.aba(5);
        j.item(NomesPaginaCobranca::pagamento::Forma, 1);
        j.item(NomesPaginaCobranca::pagamento::Meio, 10);
        j.digitar(NomesPaginaCobranca::pagamento::Valor, QStringLiteral("0,50"));
        QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));
        j.aba(6);
        // Adds one installment through the billing controls. The QVERIFY leaves only this lambda,
        // so a failed click is also caught by the count of rows further down.
        const auto duplicata = [&](const QString &n, const QString &data, const QString &v) {
            j.c<QLineEdit>(NomesPaginaCobranca::cobranca::Numero)->setText(n);
            j.c<QLineEdit>(NomesPaginaCobranca::cobranca::Vencimento)->setText(data);
            j.c<CurrencyEdit>(NomesPaginaCobranca::cobranca::Valor)->setText(v);
            QVERIFY(j.clicar(NomesPaginaCobranca::cobranca::Adicionar));
        };
        // The later date goes in first, so the order of entry and the order of the list differ:
        // the list has to read 001,002, with April before May, and the rows are stored as 001:1
        // and 002:2.
        duplicata(QStringLiteral("002"), QStringLiteral("10/05/2026"), QStringLiteral("50,00"));
        duplicata(QStringLiteral("001"), QStringLiteral("10/04/2026"), QStringLiteral("50,00"));
        // Two kinds of reference with different data: type 0 is given by its 44-digit access key,
        // type 2 by number, state and the year and month "2401". Their types also serve to tell
        // the rows apart when the order is checked as "2,0".
        j.c<RadioGroup>(NomesPaginaCobranca::referenciada::TipoDocumento)->setItemIndex(0);
        j.c<QLineEdit>(NomesPaginaCobranca::referenciada::Chave)
            ->setText(QStringLiteral("35241212345678000190550010000000171123456780"));
        QVERIFY(j.clicar(NomesPaginaCobranca::referenciada::Adicionar));
        j.c<RadioGroup>(NomesPaginaCobranca::referenciada::TipoDocumento)->setItemIndex(2);
        j.c<QLineEdit>(NomesPaginaCobranca::referenciada::Numero)->setText(QStringLiteral("123"));
        j.c<LookupComboBox>(NomesPaginaCobranca::referenciada::Uf)->setKeyValue(35);
        j.c<QLineEdit>(NomesPaginaCobranca::referenciada::AnoMes)->setText(QStringLiteral("2401"));
        QVERIFY(j.clicar(NomesPaginaCobranca::referenciada::Adicionar));
        QCOMPARE(j.mensagens(), QStringList());

        // The same four widgets are emptied and filled again by each load, so these pointers stay
        // good for the whole test. The texts taken from them next are copies made before the first
        // save, and every later check of the database and of the screen goes back to these copies.
        QTreeWidget *itens = j.c<QTreeWidget>(NomesPaginaNFe::listas::Itens);
        QTreeWidget *duplicatas = j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas);
        QTreeWidget *pagamentos = j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos);
        QTreeWidget *referencias = j.c<QTreeWidget>(NomesPaginaCobranca::referenciada::Lista);
        const QStringList itensTela = linhasDe(itens), duplicatasTela = linhasDe(duplicatas),
                          pagamentosTela = linhasDe(pagamentos), referenciasTela = linhasDe(referencias);
        QCOMPARE(itensTela.size(), 2);
        QCOMPARE(duplicatasTela.size(), 2);
        QCOMPARE(pagamentosTela.size(), 2);
        QCOMPARE(referenciasTela.size(), 2);
        // Takes column `col` of each line, counted from 0, and joins the values with commas.
        // Despite its name it is used for other columns too, such as column 7 of the payments,
        // which holds the code of the means. The comma matches the separator of emOrdem(), so the
        // results can be compared directly.
        const auto primeiraColuna = [](const QStringList &linhas, int col) {
            QStringList t;
            for (const QString &l : linhas)
                t << l.section(QLatin1Char('|'), col, col);
            return t.join(QLatin1Char(','));
        };
        // Items show in the order entered; the other lists show the row added last at their top.
        QCOMPARE(primeiraColuna(itensTela, 0), QStringLiteral("A-1,B-2"));
        QCOMPARE(primeiraColuna(duplicatasTela, 0), QStringLiteral("001,002"));
        QCOMPARE(primeiraColuna(referenciasTela, 0), QStringLiteral("2,0"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        const QString cod = j.pedidos()[0]["COD_PEDIDOS"];

        // The rows in the database, in the order the pages show them.
        const auto emOrdem = [&](const QString &expr, const QString &tabela, const QString &ordem) {
            // Joins one expression over the rows of this invoice into a single text. The inner
            // select puts the rows in order, and list() joins them as they arrive, for example
            // "A-1:1,B-2:2". `expr` may be any SQL expression over the table's columns.
            return j.valor(QStringLiteral("select list(%1, ',') from (select * from %2 where COD_PEDIDOS = %3 "
                                          "order by %4)")
                               .arg(expr, tabela, cod, ordem));
        };
        // Runs after each of the three saves in this test and compares with the lists as first
        // shown, so a row that moves in a later edit is noticed. Items and installments carry
        // their position in NUM_ITEM. Payments and references have no such column, so their order
        // is that of their keys: the row at the top of the list needs the lowest key, for
        // references type 2 before type 0.
        const auto conferirBanco = [&] {
            QCOMPARE(emOrdem(QStringLiteral("REF_PRODUTOS || ':' || NUM_ITEM"), QStringLiteral("PEDIDOS_ITENS"),
                             QStringLiteral("NUM_ITEM")),
                     QStringLiteral("A-1:1,B-2:2"));
            QCOMPARE(
                emOrdem(QStringLiteral("REF_PRODUTOS"), QStringLiteral("PEDIDOS_ITENS"), QStringLiteral("NUM_ITEM")),
                primeiraColuna(itensTela, 0));
            QCOMPARE(emOrdem(QStringLiteral("NUM_DUPLICATA || ':' || NUM_ITEM"), QStringLiteral("COBRANCA_NFE"),
                             QStringLiteral("NUM_ITEM")),
                     QStringLiteral("001:1,002:2"));
            QCOMPARE(
                emOrdem(QStringLiteral("NUM_DUPLICATA"), QStringLiteral("COBRANCA_NFE"), QStringLiteral("NUM_ITEM")),
                primeiraColuna(duplicatasTela, 0));
            QCOMPARE(emOrdem(QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("FORMA_PAGAMENTO"),
                             QStringLiteral("COD_FORMA_PAGAMENTO")),
                     primeiraColuna(pagamentosTela, 7));
            QCOMPARE(emOrdem(QStringLiteral("TIPO_DOC"), QStringLiteral("NOTA_REFERENCIADA"),
                             QStringLiteral("COD_NOTA_REFERENCIADA")),
                     primeiraColuna(referenciasTela, 0));
        };
        conferirBanco();

        // An import declaration with its addition on the item A-1, in an edit.
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        // The declaration page is driven through its own handlers, called directly, and not by
        // clicks on named buttons. Their order matters: first the item list is filled, then an
        // item chosen, then its declarations shown.
        PaginaDeclaracoesImportacao *imp = j.w->paginaImportacao();
        imp->sDBLookupComboBox19Enter();
        QCOMPARE(j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)->count(), 2);
        // The item is found by its description, so the declaration goes to A-1 and not simply to
        // whichever item comes first.
        j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
            ->setCurrentIndex(j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
                                  ->findText(QStringLiteral("Produto A-1")));
        imp->MostrarImportacoes();
        imp->sButton4Click();
        j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::Numero)->setText(QStringLiteral("DI-1"));
        j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::Data)->setText(QStringLiteral("05/03/2026"));
        j.c<QComboBox>(NomesPaginaDeclaracoesImportacao::declaracao::Transporte)->setCurrentIndex(4);
        j.c<QComboBox>(NomesPaginaDeclaracoesImportacao::declaracao::Tipo)->setCurrentIndex(1);
        j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::LocalAduaneiro)->setText(QStringLiteral("Santos"));
        j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::declaracao::DataAduaneiro)
            ->setText(QStringLiteral("09/03/2026"));
        j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::declaracao::UfAduaneiro)->setKeyValue(35);
        // This puts the declaration in the table, as the count of one below shows. It has to be
        // there before an addition can be given to it.
        imp->sButton5Click();
        QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItemCount(), 1);
        // The addition belongs to the declaration that is current in the table, so the row is
        // selected before the handler that starts the addition is called.
        j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)
            ->setCurrentItem(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItem(0));
        imp->A1Click();
        j.c<QLineEdit>(NomesPaginaDeclaracoesImportacao::adicao::Numero)->setText(QStringLiteral("1"));
        j.c<CurrencyEdit>(NomesPaginaDeclaracoesImportacao::adicao::Desconto)->setText(QStringLiteral("1,50"));
        imp->sButton3Click();
        imp->sButton8Click();
        QCOMPARE(j.mensagens(), QStringList());
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // One text for each declaration: the reference of its item, its number and how many
        // additions it has. The inner join drops a declaration whose COD_PEDIDOS_ITENS points to
        // no item, so "A-1:DI-1:1" also shows that the link to the item is still right after the
        // items were saved again.
        const QString importacoes = QStringLiteral(
            "select list(i.REF_PRODUTOS || ':' || d.NUMERO || ':' || (select count(*) from ADICAO_IMPORTACAO_NFE a "
            "where a.COD_IMPORTACAO = d.COD_IMPORTACAO)) from IMPORTACAO_NFE d join PEDIDOS_ITENS i on "
            "i.COD_PEDIDOS_ITENS = d.COD_PEDIDOS_ITENS");
        QCOMPARE(j.valor(importacoes), QStringLiteral("A-1:DI-1:1"));
        conferirBanco();

        // Another invoice picked empties the lists; picking this one again shows them as they were.
        inserirNota(j, 900, QStringLiteral("9"), 0, QStringLiteral("N"), 0, QString(),
                    QStringLiteral("01/03/2026 10:00:00"));
        // Invoice 900 was inserted by SQL and has no items, installments, payments or references.
        // It must be in the list before it can be selected, and selecting it has to clear the rows
        // of the invoice shown before.
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::LimparFiltros));
        selecionar(j, 900);
        QCOMPARE(itens->topLevelItemCount(), 0);
        QCOMPARE(duplicatas->topLevelItemCount(), 0);
        QCOMPARE(pagamentos->topLevelItemCount(), 0);
        QCOMPARE(referencias->topLevelItemCount(), 0);
        // Compares the screen with the lists as typed before the first save. It is called after
        // the invoice was left and picked again, so it looks at rows that came from the database.
        const auto conferirTela = [&] {
            QCOMPARE(linhasDe(itens), itensTela);
            QCOMPARE(linhasDe(duplicatas), duplicatasTela);
            QCOMPARE(linhasDe(pagamentos), pagamentosTela);
            // The hidden last column holds the invoice's key, 0 while it was new.
            QStringList referenciasCarregadas = linhasDe(referencias), referenciasDigitadas = referenciasTela;
            // Keeps columns 0 to 8 on both sides and drops column 9, which cannot be equal: 0
            // while typing, the invoice's key after loading. That column gets a check of its own
            // just below.
            for (QStringList *l : {&referenciasCarregadas, &referenciasDigitadas})
                for (QString &linha : *l)
                    linha = linha.section(QLatin1Char('|'), 0, 8);
            QCOMPARE(referenciasCarregadas, referenciasDigitadas);
            for (int i = 0; i < referencias->topLevelItemCount(); ++i)
                QCOMPARE(referencias->topLevelItem(i)->text(9), cod);
            // The declarations are shown for one item at a time, so the item list is filled and
            // A-1 chosen again after each load before the table is read.
            imp->sDBLookupComboBox19Enter();
            j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
                ->setCurrentIndex(j.c<LookupComboBox>(NomesPaginaDeclaracoesImportacao::tabela::Item)
                                      ->findText(QStringLiteral("Produto A-1")));
            imp->MostrarImportacoes();
            QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItemCount(), 1);
            QCOMPARE(j.c<QTreeWidget>(NomesPaginaDeclaracoesImportacao::tabela::Lista)->topLevelItem(0)->text(0),
                     QStringLiteral("DI-1"));
        };
        // Back from invoice 900 to this one, which makes the pages load everything from the
        // database again.
        selecionar(j, cod.toInt());
        QCOMPARE(j.cabecalho()->codigoCarregado(), cod.toInt());
        conferirTela();

        // "Editar" and "Salvar" with nothing changed: the same rows, in the same order.
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        // Nothing is typed between the two clicks, so any difference found afterwards was made by
        // the load or the save itself.
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        conferirBanco();
        QCOMPARE(j.valor(importacoes), QStringLiteral("A-1:DI-1:1"));
        // Counts the whole tables, without a filter by invoice, so rows doubled or orphaned by an
        // edit show up too: 2 items, 2 installments, 2 payments, 2 references, 1 declaration and 1
        // addition. rdb$database is Firebird's system table with exactly one row, used here to get
        // one line of result.
        QCOMPARE(j.valor(QStringLiteral("select (select count(*) from PEDIDOS_ITENS) || '/' || (select count(*) from "
                                        "COBRANCA_NFE) || '/' || (select count(*) from FORMA_PAGAMENTO) || '/' || "
                                        "(select count(*) from NOTA_REFERENCIADA) || '/' || (select count(*) from "
                                        "IMPORTACAO_NFE) || '/' || (select count(*) from ADICAO_IMPORTACAO_NFE) "
                                        "from rdb$database")),
                 QStringLiteral("2/2/2/2/1/1"));
        // Going to 900 first is what makes the check count: without it the lists could still be
        // showing what the edit left on the page.
        selecionar(j, 900);
        selecionar(j, cod.toInt());
        conferirTela();
    }

    // A statement that fails in the middle of a save leaves the database as
    // it was, shows the failure and keeps the page as typed.
    void falhaNoMeioNaoDeixaNada()
    {
        Janela j;
        QVERIFY(j.pronta());
        // The failure is made in the database itself: a trigger raises this exception for any
        // payment inserted, so the program meets a real error from the server in the middle of its
        // save. Each statement is committed by executar(), so the window's own transaction sees
        // the trigger.
        j.executar(QStringLiteral("create exception PAGAMENTO_RECUSADO 'Pagamento recusado pelo teste'"));
        j.executar(QStringLiteral("create trigger RECUSAR_PAGAMENTO for FORMA_PAGAMENTO before insert as begin "
                                  "exception PAGAMENTO_RECUSADO; end"));
        digitarNota(j);
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // The invoice row and the payment belong to one transaction: when the payment is refused,
        // the invoice may not stay behind without it.
        QCOMPARE(j.pedidos().size(), size_t(0));
        QCOMPARE(j.valor(QStringLiteral("select count(*) from FORMA_PAGAMENTO")), QStringLiteral("0"));
        QVERIFY2(j.mensagens().join(QLatin1Char('\n')).contains(QStringLiteral("Pagamento recusado pelo teste")),
                 qPrintable(j.mensagens().join(QLatin1Char('\n'))));
        // The page is still in "Novo" with the typed values. The second part relies on this, as it
        // saves again without typing anything.
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        QCOMPARE(j.texto(NomesPaginaNFe::buscas::Emitente), QStringLiteral("Emitente Exemplo Ltda"));

        // The same for an edit: the header's update goes back too.
        j.executar(QStringLiteral("drop trigger RECUSAR_PAGAMENTO"));
        // Clears the failure's message, so that the next check sees only what the second save
        // says.
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // A value that a successful edit save would change: it sets SITNFE to 0. Finding 3 again
        // after the failure proves that the update of the header was undone along with the rest.
        j.executar(QStringLiteral("update PEDIDOS set SITNFE = 3"));
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::LimparFiltros));
        // The trigger fires on an insert, so its failing an edit means that the edit save writes
        // the payments anew. The count of 1 at the end then shows that the payment stored earlier
        // came back when the save was undone.
        j.executar(QStringLiteral("create trigger RECUSAR_PAGAMENTO for FORMA_PAGAMENTO before insert as begin "
                                  "exception PAGAMENTO_RECUSADO; end"));
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)->setPlainText(QStringLiteral("Não fica"));
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QVERIFY(j.mensagens().join(QLatin1Char('\n')).contains(QStringLiteral("Pagamento recusado pelo teste")));
        Linha r = j.pedidos()[0];
        QCOMPARE(r["INFO_COMPLEMENTAR"], QStringLiteral("Obrigado pela preferência"));
        QCOMPARE(r["SITNFE"], QStringLiteral("3"));
        QCOMPARE(j.valor(QStringLiteral("select count(*) from FORMA_PAGAMENTO")), QStringLiteral("1"));
        QCOMPARE(j.w->modo(), TForm2::Modo::Editar);
    }

    // Bad input stops the save before anything is written, with a message naming the field.
    void entradaRuim_data()
    {
        // "caso" chooses which value entradaRuim() spoils and "mensagem" is a part of the text
        // that must appear. A new row needs a branch of its own there: an unknown "caso" falls
        // into the last one, which deletes the customer.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("data inexistente") << "data" << QString::fromUtf8("Data de Emissão");
        QTest::newRow("hora inexistente") << "hora" << QString::fromUtf8("Data de Saída/Entrada");
        QTest::newRow("letras na quantidade")
            << "quantidade" << QString::fromLatin1(NomesPaginaItens::produto::Quantidade);
        QTest::newRow("cliente fora do cadastro") << "cliente" << QString::fromUtf8("O cliente de código 5");
        // Amounts that cannot be read are refused by name, never stored as 0.
        QTest::newRow("unidade no peso") << "peso" << QString::fromUtf8("\"Peso Bruto\" não é um número: \"10,5 kg\"");
        QTest::newRow("duas vírgulas no frete") << "frete" << QString::fromUtf8("\"Valor do Frete\" não é um número");
        QTest::newRow("cifrão no troco") << "troco" << QString::fromUtf8("\"Valor do Troco\" não é um número");
        // One character over the limit, so a check that is off by one is noticed. The message
        // gives both the length found and the limit.
        QTest::newRow("texto longo demais")
            << "memo" << QString::fromUtf8("tem 5001 caracteres; o limite da NF-e é 5000");
    }
    void entradaRuim()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        Janela j;
        QVERIFY(j.pronta());
        // The invoice is complete and would be saved as it is; exactly one thing is then spoiled,
        // so the refusal can have no other cause.
        digitarNota(j);
        if (caso == QLatin1String("data")) {
            j.aba(0);
            // 31 February 2026: each part is within its own range, but the day does not exist. The
            // hour in the next case, 25:61:00, is reported under the date and time of departure,
            // because the two fields make one value.
            j.digitar(NomesPaginaCabecalho::nota::DataEmissao, QStringLiteral("31022026"));
        } else if (caso == QLatin1String("hora")) {
            j.aba(0);
            j.digitar(NomesPaginaCabecalho::nota::HoraSaida, QStringLiteral("256100"));
        } else if (caso == QLatin1String("peso")) {
            // Set as text and not typed key by key, so the letters reach the field whole, as with
            // a paste. The same goes for the two amounts below.
            j.texto(NomesPaginaCabecalho::transportadora::PesoBruto, QStringLiteral("10,5 kg"));
        } else if (caso == QLatin1String("frete")) {
            // Two commas make no number. The text may not be read up to the second comma as 9,25,
            // nor be stored as 0.
            j.texto(NomesPaginaItens::totais::Frete, QStringLiteral("9,25,0"));
        } else if (caso == QLatin1String("troco")) {
            j.texto(NomesPaginaCabecalho::pagamento::Troco, QStringLiteral("R$ 100,00"));
        } else if (caso == QLatin1String("memo")) {
            j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)
                ->setPlainText(QString(5001, QLatin1Char('x')));
        } else if (caso == QLatin1String("quantidade")) {
            j.c<QLineEdit>(NomesPaginaCabecalho::transportadora::Quantidade)
                ->setText(QStringLiteral("12a")); // pasted: the key filter never saw it
        } else {
            // The customer leaves the register after being picked, as if deleted at another
            // workstation. The page still holds code 5, and the save has to notice that the row is
            // gone.
            j.executar(QStringLiteral("delete from CADASTRO where CODCLI = 5"));
        }
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QVERIFY2(j.mensagens().join(QLatin1Char('\n')).contains(mensagem), qPrintable(j.mensagens().join('\n')));
        // For every kind of bad input the outcome is the same: no invoice, no payment, the page
        // still in "Novo" and "Salvar" open, so the clerk can correct the field and try again.
        QCOMPARE(j.pedidos().size(), size_t(0));
        QCOMPARE(j.valor(QStringLiteral("select count(*) from FORMA_PAGAMENTO")), QStringLiteral("0"));
        QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
        QVERIFY(controle<QPushButton>(&*j.w, NomesJanela::barra::Salvar)->isEnabled());
    }

    // Installments stand in due-date order whatever order they were added
    // in, and are saved so; a save whose installments do not add up to the
    // bill's net value (original less discount) is refused with both amounts.
    void duplicatasConferidasAoSalvar_data()
    {
        QTest::addColumn<QString>("desconto");
        QTest::addColumn<QStringList>("parcelas"); // "due date=amount", in the order added
        QTest::addColumn<QString>("mensagem");     // empty: saved
        // 40,00 + 30,00 + 30,00 = 100,00, the value of the bill. The dates go in as May, April,
        // June, so neither the order of entry nor its reverse is the order by date.
        QTest::newRow("add up") << "" << QStringList{"10/05/2026=40,00", "10/04/2026=30,00", "10/06/2026=30,00"} << "";
        // 60,00 + 30,00 = 90,00 against a bill of 100,00.
        QTest::newRow("short of the net value")
            << "" << QStringList{"10/05/2026=60,00", "10/04/2026=30,00"}
            << QString::fromUtf8("A soma das duplicatas (R$ 90,00) difere do valor líquido da fatura (R$ 100,00).");
        // The net value is worked out as 100,00 − 10,00 = 90,00, so one installment of the full
        // 100,00 is too much. With a discount the message also shows how the 90,00 came about.
        QTest::newRow("discount left out")
            << "10,00" << QStringList{"10/04/2026=100,00"}
            << QString::fromUtf8("A soma das duplicatas (R$ 100,00) difere do valor líquido da fatura (R$ 90,00: "
                                 "valor original R$ 100,00 menos desconto R$ 10,00).");
        // 45,00 + 45,00 = 90,00, which is 100,00 less the discount of 10,00, so this bill is
        // saved.
        QTest::newRow("discount taken") << "10,00" << QStringList{"10/06/2026=45,00", "10/04/2026=45,00"} << "";
    }
    void duplicatasConferidasAoSalvar()
    {
        QFETCH(QString, desconto);
        QFETCH(QStringList, parcelas);
        QFETCH(QString, mensagem);
        Janela j;
        QVERIFY(j.pronta());
        digitarNota(j); // bill: original 100,00
        j.aba(6);
        // The first two rows of the table give an empty text here, which stands for no discount.
        j.texto(NomesPaginaCabecalho::fatura::Desconto, desconto);
        QStringList datas;
        for (const QString &p : parcelas) {
            // `datas` grows by one at the end of each round, so its size plus one numbers the
            // installments 1, 2, 3 in the order they are added.
            j.c<QLineEdit>(NomesPaginaCobranca::cobranca::Numero)->setText(QString::number(datas.size() + 1));
            j.c<QLineEdit>(NomesPaginaCobranca::cobranca::Vencimento)->setText(p.section('=', 0, 0));
            j.c<CurrencyEdit>(NomesPaginaCobranca::cobranca::Valor)->setText(p.section('=', 1));
            QVERIFY(j.clicar(NomesPaginaCobranca::cobranca::Adicionar));
            // Dates are kept as year-month-day because sorting such texts sorts them by time:
            // "2026-04-10" comes before "2026-05-10". As day/month/year the day would decide. It
            // is also the form in which the database gives DATA_VENC below.
            datas << QDate::fromString(p.section('=', 0, 0), "dd/MM/yyyy").toString("yyyy-MM-dd");
        }
        datas.sort();
        // Reads the due dates, column 1, from top to bottom before anything is saved, so this
        // checks that the page itself sorts the installments as they are added.
        QStringList naTela;
        for (int i = 0; i < j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->topLevelItemCount(); ++i)
            naTela << QDate::fromString(j.c<QTreeWidget>(NomesPaginaNFe::listas::Parcelas)->topLevelItem(i)->text(1),
                                        "dd/MM/yyyy")
                          .toString("yyyy-MM-dd");
        QCOMPARE(naTela, datas);
        QCOMPARE(j.mensagens(), QStringList());

        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // A refused save gives one message, leaves the table empty and keeps the invoice open.
        // startsWith() is used because the message may go on after the two amounts.
        if (!mensagem.isEmpty()) {
            QCOMPARE(j.mensagens().size(), 1);
            QVERIFY2(j.mensagens().first().startsWith(mensagem), qPrintable(j.mensagens().first()));
            QCOMPARE(j.pedidos().size(), size_t(0));
            QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
            return;
        }
        QCOMPARE(j.mensagens(), QStringList());
        // NUM_ITEM has to follow the due dates, so the rows read in that order match the sorted
        // list.
        QCOMPARE(j.valor("select list(DATA_VENC, ',') from (select DATA_VENC from COBRANCA_NFE order by NUM_ITEM)"),
                 datas.join(','));
    }

    // Missing required fields: every one marked red at once, one message, nothing saved.
    // A customer without e-mail takes an invoice all the same (the NF-e
    // carries the address only when there is one); and an invoice stored
    // without a number can be given to another issuer in "Editar", which
    // copies that issuer's own register row. Once numbered, its issuer stays.
    void emitenteDeNovoEClienteSemEmail()
    {
        // Two rules in one run: first a customer without e-mail, then a stored invoice that
        // changes its issuer while it has no number and can no longer do so once it has one.
        Janela j;
        QVERIFY(j.pronta());
        // A second issuer, code 8, whose values differ from issuer 7's in name, document, street
        // and house number. "S/N" also shows that the house number is kept as text.
        j.executar(QStringLiteral(
            "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, "
            "INSC_MUNICIPAL, CNAE, TELEFONE, EMAIL, CRT, LOGRADOURO, NRO, COMPLEMENTO, BAIRRO, MUNICIPIO, "
            "COD_MUNICIPIO, "
            "UF, COD_UF, CEP, PAIS, COD_PAIS, SERIE_NF, MODELO_NF, PATH_ARQUIVOS) values (8, 'Outra Loja SA', 'Outra', "
            "'44555666000181', '987654321', '', '4711301', '7122223333', 'nfe@outra.com.br', 3, 'Rua da Outra', 'S/N', "
            "'', 'Centro', 'Salvador', 2927408, 'BA', 29, '40000001', 'BRASIL', 1058, 2, 55, '/dados/outra/')"));
        // This has to come before digitarNota, because the pick of the customer copies the e-mail
        // from the register into the page.
        j.executar(QStringLiteral("update CADASTRO set EMAIL = null where CODCLI = 5"));
        digitarNota(j);
        QCOMPARE(j.texto(NomesPaginaCabecalho::cliente::Email), QString());
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        QCOMPARE(j.pedidos()[0]["EMAIL_DESTINATARIO"], QString());

        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        // The invoice is stored but has no number, so the issuer's search is open. In
        // novaNotaGravadaCarregadaEEditada the invoice has number 41 and the same field is closed.
        QVERIFY(j.c(NomesPaginaNFe::buscas::Emitente)->isEnabled());
        j.aba(1);
        j.digitar(NomesPaginaNFe::buscas::Emitente, QStringLiteral("outra"));
        QTRY_VERIFY(j.c(NomesPaginaCabecalho::emitente::Resultados)->isVisible());
        j.escolherNaGrade(NomesPaginaCabecalho::emitente::GradeResultados);
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        QCOMPARE(j.mensagens(), QStringList());
        // Code, name, document and address have to change together. Any one of them left from
        // issuer 7 would give an invoice with a mixed issuer.
        Linha r = j.pedidos()[0];
        QCOMPARE(r["COD_EMITENTE"], QStringLiteral("8"));
        QCOMPARE(r["NOME_EMITENTE"], QStringLiteral("Outra Loja SA"));
        QCOMPARE(r["CNPJ_EMITENTE"], QStringLiteral("44555666000181"));
        QCOMPARE(r["ENDERECO_EMITENTE"], QStringLiteral("Rua da Outra"));
        QCOMPARE(r["NRO_EMITENTE"], QStringLiteral("S/N"));

        // The number is written by SQL in place of a transmission, so the list must be read again
        // before the page knows of it.
        j.executar(QStringLiteral("update PEDIDOS set NUM_NF = '12'"));
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::LimparFiltros)); // "Limpar Filtros" reads the list again
        QVERIFY(j.clicar(NomesJanela::barra::Editar));
        QVERIFY(!j.c(NomesPaginaNFe::buscas::Emitente)->isEnabled());
        QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
    }

    // Saves an invoice with nothing filled in but the defaults, and looks at the marks left on the
    // labels. All the missing fields have to be marked by the same click, so the clerk need not
    // find them one by one.
    void camposObrigatorios()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.novaNota());
        j.item(NomesPaginaCabecalho::nota::Finalidade, 0); // the empty first item counts as missing
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // One message for all the fields together, not one for each.
        QCOMPARE(j.mensagens().size(), 1);
        QVERIFY(j.mensagens()[0].startsWith(QString::fromUtf8("Campo(s) obrigatório(s) não preenchido(s)")));
        for (const char *nome :
             {NomesPaginaCabecalho::nota::Serie, NomesPaginaCabecalho::nota::Finalidade, NomesPaginaCabecalho::nota::Uf,
              NomesPaginaCabecalho::nota::Natureza, NomesPaginaCabecalho::nota::MunicipioOcorrencia,
              NomesPaginaNFe::buscas::Emitente, NomesPaginaCabecalho::emitente::Cnpj,
              NomesPaginaCabecalho::emitente::InscricaoEstadual, NomesPaginaCabecalho::emitente::Regime,
              NomesPaginaCabecalho::emitente::Email, NomesPaginaNFe::buscas::Cliente,
              NomesPaginaCabecalho::cliente::Documento, NomesPaginaCabecalho::cliente::IndicadorIE})
            QVERIFY2(j.vermelho(nome), nome);
        // These either have a default, such as the model and the emission date, or may be left
        // empty, such as the customer's e-mail. They guard against a check that simply marks
        // everything.
        for (const char *nome : {NomesPaginaCabecalho::nota::Modelo, NomesPaginaCabecalho::nota::DataEmissao,
                                 NomesPaginaCabecalho::nota::FormaEmissao, NomesPaginaCabecalho::nota::ConsumidorFinal,
                                 NomesPaginaCabecalho::retirada::Logradouro, NomesPaginaCabecalho::cliente::Email})
            QVERIFY2(!j.vermelho(nome), nome);
        // Payments are a list without a label of its own, so a missing payment is shown by the
        // group's title in bold.
        QVERIFY(j.c<QGroupBox>(NomesPaginaCobranca::pagamento::Detalhe)->font().bold());
        QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->currentIndex(), 0);
        QCOMPARE(j.pedidos().size(), size_t(0));
        // "Cancelar" gives the labels their normal look back.
        j.sd.d.queueButton(Dialogs::Yes);
        // The purpose was changed to the empty item, so there is something to discard and the
        // question comes; the queued Yes answers it.
        QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
        QVERIFY(!j.vermelho(NomesPaginaCabecalho::nota::Serie));
    }

    // "Cancelar" on a new invoice: left as "Novo" gave it, it goes without a
    // word; with anything typed, picked or ticked, the clerk is asked first,
    // and No keeps the page as it is.
    void cancelarNotaDigitada_data()
    {
        // Names the one change made before "Cancelar". The empty value means no change, and
        // cancelarNotaDigitada() then expects no question at all. Each other row uses a different
        // kind of control, since each kind could be missed on its own.
        QTest::addColumn<QString>("mudanca");
        QTest::newRow("nothing typed") << QString();
        QTest::newRow("kind of volumes typed") << "especie";
        QTest::newRow("additional information") << "memo";
        QTest::newRow("combo chosen") << "combo";
        QTest::newRow("pick-up place ticked") << "retirada";
    }
    void cancelarNotaDigitada()
    {
        QFETCH(QString, mudanca);
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.novaNota());
        if (mudanca == "especie")
            j.digitar(NomesPaginaCabecalho::transportadora::Especie, QStringLiteral("Caixa"));
        else if (mudanca == "memo")
            j.c<QPlainTextEdit>(NomesPaginaCabecalho::adicionais::Contribuinte)
                ->appendPlainText(QStringLiteral("Entregar pela manhã"));
        else if (mudanca == "combo")
            j.item(NomesPaginaCabecalho::nota::Finalidade, 0);
        else if (mudanca == "retirada")
            j.c<QCheckBox>(NomesPaginaCabecalho::emitente::RetiradaDiferente)->setChecked(true);
        // Taken after the change and before the first "Cancelar", so it includes the change. After
        // the answer No the page has to equal this exactly.
        const QMap<QString, QString> antes = j.valoresDaPagina();

        // "Cancelar" is clicked twice for a changed invoice: first with No, which must keep
        // everything, then with Yes, which must discard it. An unchanged invoice goes straight to
        // the second click.
        if (!mudanca.isEmpty()) {
            j.sd.d.queueButton(Dialogs::No);
            QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
            QCOMPARE(j.mensagens(), QStringList{"Descartar a nota digitada?"});
            const auto &pergunta = j.sd.d.shown().back();
            QCOMPARE(pergunta.caption, QStringLiteral("Atenção!"));
            QVERIFY(pergunta.buttons == (Dialogs::Yes | Dialogs::No));
            // No is the default, so an Enter pressed without reading keeps the work.
            QCOMPARE(pergunta.defaultButton, Dialogs::No);
            // Still the new invoice, every value where it was, open for entry.
            QCOMPARE(j.w->modo(), TForm2::Modo::Novo);
            QCOMPARE(j.valoresDaPagina(), antes);
            QVERIFY(j.c(NomesJanela::barra::Salvar)->isEnabled());
            QVERIFY(j.c(NomesPaginaCabecalho::transportadora::Especie)->isEnabled());
            // The first question is cleared away, so the messages compared below hold only the
            // second one.
            j.sd.d.clear();
            j.sd.d.queueButton(Dialogs::Yes);
        }
        QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
        QCOMPARE(j.mensagens(), mudanca.isEmpty() ? QStringList() : QStringList{"Descartar a nota digitada?"});
        // Every answer queued was asked for: a question that did not come would leave its Yes
        // behind.
        QVERIFY(j.sd.d.allAnswersUsed());
        QVERIFY(j.w->modo() == TForm2::Modo::Browse);
        // After the discard the field is empty as well as closed, and nothing was stored on the
        // way.
        QCOMPARE(j.texto(NomesPaginaCabecalho::transportadora::Especie), QString());
        QVERIFY(!j.c(NomesPaginaCabecalho::transportadora::Especie)->isEnabled());
        QVERIFY(!j.c(NomesJanela::barra::Salvar)->isEnabled());
        QCOMPARE(j.pedidos().size(), size_t(0));
    }

    // Choosing the means of a payment, or its form, opens the card group with
    // a reminder for a card payment and closes it silently for any other.
    void grupoDoCartao_data()
    {
        // "meio" is the position in the list and the row's name starts with the code it stands
        // for. The two agree for 01 to 05 but not further on: position 10 is code 15.
        QTest::addColumn<int>("meio");
        QTest::addColumn<bool>("cartao");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("01 cash") << 1 << false;
        QTest::newRow("03 credit card") << 3 << true;
        QTest::newRow("04 debit card") << 4 << true;
        QTest::newRow("05 store credit") << 5 << false;
        QTest::newRow("15 bank slip") << 10 << false;
    }
    void grupoDoCartao()
    {
        QFETCH(int, meio);
        QFETCH(bool, cartao);
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.novaNota());
        j.aba(5);
        auto *grupo = j.c<QGroupBox>(NomesPaginaCobranca::pagamento::Cartao);
        auto *lembrete = j.c<QLabel>(NomesPaginaCobranca::pagamento::LembreteCartao);
        // Before a means is chosen the group is closed and there is no reminder.
        QVERIFY(!grupo->isEnabled());
        QVERIFY(lembrete->text().isEmpty());
        j.item(NomesPaginaCobranca::pagamento::Meio, 3); // open before, so that a closing shows
        QVERIFY(grupo->isEnabled());
        const QString texto = QString::fromUtf8("Não esqueça de preencher os Dados do Cartão ao lado");
        // The means comes first and then the form, and both have to leave the group in the same
        // state. The order matters, because the form's round relies on the means chosen in the
        // round before.
        for (const char *combo : {NomesPaginaCobranca::pagamento::Meio, NomesPaginaCobranca::pagamento::Forma}) {
            j.sd.d.clear();
            // One side is made a QString so that the texts are compared; two plain char pointers
            // would be compared by address.
            if (combo == QString::fromLatin1(NomesPaginaCobranca::pagamento::Meio))
                j.item(combo, meio);
            else
                j.item(combo, 1); // the form's choice reads the means chosen
            QVERIFY2(grupo->isEnabled() == cartao, combo);
            // A line of the page, never a box that would take the keys typed next.
            QCOMPARE(lembrete->text(), cartao ? texto : QString());
            // The label stays visible even without text: only its words come and go.
            QVERIFY(lembrete->isVisible());
            QVERIFY2(j.sd.d.shown().empty(), qPrintable(j.mensagens().join(" | ")));
        }
        // The payment added, the group closes and the reminder goes with it.
        QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));
        QVERIFY(!grupo->isEnabled());
        QVERIFY(lembrete->text().isEmpty());
    }

    // A card payment typed with the keyboard alone, as a clerk does: the means
    // chosen with the arrow keys (passing over other card means), Tab, the
    // value, the card data, "Adicionar". Every key reaches its field and the
    // value typed is the payment's.
    void pagamentoComCartaoPeloTeclado_data()
    {
        QTest::addColumn<bool>("valorAntes"); // the value typed before the means is chosen
        QTest::addColumn<int>("descidas");    // Down presses from no item
        QTest::addColumn<QString>("codigo");
        // The list starts with no item, so the first Down reaches position 0, the empty entry.
        // Four presses end at position 3, code 03, and five at position 4, code 04, having passed
        // over credit on the way.
        QTest::newRow("credit card, then the value") << false << 4 << "03";
        QTest::newRow("debit card, over credit, then the value") << false << 5 << "04";
        QTest::newRow("value first, then credit card") << true << 4 << "03";
    }
    void pagamentoComCartaoPeloTeclado()
    {
        QFETCH(bool, valorAntes);
        QFETCH(int, descidas);
        QFETCH(QString, codigo);
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.novaNota());
        j.aba(5);
        j.sd.d.clear();
        auto *meio = j.c<QComboBox>(NomesPaginaCobranca::pagamento::Meio);
        auto *valor = j.c<QLineEdit>(NomesPaginaCobranca::pagamento::Valor);
        // With the value typed first, choosing the means afterwards must not clear or change it;
        // the comparison of valor's text below covers both orders of entry.
        if (valorAntes) {
            valor->setFocus();
            QTest::keyClicks(valor, "150,75");
        }
        meio->setFocus();
        // Each press is a choice of its own, so the debit case passes through credit card. A
        // message box opened at that point would swallow the keys that follow.
        for (int i = 0; i < descidas; ++i)
            QTest::keyClick(meio, Qt::Key_Down);
        QCOMPARE(meio->currentText().left(2), codigo);
        QVERIFY(j.c(NomesPaginaCobranca::pagamento::Cartao)->isEnabled());
        if (!valorAntes) {
            // Tab has to lead from the means straight to the value, so the clerk can go on typing.
            // This depends on the tab order of the page.
            QTest::keyClick(meio, Qt::Key_Tab);
            QCOMPARE(j.w->focusWidget(), valor);
            QTest::keyClicks(valor, "150,75");
        }
        QCOMPARE(valor->text(), QStringLiteral("150,75"));
        j.item(NomesPaginaCobranca::pagamento::TipoIntegracao, 2);
        j.digitar(NomesPaginaCobranca::pagamento::Credenciadora, QStringLiteral("12345678000190"));
        j.item(NomesPaginaCobranca::pagamento::Bandeira, 1);
        j.digitar(NomesPaginaCobranca::pagamento::Autorizacao, QStringLiteral("AUT77"));
        QVERIFY(j.clicar(NomesPaginaCobranca::pagamento::Adicionar));
        // Not one dialog since the start of the entry, neither a reminder for the card nor a
        // complaint about the data.
        QVERIFY2(j.sd.d.shown().empty(), qPrintable(j.mensagens().join(" | ")));
        auto *lista = j.c<QTreeWidget>(NomesPaginaNFe::listas::Pagamentos);
        QCOMPARE(lista->topLevelItemCount(), 1);
        // In this list column 2 is the value, 4 the document of the card company, 6 the
        // authorisation and 7 the code of the means.
        const QTreeWidgetItem *linha = lista->topLevelItem(0);
        QCOMPARE(linha->text(2), QStringLiteral("150,75"));
        QCOMPARE(linha->text(7), codigo);
        QCOMPARE(linha->text(4), QStringLiteral("12345678000190"));
        QCOMPARE(linha->text(6), QStringLiteral("AUT77"));
    }

    // Delete or Backspace in the referenced document's state takes the state away.
    void estadoDaReferenciaApagado_data()
    {
        // The key is passed as an int, which the data table takes as it is, and turned back into a
        // Qt::Key where it is pressed.
        QTest::addColumn<int>("tecla");
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }
    void estadoDaReferenciaApagado()
    {
        QFETCH(int, tecla);
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.novaNota());
        j.aba(8);
        auto *uf = j.c<LookupComboBox>(NomesPaginaCobranca::referenciada::Uf);
        // A state has to be chosen first, or the field would be empty with or without the key.
        // isNull() then tells that there is no state at all, not merely an empty text on the
        // screen.
        j.chave(NomesPaginaCobranca::referenciada::Uf, QStringLiteral("35"));
        uf->setFocus();
        QTest::keyClick(uf, Qt::Key(tecla));
        QVERIFY(uf->isNull());
        QVERIFY(j.mensagens().isEmpty());
    }

    // "Pesquisar" and "Limpar Filtros" are no record controls: a save or a
    // cancel on the issuer page and "Fechar" on the settings page leave them usable.
    void botoesDaListaSempreUsaveis_data()
    {
        // Each row is a way of leaving another page that closes that page's controls. The list's
        // two buttons have to work afterwards in each case.
        QTest::addColumn<QString>("acao");
        QTest::newRow("issuer Cancelar") << "cancelar";
        QTest::newRow("issuer Salvar") << "salvar";
        QTest::newRow("settings Fechar") << "fechar";
    }
    void botoesDaListaSempreUsaveis()
    {
        QFETCH(QString, acao);
        Janela j;
        QVERIFY(j.pronta());
        // Number 12 was emitted on 1 September and number 9 on 2 September, so the list, newest
        // first, shows keys 2 and 1. A search for "12" finds only the first of the two.
        inserirNota(j, 1, QStringLiteral("12"), 1, QStringLiteral("N"), 0, QStringLiteral("04/09/2018 10:00:00"),
                    QStringLiteral("01/09/2018 10:00:00"));
        inserirNota(j, 2, QStringLiteral("9"), 0, QStringLiteral("N"), 0, QString(),
                    QStringLiteral("02/09/2018 10:00:00"));
        if (acao == QLatin1String("cancelar")) {
            QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
            QVERIFY(j.clicar(NomesJanela::barra::Novo));
            QVERIFY(j.clicar(NomesJanela::barra::Cancelar));
        } else if (acao == QLatin1String("salvar")) {
            // The issuer's files folder is moved into the test's temporary folder, so the save
            // works there and not under /dados/emitente/. This is done before the issuer page is
            // opened and the row searched.
            j.executar(QStringLiteral("update SINTEGRA_INFO set PATH_ARQUIVOS = '%1'").arg(j.pasta.file("arquivos")));
            QVERIFY(j.clicar(NomesJanela::lateral::Emitente));
            j.digitar(NomesPaginaEmitente::emitente::Nome, QStringLiteral("exemplo"));
            QTRY_VERIFY(j.c(NomesPaginaEmitente::busca::Painel)->isVisible());
            j.escolherNaGrade(NomesPaginaEmitente::busca::Grade);
            QVERIFY(j.clicar(NomesJanela::barra::Editar));
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList{QStringLiteral(
                                        "Nenhuma Logo selecionada.")}); // said at the save of an issuer without one
            QVERIFY(j.w->modo() == TForm2::Modo::Browse);
            QVERIFY(!j.c(NomesPaginaEmitente::emitente::Fantasia)->isEnabled()); // the issuer's group was closed
        } else {
            QVERIFY(j.clicar(NomesJanela::lateral::Configuracoes));
            QVERIFY(j.clicar(NomesJanela::lateral::Fechar));
            QVERIFY(j.c(NomesJanela::moldura::Logo)->isVisible());
        }
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        // The keys of the rows shown, from top to bottom, so one comparison covers both which
        // invoices are listed and their order.
        const auto codigos = [&] {
            QList<int> l;
            auto *m = static_cast<ModeloListaNotas *>(j.lista()->model());
            for (int i = 0; i < m->rowCount(); ++i)
                l << m->codPedidos(i);
            return l;
        };
        QCOMPARE(codigos(), QList<int>({2, 1}));
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::Pesquisar));
        // It is not enough that the buttons are enabled: the search has to open its popup, filter
        // the list, and "Limpar Filtros" has to bring both invoices back.
        TFormPesquisa *p = j.w->listaNotas()->formPesquisa();
        QVERIFY(p && p->isVisible());
        // The first radio button is the search by number. The buttons come in the order in which
        // they were created as children of the group.
        p->findChild<RadioGroup *>(QLatin1String(NomesPaginaNFe::pesquisa::Tipo))
            ->findChildren<QRadioButton *>()[0]
            ->click();
        QTest::keyClicks(p->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto)),
                         QStringLiteral("12"));
        QCOMPARE(codigos(), QList<int>({1}));
        p->close();
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::LimparFiltros));
        QCOMPARE(codigos(), QList<int>({2, 1}));
    }

    // Picks by key: a search that finds nothing picks nothing, and a row no
    // longer in the register changes nothing.
    void escolhaVaziaNaoMudaNada()
    {
        Janela j;
        QVERIFY(j.pronta());
        digitarNota(j);
        // The state after a real pick, with customer 5 in name, document and code.
        const auto antes = j.pagina();
        j.aba(2);
        j.digitar(NomesPaginaNFe::buscas::Cliente, QStringLiteral("ninguem com esse nome"));
        // A search without results opens no panel, and Return in the field has nothing to take.
        QVERIFY(!j.c(NomesPaginaCabecalho::cliente::Resultados)->isVisible());
        QTest::keyClick(j.c(NomesPaginaNFe::buscas::Cliente), Qt::Key_Return);
        QVERIFY(!j.c(NomesPaginaCabecalho::cliente::Resultados)->isVisible());
        // The same rule one level down: a code with no row in the register makes the pick return
        // false and leave the page alone, so a caller can tell that nothing was taken.
        QVERIFY(!j.cabecalho()->escolherCliente(999));
        QVERIFY(!j.cabecalho()->escolherEmitente(0));
        auto depois = j.pagina();
        // The search field is also the customer's name, so this one value does change with the
        // typing. It is set back before the comparison; all the other columns have to be as they
        // were, and so does the current customer's code.
        depois["NOME_DESTINATARIO"] = antes.at("NOME_DESTINATARIO"); // the name typed for the search
        QVERIFY(depois == antes);
        QCOMPARE(CodigoClienteAtual, 5);
    }

    // The customer is taken only by a pick: a name typed over the picked (or
    // loaded) one is refused at "Salvar", naming the field, and nothing is
    // stored; picking a customer again lets the invoice be saved.
    void clienteSoPorEscolha_data()
    {
        QTest::addColumn<bool>("editar");      // over a stored invoice in "Editar", else a new one
        QTest::addColumn<QString>("digitado"); // typed into the customer's name
        QTest::addColumn<bool>("recusado");
        // The rows test the whole name: "Cliente Modelo" is only the beginning of "Cliente Modelo
        // SA" and is refused, while the full name typed again still fits the customer picked and
        // is accepted.
        QTest::newRow("new, another name") << false << "Fulano de Tal" << true;
        QTest::newRow("new, a part of the picked name") << false << "Cliente Modelo" << true;
        QTest::newRow("new, the picked name typed again") << false << "Cliente Modelo SA" << false;
        QTest::newRow("Editar, another name") << true << "Fulano de Tal" << true;
        QTest::newRow("Editar, the stored name typed again") << true << "Cliente Modelo SA" << false;
    }
    void clienteSoPorEscolha()
    {
        QFETCH(bool, editar);
        QFETCH(QString, digitado);
        QFETCH(bool, recusado);
        Janela j;
        QVERIFY(j.pronta());
        digitarNota(j);
        // A new invoice is saved first to have one to edit. It has no number yet, but the
        // customer's field is open in "Editar" in any case.
        if (editar) {
            QVERIFY(j.clicar(NomesJanela::barra::Salvar));
            QCOMPARE(j.mensagens(), QStringList());
            QVERIFY(j.clicar(NomesJanela::barra::Editar));
        }
        // Empty for a new invoice, one row for an edit. The same comparison after the refusal
        // therefore covers both: nothing added and nothing changed.
        const auto antes = j.pedidos();
        j.aba(2);
        j.digitar(NomesPaginaNFe::buscas::Cliente, digitado);
        QTest::keyClick(j.c(NomesPaginaNFe::buscas::Cliente), Qt::Key_Tab); // leaves the field without picking
        j.sd.d.clear();
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // The name matches the customer still held by the page, so no new pick is asked for.
        if (!recusado) {
            QCOMPARE(j.mensagens(), QStringList());
            QVERIFY(j.w->modo() == TForm2::Modo::Browse);
            QCOMPARE(j.pedidos().back()["NOME_DESTINATARIO"], QStringLiteral("Cliente Modelo SA"));
            return;
        }
        QCOMPARE(j.mensagens().size(), 1);
        const QString m = j.mensagens().first();
        // The message has to help on its own: what was typed, which field it is in and what to do
        // about it.
        QVERIFY2(m.contains("\"" + digitado + "\"") && m.contains("\"Nome/Razão Social\"") &&
                     m.contains("escolha o cliente na lista"),
                 qPrintable(m));
        QVERIFY(j.w->modo() == (editar ? TForm2::Modo::Editar : TForm2::Modo::Novo));
        // The refusal also takes the clerk to the place: the customer's sub-page comes to the
        // front, its label is red and the cursor is in the field.
        QCOMPARE(j.c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->currentIndex(), 2);
        QVERIFY(j.vermelho(NomesPaginaNFe::buscas::Cliente));
        QCOMPARE(j.w->focusWidget(), j.c(NomesPaginaNFe::buscas::Cliente));
        QVERIFY(j.pedidos() == antes); // nothing stored, nor changed

        // A pick makes the name, document and code one customer's again.
        j.digitar(NomesPaginaNFe::buscas::Cliente, QStringLiteral("MODELO"));
        QTRY_VERIFY(j.c(NomesPaginaCabecalho::cliente::Resultados)->isVisible());
        j.escolherNaGrade(NomesPaginaCabecalho::cliente::GradeResultados);
        QVERIFY(j.clicar(NomesJanela::barra::Salvar));
        // The messages were not cleared after the refusal, so a count still at 1 means that the
        // second save said nothing.
        QCOMPARE(j.mensagens().size(), 1);
        QVERIFY(j.w->modo() == TForm2::Modo::Browse);
        const auto depois = j.pedidos();
        // One invoice in either case: the new one was stored once, and the edited one was updated
        // in place.
        QCOMPARE(depois.size(), size_t(1));
        QCOMPARE(depois[0].at("NOME_DESTINATARIO"), QStringLiteral("Cliente Modelo SA"));
        QCOMPARE(depois[0].at("CNPJ_DESTINATARIO"), QStringLiteral("99888777000166"));
        QCOMPARE(depois[0].at("COD_CLI_DESTINATARIO"), QStringLiteral("5"));
    }

    // The header's municipality lists are in Portuguese alphabetical order:
    // the state of occurrence's, and the issuer's, which lists every state's.
    void municipiosEmOrdemAlfabetica()
    {
        Janela j;
        QVERIFY(j.pronta());
        QVERIFY(j.novaNota());
        j.aba(0);
        // State 35 is chosen first, as the municipality list is filled for the state of
        // occurrence.
        j.escolher(NomesPaginaCabecalho::nota::Uf, 35);
        // Walks the list and keeps the names that are also in `ordem`, in the order of the list.
        // If the result equals `ordem`, each of the names is there exactly once and in that order,
        // whatever else stands between them.
        const auto vistos = [&](const char *lista, const QStringList &ordem) {
            auto *l = j.c<QComboBox>(lista);
            QStringList out;
            for (int i = 0; i < l->count(); ++i)
                if (ordem.contains(l->itemText(i)))
                    out << l->itemText(i);
            return out;
        };
        // Accents count as their plain letters: "Águas" stands before "Agudos", because a comes
        // before d, and "Suzanápolis" before "Suzano", because a comes before o. Sorted by
        // character code, the names beginning with Á would come after every plain letter.
        const QStringList paulistas{
            "Águas de São Pedro", "Agudos",    "Álvares Machado", "Alvinlândia", "São José dos Campos",
            "São Paulo",          "São Pedro", "Suzanápolis",     "Suzano"};
        QCOMPARE(vistos(NomesPaginaCabecalho::nota::MunicipioOcorrencia, paulistas), paulistas);
        // Capitals do not matter either: "EXTERIOR" falls between "Euclides da Cunha Paulista" and
        // "Extrema", since "exte" comes before "extr". The place lists are not limited to one
        // state, so the names come from several.
        const QStringList todos{"Elias Fausto", "Euclides da Cunha Paulista", "EXTERIOR", "Extrema", "Exu"};
        QCOMPARE(vistos(NomesPaginaCabecalho::retirada::Municipio, todos), todos);
        // The entry is chosen by its municipality code, so the sorted names must still be tied to
        // the right codes.
        j.escolher(NomesPaginaCabecalho::nota::MunicipioOcorrencia, 3550308);
        QCOMPARE(j.c<QComboBox>(NomesPaginaCabecalho::nota::MunicipioOcorrencia)->currentText(),
                 QStringLiteral("São Paulo"));
    }

    // The list draws each state with its text and colour, and the commands follow the selected row.
    void listaEstadosEComandos()
    {
        Janela j;
        QVERIFY(j.pronta());
        // The emission dates rise with the keys, from 1 to 8 March, so a list with the newest
        // first has key 8 in row 0.
        inserirNota(j, 1, QString(), 0, QStringLiteral("N"), 0, QString(), QStringLiteral("01/03/2026 10:00:00"));
        // 19 correction letters leave room for one more, while invoice 8 has 20 and is otherwise
        // in the same state. The pair shows the limit in the commands below: "001110" against
        // "001010".
        inserirNota(j, 2, QStringLiteral("12"), 1, QStringLiteral("N"), 19, QStringLiteral("02/03/2026 10:00:00"),
                    QStringLiteral("02/03/2026 09:00:00"));
        // The situation has a trailing blank, as a fixed-width column would give it. It still has
        // to count as cancelled, and it wins over STATUS 1, which alone would read as authorised.
        inserirNota(j, 3, QStringLiteral("13"), 1, QStringLiteral("S "), 0, QStringLiteral("03/03/2026 10:00:00"),
                    QStringLiteral("03/03/2026 09:00:00"));
        inserirNota(j, 4, QStringLiteral("112"), -1, QStringLiteral("N"), 0, QString(),
                    QStringLiteral("04/03/2026 09:00:00"));
        inserirNota(j, 5, QStringLiteral("120"), 2, QStringLiteral("N"), 0, QString(),
                    QStringLiteral("05/03/2026 09:00:00"));
        inserirNota(j, 6, QStringLiteral("6"), 4, QStringLiteral("N"), 0, QString(),
                    QStringLiteral("06/03/2026 09:00:00"));
        inserirNota(j, 7, QStringLiteral("7"), 3, QStringLiteral("N"), 20, QString(),
                    QStringLiteral("07/03/2026 09:00:00"));
        inserirNota(j, 8, QStringLiteral("8"), 1, QStringLiteral("N"), 20, QStringLiteral("08/03/2026 10:00:00"),
                    QStringLiteral("08/03/2026 09:00:00"));
        j.executar(QStringLiteral("insert into EVENTO_NFE (COD_PEDIDOS, TP_EVENTO) values (2, '110110')"));
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        auto *m = j.lista()->model();
        QCOMPARE(m->rowCount(), 8);
        QCOMPARE(linhaDe(j, 8), 0); // newest emission first

        // What one invoice should look like. The text is compared with its blanks, an invalid
        // colour means no background of its own, and `comandos` has one digit for each command, 1
        // for enabled.
        struct Caso {
            int cod;
            const char *texto;
            QColor fundo;
            // Editar, Transmitir, Imprimir, Carta, Cancelamento, Inutilizar
            const char *comandos;
        };
        // STATUS decides most rows: 0 is to be transmitted, 1 authorised, -1 rejected, 2 number
        // voided, 3 denied and 4 in processing, with a cancelled situation over them. Read
        // "001110" as printing, correction letter and cancellation open, and editing, transmitting
        // and voiding closed.
        const Caso casos[] = {
            {1, " - Nota a Transmitir - ", QColor(), "110000"},
            {2, " - Nota Autorizada - ", QColor(192, 220, 192), "001110"},
            {3, " - Cancelada - ", QColor(255, 0, 0), "001000"},
            {4, " - Nota Rejeitada -  ", QColor(), "110001"},
            {5, " - Nota Inutilizada -  ", QColor(192, 192, 192), "000000"},
            {6, " - Nota em Processamento -  ", QColor(), "010000"},
            {7, " - Nota Denegada -  ", QColor(166, 202, 240), "000000"},
            {8, " - Nota Autorizada - ", QColor(192, 220, 192), "001010"},
        };
        for (const Caso &caso : casos) {
            const int linha = linhaDe(j, caso.cod);
            const QModelIndex situacao = m->index(linha, ModeloListaNotas::Status);
            QCOMPARE(situacao.data().toString(), QString::fromUtf8(caso.texto));
            const QVariant fundo = situacao.data(Qt::BackgroundRole);
            // Without a background the model gives an invalid QVariant. That is turned into an
            // invalid QColor, so it equals the QColor() in the table.
            QCOMPARE(fundo.isValid() ? fundo.value<QBrush>().color() : QColor(), caso.fundo);
            selecionar(j, caso.cod);
            QCOMPARE(j.cabecalho()->codigoCarregado(), caso.cod);
            // The first five commands are buttons of the bar. The sixth, voiding the number, is a
            // QAction and no widget, so it is looked up and added separately; the order has to
            // match the digits in `comandos`.
            QString estado;
            for (QWidget *b :
                 std::initializer_list<QWidget *>{controle<QPushButton>(&*j.w, NomesJanela::barra::Editar),
                                                  controle<QPushButton>(&*j.w, NomesJanela::barra::Transmitir),
                                                  controle<QPushButton>(&*j.w, NomesJanela::barra::Imprimir),
                                                  controle<QPushButton>(&*j.w, NomesJanela::barra::CartaCorrecao),
                                                  controle<QPushButton>(&*j.w, NomesJanela::barra::Cancelamento)})
                estado += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            estado +=
                j.w->findChild<QAction *>(QString::fromLatin1(NomesPaginaInutilizacao::InutilizarNota))->isEnabled()
                    ? QLatin1Char('1')
                    : QLatin1Char('0');
            QVERIFY2(estado == QLatin1String(caso.comandos), qPrintable(QString::number(caso.cod) + ": " + estado));
        }
        // A rejected invoice is shown by red letters and not by a background, and only in the
        // status column: the number in the same row keeps the view's own colour.
        QCOMPARE(m->index(linhaDe(j, 4), ModeloListaNotas::Status).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(255, 0, 0));
        QCOMPARE(m->index(linhaDe(j, 4), ModeloListaNotas::NumNf).data(Qt::ForegroundRole), QVariant());
        QCOMPARE(m->index(linhaDe(j, 1), ModeloListaNotas::TpNf).data().toString(), QString::fromUtf8(" Saída  "));

        // Event sub-pages: letters sent, a cancellation.
        auto *abas = j.c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas);
        // Sub-pages 9 and 10 appear only for an invoice that has something to show there: invoice
        // 2 with its letters opens 9, the cancelled invoice 3 opens 10, and neither opens the
        // other's.
        selecionar(j, 2);
        QVERIFY(abas->isTabVisible(9));
        QVERIFY(!abas->isTabVisible(10));
        selecionar(j, 3);
        QVERIFY(!abas->isTabVisible(9));
        QVERIFY(abas->isTabVisible(10));
        QCOMPARE(j.mensagens(), QStringList());
    }

    // The search popup: made once, filters by number, recipient and
    // authorisation day; "Limpar Filtros" shows every invoice again.
    void popupDePesquisa()
    {
        Janela j;
        QVERIFY(j.pronta());
        // The data are chosen so that each search splits them differently: "12" is in 12, 112 and
        // 120 but not in 9, "ana" is in Ana and Anabela, and two authorisations fall on 4
        // September. Invoice 4 was emitted on 4 September but never authorised, so a search by
        // that day must not find it.
        inserirNota(j, 1, QStringLiteral("12"), 1, QStringLiteral("N"), 0, QStringLiteral("04/09/2018 10:00:00"),
                    QStringLiteral("01/09/2018 10:00:00"), QStringLiteral("Ana"));
        inserirNota(j, 2, QStringLiteral("112"), 1, QStringLiteral("N"), 0, QStringLiteral("05/09/2018 23:59:59"),
                    QStringLiteral("02/09/2018 10:00:00"), QStringLiteral("Bruno"));
        inserirNota(j, 3, QStringLiteral("9"), 1, QStringLiteral("N"), 0, QStringLiteral("04/09/2018 23:59:59"),
                    QStringLiteral("03/09/2018 10:00:00"), QStringLiteral("Anabela"));
        inserirNota(j, 4, QStringLiteral("120"), 0, QStringLiteral("N"), 0, QString(),
                    QStringLiteral("04/09/2018 10:00:00"), QStringLiteral("Carlos"));
        QVERIFY(j.clicar(NomesJanela::lateral::NFe));
        const auto codigos = [&] {
            QList<int> l;
            auto *m = static_cast<ModeloListaNotas *>(j.lista()->model());
            for (int i = 0; i < m->rowCount(); ++i)
                l << m->codPedidos(i);
            return l;
        };
        QCOMPARE(codigos(), QList<int>({4, 3, 2, 1}));

        QVERIFY(j.clicar(NomesPaginaNFe::filtros::Pesquisar));
        TFormPesquisa *p = j.w->listaNotas()->formPesquisa();
        QVERIFY(p && p->isVisible());
        QVERIFY(!p->parent()); // its own window: the main window's names stay unique
        // No kind of search is chosen yet, so the first key brings the message and leaves the list
        // unfiltered. One character is typed, hence one message.
        QTest::keyClicks(p->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto)),
                         QStringLiteral("1"));
        QCOMPARE(j.mensagens(), QStringList({QStringLiteral("Selecione um item acima para ser pesquisado.")}));
        QCOMPARE(codigos(), QList<int>({4, 3, 2, 1}));

        // Chooses the kind of search by position: 0 is the number, 1 the recipient and 2 the day
        // of authorisation.
        const auto radio = [&](int i) {
            p->findChild<RadioGroup *>(QLatin1String(NomesPaginaNFe::pesquisa::Tipo))
                ->findChildren<QRadioButton *>()[i]
                ->click();
        };
        radio(0);
        QVERIFY(p->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto))->isVisible());
        QCOMPARE(p->findChild<QLabel *>(QLatin1String(NomesPaginaNFe::pesquisa::Rotulo))->text(),
                 QString::fromUtf8("Número NF-e"));
        // The "1" typed before a kind was chosen is taken out first, so that the filter is "12"
        // alone.
        p->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto))->clear();
        QTest::keyClicks(p->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto)),
                         QStringLiteral("12"));
        // The text may stand anywhere in the number: 12 begins 120 and ends 112. The result keeps
        // the list's order, newest first.
        QCOMPARE(codigos(), QList<int>({4, 2, 1}));
        radio(1); // the number filter stays until the text changes
        QCOMPARE(codigos(), QList<int>({4, 2, 1}));
        p->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto))->setText(QStringLiteral("ANA"));
        // The recipient is searched without regard to case and also by a part of the name: "ANA"
        // finds Ana, key 1, and Anabela, key 3.
        QCOMPARE(codigos(), QList<int>({3, 1}));
        // After a filter the first row of the result becomes current and is loaded into the pages,
        // here key 3.
        QCOMPARE(j.cabecalho()->codigoCarregado(), 3);

        radio(2);
        // A search by day shows the date field in place of the text field; the two are not visible
        // together.
        QVERIFY(p->findChild<QDateEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Data))->isVisible());
        QVERIFY(!p->findChild<QLineEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Texto))->isVisible());
        // The whole day counts: 10:00:00 and 23:59:59 on the 4th are both found. The next search,
        // for the 5th, finds only invoice 2, authorised in the last second of that day.
        p->findChild<QDateEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Data))->setDate(QDate(2018, 9, 4));
        QCOMPARE(codigos(), QList<int>({3, 1}));
        p->findChild<QDateEdit *>(QLatin1String(NomesPaginaNFe::pesquisa::Data))->setDate(QDate(2018, 9, 5));
        QCOMPARE(codigos(), QList<int>({2}));

        p->close();
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::Pesquisar));
        QCOMPARE(j.w->listaNotas()->formPesquisa(), p); // the same popup again
        // Looks at all the top-level windows of the program, because the popup has no parent
        // through which it could be found. A second popup that was created and hidden would be
        // counted too.
        int popups = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            popups += w->objectName() == QLatin1String("FormPesquisa");
        QCOMPARE(popups, 1);
        p->close();
        QVERIFY(j.clicar(NomesPaginaNFe::filtros::LimparFiltros));
        QCOMPARE(codigos(), QList<int>({4, 3, 2, 1}));
    }

private:
    // Removes the directory when the test object is destroyed. As a member it outlives each
    // Janela, which exists only inside its test.
    QTemporaryDir m_runtime;
};

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is declared
// in this source and not in a header, so the code that moc generates for it has to be included
// below.
QTEST_MAIN(TestPaginaNotas)
#include "tst_paginanotas.moc"
