/*
 * Moves one row of CADASTRO between the database and the form's structures, and checks the form's
 * values before they are saved. Searches leave the query open on its rows, and the loaders copy
 * the current row into a Cliente or a Transportadora. On the way back, the overloads that take a
 * query only set the statement and its parameters, while those that take a database pass them on
 * to run in a transaction. The form holds the IE indicator as a list position and the table holds
 * it as a code, so each load and save converts it. The checks only report: none of the saving
 * functions here calls them.
 */
#include "core/cadastros/Cliente.h"

#include "core/cadastros/Conferencia.h"
#include "core/cadastros/GravacaoCadastro.h"
#include "core/helpers/Documentos.h"
#include "core/helpers/Texto.h"
#include "platform/db/IBQuery.h"

#include <algorithm>

namespace {

// Ends in a comma on purpose: each statement built on it must add the rest of the column list and
// the FROM.
const QString SelectCliente =
    QStringLiteral("Select NOME, ENDERECO, REFERENCIA, BAIRRO, CIDADE, CGCCPF, INSCEST, FONE, CEP, UF, EMAIL,");

// Shared by the insert and the update, so both statements must name each parameter set here. TIPO
// is left out because only the insert writes it; an update keeps the stored kind.
void definirParametros(IBQuery &q, const Cliente &c)
{
    q.ParamByName("CGCCPF").AsString(DocumentoSoDigitos(c.CGCCPF));
    q.ParamByName("INSCEST").AsString(c.INSCEST);
    q.ParamByName("FONE").AsString(c.FONE);
    q.ParamByName("NOME").AsString(c.NOME);
    q.ParamByName("ENDERECO").AsString(c.ENDERECO);
    q.ParamByName("REFERENCIA").AsString(c.REFERENCIA);
    q.ParamByName("BAIRRO").AsString(c.BAIRRO);
    q.ParamByName("CEP").AsString(c.CEP);
    q.ParamByName("EMAIL").AsString(c.EMAIL);
    // An empty number is stored as "0", so after a reload CamposFaltandoCliente no longer reports
    // it as missing.
    q.ParamByName("NRO").AsString(c.NRO.isEmpty() ? QStringLiteral("0") : c.NRO);
    q.ParamByName("PAIS").AsString(c.PAIS);
    // With UF "EX" the typed city is replaced by "Exterior"; COD_CIDADE still goes in as the form
    // gave it.
    q.ParamByName("CIDADE").AsString(ClienteNoExterior(c) ? QStringLiteral("Exterior") : c.CIDADE);
    q.ParamByName("UF").AsString(c.UF);
    q.ParamByName("COD_PAIS").AsInteger(c.COD_PAIS);
    q.ParamByName("COD_CIDADE").AsInteger(c.COD_CIDADE);
    q.ParamByName("COD_UF").AsInteger(c.COD_UF);
    q.ParamByName("INDIE_CLIENTE").AsInteger(CodigoIndicadorIE(c.INDIE_CLIENTE));
}

} // namespace

// Positions 0 to 2 equal their codes and code 9 sits at position 3, so 9 gives 3 and 1 stays 1.
// CodigoIndicadorIE does the reverse, and the two must change together.
int PosicaoIndicadorIE(int codigo)
{
    return codigo == 9 ? 3 : codigo;
}

int CodigoIndicadorIE(int posicao)
{
    // No entry chosen (a foreign address may have none) is stored as 0, never as -1.
    return posicao == 3 ? 9 : std::max(posicao, 0);
}

bool ClienteNoExterior(const Cliente &c)
{
    return c.UF == QLatin1String("EX");
}

// Reads the row the query stands on without moving it, so the caller makes sure there is one.
Cliente CarregarClienteFormulario(const IBQuery &q)
{
    Cliente c;
    c.CODCLI = q.FieldByName("CODCLI").AsInteger();
    // PesquisaCliente does not select TIPO and LocalizarCliente does; without the column the field
    // keeps its default.
    if (const IBField *tipo = q.FindField("TIPO"))
        c.TIPO = tipo->AsString();
    // The form works with the bare document: "123.456.789-00" becomes "12345678900".
    QString documento = q.FieldByName("CGCCPF").AsString();
    for (const char *p : {".", "-", "/"})
        documento = RemoverOcorrenciasTexto(QLatin1String(p), documento);
    c.NOME = q.FieldByName("NOME").AsString();
    c.ENDERECO = q.FieldByName("ENDERECO").AsString();
    c.REFERENCIA = q.FieldByName("REFERENCIA").AsString();
    c.BAIRRO = q.FieldByName("BAIRRO").AsString();
    c.CGCCPF = documento;
    c.INSCEST = q.FieldByName("INSCEST").AsString();
    c.FONE = q.FieldByName("FONE").AsString();
    c.CEP = q.FieldByName("CEP").AsString();
    c.EMAIL = q.FieldByName("EMAIL").AsString();
    c.NRO = q.FieldByName("NRO").AsString();
    c.INDIE_CLIENTE = PosicaoIndicadorIE(q.FieldByName("INDIE_CLIENTE").AsInteger());
    c.PAIS = q.FieldByName("PAIS").AsString();
    c.UF = q.FieldByName("UF").AsString();
    c.CIDADE = q.FieldByName("CIDADE").AsString();
    c.COD_PAIS = q.FieldByName("COD_PAIS").AsInteger();
    c.COD_UF = q.FieldByName("COD_UF").AsInteger();
    c.COD_CIDADE = q.FieldByName("COD_CIDADE").AsInteger();
    return c;
}

// The labels are spelled as in CamposFaltandoCliente but stand in another order, so match the two
// lists by text, not by index.
const QStringList &CamposObrigatoriosCliente()
{
    static const QStringList campos = {
        QStringLiteral("CPF/CNPJ"),   QStringLiteral("Nome/Razão Social"),
        QStringLiteral("Logradouro"), QStringLiteral("N°"),
        QStringLiteral("Bairro"),     QStringLiteral("UF"),
        QStringLiteral("Município"),  QStringLiteral("País"),
        QStringLiteral("E-Mail"),     QStringLiteral("Indicador da IE do Destinatário"),
        QStringLiteral("Insc. Est."), QStringLiteral("Telefone"),
    };
    return campos;
}

// Position 1 is also code 1, so the test reads the same in either form. It holds for foreign
// customers too.
bool FaltaInscricaoEstadual(const Cliente &c)
{
    return c.INDIE_CLIENTE == 1 && c.INSCEST.isEmpty();
}

// A foreign customer may lack the document, the city and the indicator; the other fields are still
// required. For the indicator, both -1 (nothing chosen) and 0 count as missing.
QStringList CamposFaltandoCliente(const Cliente &c)
{
    const bool exterior = ClienteNoExterior(c);
    QStringList faltam;
    const auto marcar = [&](bool falta, const char *rotulo) {
        if (falta)
            faltam << QString::fromUtf8(rotulo);
    };
    marcar(!exterior && c.CGCCPF.isEmpty(), "CPF/CNPJ");
    marcar(c.NOME.isEmpty(), "Nome/Razão Social");
    marcar(c.ENDERECO.isEmpty(), "Logradouro");
    marcar(c.NRO.isEmpty(), "N°");
    marcar(c.BAIRRO.isEmpty(), "Bairro");
    marcar(c.UF.isEmpty(), "UF");
    marcar(c.PAIS.isEmpty(), "País");
    marcar(!exterior && c.CIDADE.isEmpty(), "Município");
    marcar(c.EMAIL.isEmpty(), "E-Mail");
    marcar(c.FONE.isEmpty(), "Telefone");
    marcar(!exterior && c.INDIE_CLIENTE < 1, "Indicador da IE do Destinatário");
    marcar(FaltaInscricaoEstadual(c), "Insc. Est.");
    return faltam;
}

bool DocumentoClienteValido(const QString &documento)
{
    return ValidarCnpj(documento) || ValidarCpf(documento);
}

// Returns the first problem found, or an empty string when there is none, so the order of the
// array decides which message is shown. Empty required fields are the business of
// CamposFaltandoCliente.
QString ConferirCliente(const Cliente &c)
{
    using namespace Conferencia;
    // The document's length is measured on its digits alone, as definirParametros stores it.
    const QString problemas[] = {
        tamanho(QStringLiteral("Nome/Razão Social"), c.NOME, 65),
        documento(QStringLiteral("CPF/CNPJ"), c.CGCCPF),
        tamanho(QStringLiteral("CPF/CNPJ"), DocumentoSoDigitos(c.CGCCPF), 30),
        somenteDigitos(QStringLiteral("Telefone"), c.FONE),
        tamanho(QStringLiteral("Telefone"), c.FONE, 30),
        tamanho(QStringLiteral("Insc. Est."), c.INSCEST, 30),
        tamanho(QStringLiteral("E-Mail"), c.EMAIL, 65),
        tamanho(QStringLiteral("Logradouro"), c.ENDERECO, 255),
        tamanho(QStringLiteral("N°"), c.NRO, 65),
        tamanho(QStringLiteral("Complemento"), c.REFERENCIA, 65),
        tamanho(QStringLiteral("Bairro"), c.BAIRRO, 65),
        tamanho(QStringLiteral("CEP"), c.CEP, 30),
        tamanho(QStringLiteral("UF"), c.UF, 3),
        tamanho(QStringLiteral("Município"), c.CIDADE, 65),
        tamanho(QStringLiteral("País"), c.PAIS, 65),
    };
    for (const QString &p : problemas)
        if (!p.isEmpty())
            return p;
    return {};
}

// Kept apart from ConferirCliente, which does not call it: a caller that wants both checks must
// make both calls.
QString ConferirInscricaoCliente(const Cliente &c)
{
    return Conferencia::inscricaoEstadual(QStringLiteral("Insc. Est."), c.INSCEST, c.UF, true);
}

// Only prepares the insert; the caller executes it. CODCLI is not among the inserted columns, and
// RETURNING hands back the key the new row received.
void GravarNovoCliente(IBQuery &q, const Cliente &c)
{
    q.Close();
    q.setSQL(QStringLiteral("Insert into CADASTRO"));
    q.addSQL(QStringLiteral("(CGCCPF, INSCEST, FONE, NOME, ENDERECO, REFERENCIA, BAIRRO, CEP, EMAIL, NRO, PAIS, "
                            "CIDADE, UF, COD_PAIS, COD_CIDADE, COD_UF, TIPO, INDIE_CLIENTE)"));
    q.addSQL(QStringLiteral(" values "));
    q.addSQL(QStringLiteral("(:CGCCPF, :INSCEST, :FONE, :NOME, :ENDERECO, :REFERENCIA, :BAIRRO, :CEP, :EMAIL, :NRO, "
                            ":PAIS, :CIDADE, :UF, :COD_PAIS, :COD_CIDADE, :COD_UF, :TIPO, :INDIE_CLIENTE)"));
    q.addSQL(QStringLiteral("returning CODCLI"));
    definirParametros(q, c);
    q.ParamByName("TIPO").AsString(c.TIPO);
}

// The row is chosen by c.CODCLI, so the customer must carry the key it was loaded with.
void GravarAlteracaoCliente(IBQuery &q, const Cliente &c)
{
    q.Close();
    q.setSQL(QStringLiteral("update CADASTRO set"));
    q.addSQL(QStringLiteral("CGCCPF = :CGCCPF, INSCEST = :INSCEST, FONE = :FONE,"));
    q.addSQL(QStringLiteral("NOME = :NOME, ENDERECO = :ENDERECO, REFERENCIA = :REFERENCIA,"));
    q.addSQL(QStringLiteral("BAIRRO = :BAIRRO, CEP = :CEP,"));
    q.addSQL(QStringLiteral("EMAIL = :EMAIL, NRO = :NRO, PAIS = :PAIS, UF = :UF, CIDADE = :CIDADE, "
                            "COD_PAIS = :COD_PAIS,"));
    q.addSQL(QStringLiteral(" COD_UF = :COD_UF, COD_CIDADE = :COD_CIDADE, INDIE_CLIENTE = :INDIE_CLIENTE"));
    q.addSQL(QStringLiteral("where CODCLI = :CODCLI"));
    q.ParamByName("CODCLI").AsInteger(c.CODCLI);
    definirParametros(q, c);
}

// Finds names that contain the text in any letter case, within one kind, leaving out key 0. A
// typed "%" or "_" acts as a wildcard, and an empty text matches every non-null name.
void PesquisaCliente(IBQuery &q, const QString &nome, const QString &tipo)
{
    q.Close();
    q.setSQL(SelectCliente);
    q.addSQL(QStringLiteral("NRO, CODCLI, PAIS, UF, CIDADE, COD_PAIS, COD_UF, COD_CIDADE, INDIE_CLIENTE from "
                            "CADASTRO where CODCLI <> 0 and UPPER(NOME) LIKE UPPER(:1) and TIPO = :TIPO"));
    q.addSQL(QStringLiteral("order by NOME"));
    q.ParamByName("1").AsString(QLatin1Char('%') + nome + QLatin1Char('%'));
    q.ParamByName("TIPO").AsString(tipo);
    q.Open();
}

// No row is an ordinary outcome here, so callers test for it before loading.
void LocalizarCliente(IBQuery &q, int codigo)
{
    q.Close();
    q.setSQL(SelectCliente);
    q.addSQL(QStringLiteral("NRO, CODCLI, PAIS, UF, CIDADE, COD_PAIS, COD_UF, COD_CIDADE, INDIE_CLIENTE, TIPO from "
                            "CADASTRO where CODCLI = :CODCLI"));
    q.ParamByName("CODCLI").AsInteger(codigo);
    q.Open();
}

// Takes the first match in name order, which may merely contain the text. The query stays open on
// that row.
std::optional<Cliente> CarregarClienteNota(IBQuery &qryCliente, const QString &nome)
{
    PesquisaCliente(qryCliente, nome, QStringLiteral("C"));
    if (qryCliente.IsEmpty())
        return std::nullopt;
    return CarregarClienteFormulario(qryCliente);
}

// Unlike the customer's loader, this keeps the document exactly as stored. CODCLI is optional, so
// a query without the key can be used as well.
Transportadora CarregarTransportadoraFormulario(const IBQuery &q)
{
    Transportadora t;
    if (const IBField *codigo = q.FindField("CODCLI"))
        t.CODCLI = codigo->AsInteger();
    t.NOME = q.FieldByName("NOME").AsString();
    t.ENDERECO = q.FieldByName("ENDERECO").AsString();
    t.CGCCPF = q.FieldByName("CGCCPF").AsString();
    t.INSCEST = q.FieldByName("INSCEST").AsString();
    t.CIDADE = q.FieldByName("CIDADE").AsString();
    t.UF = q.FieldByName("UF").AsString();
    return t;
}

// Returns the new customer's CODCLI, the column named in the last argument and returned by the
// insert.
int GravarNovoCliente(IBDatabase &banco, const Cliente &c)
{
    return gravarEmTransacaoPropria(
        banco, "CADASTRO", [&](IBQuery &q) { GravarNovoCliente(q, c); }, "CODCLI");
}

void GravarAlteracaoCliente(IBDatabase &banco, const Cliente &c)
{
    gravarEmTransacaoPropria(banco, "CADASTRO", [&](IBQuery &q) { GravarAlteracaoCliente(q, c); });
}
