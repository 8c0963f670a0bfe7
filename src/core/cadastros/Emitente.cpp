/*
 * Moves one issuer between SINTEGRA_INFO and the Emitente struct, and checks it on the way.
 * PesquisaEmitente or LocalizarEmitente opens a query, and CarregarEmitenteFormulario turns its
 * current row into the struct. Before a save, separate checks each return a text or list that is
 * empty when nothing is wrong; none of them runs inside the write routines, so the caller has to
 * run them first. The GravarNovoEmitente and GravarAlteracaoEmitente overloads that take an
 * IBQuery only set up SQL and parameters through definirParametros, and the IBDatabase overloads
 * wrap them with gravarEmTransacaoPropria.
 */
#include "core/cadastros/Emitente.h"

#include "core/cadastros/Conferencia.h"
#include "core/cadastros/GravacaoCadastro.h"
#include "core/helpers/Texto.h"
#include "platform/db/IBQuery.h"
#include "platform/report/ReportDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Not a statement by itself: it ends in a comma, and both PesquisaEmitente and LocalizarEmitente
// append the remaining columns and the from clause. A column added here reaches both.
const QString SelectEmitente =
    QStringLiteral("Select PATH_ARQUIVOS, EMAIL, COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, INSC_EST, LOGRADOURO, NRO, "
                   "NOME_FANTASIA, CNAE, INSC_MUNICIPAL, COMPLEMENTO, BAIRRO, CEP, TELEFONE, COD_SINTEGRA_INFO, ");

// Takes the parts out one after the other, each from the result of the one before. With ".", "-"
// and "/", "12.345.678/0001-90" becomes "12345678000190".
QString sem(const QString &texto, std::initializer_list<const char *> partes)
{
    QString t = texto;
    for (const char *p : partes)
        t = RemoverOcorrenciasTexto(QLatin1String(p), t);
    return t;
}

// `parametroNome`: the insert has always spelled the legal name's parameter NOME_CIBTRIBUINTE.
void definirParametros(IBQuery &q, const Emitente &e, const char *parametroNome)
{
    // Shared by the insert and the update, so both SQL texts must contain every parameter set
    // here. COD_SINTEGRA_INFO is left out because only the update has it.
    q.ParamByName("PATH_ARQUIVOS").AsString(e.PATH_ARQUIVOS);
    q.ParamByName("EMAIL").AsString(e.EMAIL);
    q.ParamByName(parametroNome).AsString(e.NOME_CONTRIBUINTE);
    q.ParamByName("CRT").AsInteger(e.CRT);
    q.ParamByName("NOME_FANTASIA").AsString(e.NOME_FANTASIA);
    // The punctuation is dropped here, so `e.CGC` may still hold it as typed; ConferirEmitente
    // measures the same digits against the column.
    q.ParamByName("CGC").AsString(DocumentoSoDigitos(e.CGC));
    q.ParamByName("INSC_EST").AsString(e.INSC_EST);
    q.ParamByName("CNAE").AsString(e.CNAE);
    q.ParamByName("INSC_MUNICIPAL").AsString(e.INSC_MUNICIPAL);
    q.ParamByName("LOGRADOURO").AsString(e.LOGRADOURO);
    q.ParamByName("COMPLEMENTO").AsString(e.COMPLEMENTO);
    // The number as typed ("S/N" is one); none at all is stored as "0".
    q.ParamByName("NRO").AsString(e.NRO.isEmpty() ? QStringLiteral("0") : e.NRO);
    q.ParamByName("BAIRRO").AsString(e.BAIRRO);
    q.ParamByName("CEP").AsString(e.CEP);
    q.ParamByName("PAIS").AsString(e.PAIS);
    q.ParamByName("UF").AsString(e.UF);
    q.ParamByName("MUNICIPIO").AsString(e.MUNICIPIO);
    q.ParamByName("TELEFONE").AsString(e.TELEFONE);
    q.ParamByName("COD_UF").AsInteger(e.COD_UF);
    q.ParamByName("COD_MUNICIPIO").AsInteger(e.COD_MUNICIPIO);
    q.ParamByName("COD_PAIS").AsInteger(e.COD_PAIS);
    // Labels and last argument match those ConferirEmitente uses for these two texts. Keep them in
    // step, or a text that passes the check could still throw here.
    q.ParamByName("SERIE_NF").AsInteger(Conferencia::lerInteiro(QStringLiteral("Série"), e.SERIE_NF, false));
    q.ParamByName("MODELO_NF").AsInteger(Conferencia::lerInteiro(QStringLiteral("Modelo"), e.MODELO_NF, false));
    q.ParamByName("LOGO_PATH").AsString(e.LOGO_PATH);
}

} // namespace

// Reads the fields by name from the row `q` stands on, so the query must be open on a row and its
// select must carry every column used here, as those of PesquisaEmitente and LocalizarEmitente do.
// A column added here has to be added to both. The query is neither moved nor closed.
Emitente CarregarEmitenteFormulario(const IBQuery &q)
{
    Emitente e;
    e.COD_SINTEGRA_INFO = q.FieldByName("COD_SINTEGRA_INFO").AsInteger();
    e.NOME_CONTRIBUINTE = q.FieldByName("NOME_CONTRIBUINTE").AsString();
    e.CGC = sem(q.FieldByName("CGC").AsString(), {".", "-", "/"});
    e.INSC_EST = q.FieldByName("INSC_EST").AsString();
    e.BAIRRO = q.FieldByName("BAIRRO").AsString();
    e.LOGRADOURO = q.FieldByName("LOGRADOURO").AsString();
    e.NRO = q.FieldByName("NRO").AsString();
    e.NOME_FANTASIA = q.FieldByName("NOME_FANTASIA").AsString();
    e.CNAE = q.FieldByName("CNAE").AsString();
    e.INSC_MUNICIPAL = q.FieldByName("INSC_MUNICIPAL").AsString();
    e.COMPLEMENTO = q.FieldByName("COMPLEMENTO").AsString();
    e.CEP = q.FieldByName("CEP").AsString();
    e.TELEFONE = q.FieldByName("TELEFONE").AsString();
    // Going through an integer means neither text is ever empty after a load, so
    // CamposFaltandoEmitente can report "Série" or "Modelo" for a loaded issuer only once the text
    // has been cleared.
    e.SERIE_NF = QString::number(q.FieldByName("SERIE_NF").AsInteger());
    e.MODELO_NF = QString::number(q.FieldByName("MODELO_NF").AsInteger());
    e.LOGO_PATH = q.FieldByName("LOGO_PATH").AsString();
    e.EMAIL = q.FieldByName("EMAIL").AsString();
    e.CRT = q.FieldByName("CRT").AsInteger();
    e.PATH_ARQUIVOS = q.FieldByName("PATH_ARQUIVOS").AsString();
    e.PAIS = q.FieldByName("PAIS").AsString();
    e.UF = q.FieldByName("UF").AsString();
    e.MUNICIPIO = q.FieldByName("MUNICIPIO").AsString();
    e.COD_PAIS = q.FieldByName("COD_PAIS").AsInteger();
    e.COD_UF = q.FieldByName("COD_UF").AsInteger();
    e.COD_MUNICIPIO = q.FieldByName("COD_MUNICIPIO").AsInteger();
    return e;
}

const QStringList &CamposObrigatoriosEmitente()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The labels are the same fifteen that CamposFaltandoEmitente can return, in another
    // order: a new required field goes into both, spelled alike.
    static const QStringList campos = {
        QStringLiteral("Nome/Razão Social"),
        QStringLiteral("CNPJ"),
        QStringLiteral("Insc. Est."),
        QStringLiteral("Regime Tributário"),
        QStringLiteral("Logradouro"),
        QStringLiteral("Número"),
        QStringLiteral("Bairro"),
        QStringLiteral("CEP"),
        QStringLiteral("Município"),
        QStringLiteral("UF"),
        QStringLiteral("País"),
        QStringLiteral("Modelo"),
        QStringLiteral("Série"),
        QStringLiteral("E-Mail"),
        QStringLiteral("Pasta NFe"),
    };
    return campos;
}

QStringList CamposFaltandoEmitente(const Emitente &e)
{
    QStringList faltam;
    // The labels arrive as UTF-8 bytes, so they are decoded as such; a Latin-1 conversion would
    // garble "Número" or "Município", and they would no longer equal the texts of
    // CamposObrigatoriosEmitente.
    const auto marcar = [&](bool falta, const char *rotulo) {
        if (falta)
            faltam << QString::fromUtf8(rotulo);
    };
    marcar(e.NOME_CONTRIBUINTE.isEmpty(), "Nome/Razão Social");
    marcar(e.CEP.isEmpty(), "CEP");
    marcar(e.CGC.isEmpty(), "CNPJ");
    marcar(e.INSC_EST.isEmpty(), "Insc. Est.");
    marcar(e.LOGRADOURO.isEmpty(), "Logradouro");
    marcar(e.NRO.isEmpty(), "Número");
    marcar(e.BAIRRO.isEmpty(), "Bairro");
    // Below 1 covers both ways of having no choice, 0 and -1.
    marcar(e.CRT < 1, "Regime Tributário");
    // The three lookups are judged by key, not text: a UF text with COD_UF still 0 counts as
    // missing.
    marcar(e.COD_PAIS == 0, "País");
    marcar(e.COD_UF == 0, "UF");
    marcar(e.COD_MUNICIPIO == 0, "Município");
    marcar(e.MODELO_NF.isEmpty(), "Modelo");
    marcar(e.SERIE_NF.isEmpty(), "Série");
    marcar(e.EMAIL.isEmpty(), "E-Mail");
    marcar(e.PATH_ARQUIVOS.isEmpty(), "Pasta NFe");
    return faltam;
}

QString ConferirEmitente(const Emitente &e)
{
    using namespace Conferencia;
    // Every check runs while the array is built, and its order decides which message the user sees
    // when several fail. CNPJ appears twice: first its form as typed, then the length of its
    // digits alone, because only the digits are stored.
    const QString problemas[] = {
        tamanho(QStringLiteral("Nome/Razão Social"), e.NOME_CONTRIBUINTE, 65),
        tamanho(QStringLiteral("Nome Fantasia"), e.NOME_FANTASIA, 65),
        documento(QStringLiteral("CNPJ"), e.CGC),
        tamanho(QStringLiteral("CNPJ"), DocumentoSoDigitos(e.CGC), 30),
        tamanho(QStringLiteral("Insc. Est."), e.INSC_EST, 30),
        tamanho(QStringLiteral("Insc. Municipal"), e.INSC_MUNICIPAL, 16),
        somenteDigitos(QStringLiteral("CNAE Fiscal"), e.CNAE),
        tamanho(QStringLiteral("CNAE Fiscal"), e.CNAE, 15),
        somenteDigitos(QStringLiteral("Telefone"), e.TELEFONE),
        tamanho(QStringLiteral("Telefone"), e.TELEFONE, 30),
        tamanho(QStringLiteral("E-Mail"), e.EMAIL, 255),
        tamanho(QStringLiteral("Logradouro"), e.LOGRADOURO, 65),
        tamanho(QStringLiteral("Número"), e.NRO, 60),
        tamanho(QStringLiteral("Complemento"), e.COMPLEMENTO, 65),
        tamanho(QStringLiteral("Bairro"), e.BAIRRO, 65),
        somenteDigitos(QStringLiteral("CEP"), e.CEP),
        tamanho(QStringLiteral("CEP"), e.CEP, 30),
        tamanho(QStringLiteral("País"), e.PAIS, 65),
        tamanho(QStringLiteral("UF"), e.UF, 3),
        tamanho(QStringLiteral("Município"), e.MUNICIPIO, 65),
        tamanho(QStringLiteral("Logo para DANFE"), e.LOGO_PATH, 255),
        inteiro(QStringLiteral("Modelo"), e.MODELO_NF, false),
        inteiro(QStringLiteral("Série"), e.SERIE_NF, false),
        tamanho(QStringLiteral("Pasta NFe"), e.PATH_ARQUIVOS, 255),
    };
    // An empty entry means that check passed, so the first text found is the first problem.
    for (const QString &p : problemas)
        if (!p.isEmpty())
            return p;
    return {};
}

// Depends on two fields together: the registration is judged by the rules of the state whose text
// is in `e.UF`, not by COD_UF. ConferirEmitente looks only at this field's length, so passing one
// check says nothing about the other.
QString ConferirInscricaoEmitente(const Emitente &e)
{
    return Conferencia::inscricaoEstadual(QStringLiteral("Insc. Est."), e.INSC_EST, e.UF, true);
}

QString ConferirCnaeEmitente(const Emitente &e)
{
    // Blanks count as empty on both sides. CNAE "4711302" with an Insc. Municipal of two spaces
    // gives the message; with "123" it passes, and so does any issuer without a CNAE.
    if (e.CNAE.trimmed().isEmpty() || !e.INSC_MUNICIPAL.trimmed().isEmpty())
        return {};
    return QStringLiteral("O campo \"CNAE Fiscal\" só pode ser informado junto com o campo \"Insc. Municipal\": "
                          "informe a inscrição municipal ou deixe o CNAE Fiscal em branco.");
}

// The tests go from cheap to costly, and each gives its own cause, so the user learns whether to
// look for the file, its permissions or its contents. The returned text is a fragment without a
// final period: AvisoLogoImpressao and PrepararArquivosEmitente build it into their sentences.
QString ProblemaLogoEmitente(const QString &logo)
{
    if (logo.isEmpty())
        return {};
    // isFile() is false for a folder too, so a path to a folder gets the same answer as a missing
    // file.
    if (!QFileInfo(logo).isFile())
        return QStringLiteral("o arquivo não existe");
    QFile arquivo(logo);
    // Opening the file really tries the access, and errorString() then carries the system's own
    // reason.
    if (!arquivo.open(QIODevice::ReadOnly))
        return arquivo.errorString();
    if (arquivo.size() == 0)
        return QStringLiteral("o arquivo está vazio");
    // reportImageProblem gets the path, not this open file, so the handle is released first.
    arquivo.close();
    return reportImageProblem(logo);
}

QString AvisoLogoImpressao(const QString &logo)
{
    const QString problema = ProblemaLogoEmitente(logo);
    if (problema.isEmpty())
        return {};
    // Both values go into one arg() call, which replaces %1 and %2 in a single pass. Chained calls
    // would look for markers again in the inserted path: for "C:/a%2/logo.png" the cause would
    // land inside the file name.
    return QStringLiteral("Não foi possível ler o arquivo do logo para DANFE \"%1\": %2. O documento será gerado "
                          "sem logo; para usá-lo, escolha outro arquivo em \"Logo para DANFE\" na página Emitente.")
        .arg(logo, problema);
}

QString PrepararArquivosEmitente(const Emitente &e)
{
    // The logo comes first, so a logo that is refused leaves no newly created folder behind.
    if (const QString problema = ProblemaLogoEmitente(e.LOGO_PATH); !problema.isEmpty())
        return QStringLiteral("Não foi possível ler o arquivo do logo para DANFE \"%1\": %2.")
            .arg(e.LOGO_PATH, problema);
    const QString pasta = e.PATH_ARQUIVOS;
    const QFileInfo info(pasta);
    // A plain file of that name is told apart here because mkpath would fail on it too, and the
    // user would get the less precise message about path and permission.
    if (info.exists() && !info.isDir())
        return QStringLiteral("Não foi possível criar a pasta de arquivos \"%1\": já existe um arquivo com esse nome.")
            .arg(pasta);
    // mkpath also creates the missing parent folders. `info` was filled before this, so it does
    // not tell what the folder is like afterwards.
    if (!info.exists() && !QDir().mkpath(pasta))
        return QStringLiteral("Não foi possível criar a pasta de arquivos \"%1\". Verifique se o caminho existe e "
                              "se há permissão de escrita.")
            .arg(pasta);
    // A folder on a read-only mount exists but takes no files: try one.
    QTemporaryFile teste(QDir(pasta).filePath(QStringLiteral(".vo-teste-XXXXXX")));
    // open() creates the file, with the X's replaced so that it does not clash with an existing
    // name. QTemporaryFile deletes it when `teste` goes out of scope, so the trial leaves nothing
    // in the folder.
    if (!teste.open())
        return QStringLiteral("A pasta de arquivos \"%1\" não aceita arquivos: %2.").arg(pasta, teste.errorString());
    return {};
}

void GravarNovoEmitente(IBQuery &q, const Emitente &e)
{
    q.Close();
    // Columns and values pair up by position, so the two lists must keep the same order; most are
    // texts, and a swap could go unnoticed by the database.
    q.setSQL(QStringLiteral("Insert into SINTEGRA_INFO"));
    q.addSQL(QStringLiteral("(PATH_ARQUIVOS, EMAIL, NOME_CONTRIBUINTE, CRT, NOME_FANTASIA, CGC, INSC_EST, CNAE, "
                            "INSC_MUNICIPAL, LOGRADOURO, COMPLEMENTO, NRO, BAIRRO,"));
    q.addSQL(QStringLiteral("CEP, PAIS, UF, MUNICIPIO, TELEFONE, COD_UF, COD_MUNICIPIO, COD_PAIS, SERIE_NF, "
                            "MODELO_NF, LOGO_PATH)"));
    q.addSQL(QStringLiteral(" values "));
    q.addSQL(QStringLiteral("(:PATH_ARQUIVOS, :EMAIL, :NOME_CIBTRIBUINTE, :CRT, :NOME_FANTASIA, :CGC, :INSC_EST, "
                            ":CNAE, :INSC_MUNICIPAL, :LOGRADOURO,"));
    q.addSQL(QStringLiteral(":COMPLEMENTO, :NRO, :BAIRRO, :CEP, :PAIS, :UF, :MUNICIPIO, :TELEFONE, :COD_UF, "
                            ":COD_MUNICIPIO, :COD_PAIS, :SERIE_NF, :MODELO_NF, :LOGO_PATH)"));
    // The key is not among the inserted columns; the database supplies it. This clause is what
    // lets executarComChave read it from the query after execution.
    q.addSQL(QStringLiteral("returning COD_SINTEGRA_INFO"));
    // Has to be spelled exactly as in the values list above, not as the column is.
    definirParametros(q, e, "NOME_CIBTRIBUINTE");
}

void GravarAlteracaoEmitente(IBQuery &q, const Emitente &e)
{
    q.Close();
    q.setSQL(QStringLiteral("update SINTEGRA_INFO set"));
    q.addSQL(QStringLiteral("EMAIL = :EMAIL, NOME_CONTRIBUINTE = :NOME_CONTRIBUINTE, NOME_FANTASIA = :NOME_FANTASIA, "
                            "CGC = :CGC,"));
    q.addSQL(QStringLiteral("INSC_EST = :INSC_EST, CNAE = :CNAE, INSC_MUNICIPAL = :INSC_MUNICIPAL,"));
    q.addSQL(QStringLiteral("LOGRADOURO = :LOGRADOURO, COMPLEMENTO = :COMPLEMENTO, NRO = :NRO, "));
    q.addSQL(QStringLiteral("BAIRRO = :BAIRRO, CEP = :CEP, TELEFONE = :TELEFONE, PAIS = :PAIS, UF = :UF, "
                            "MUNICIPIO = :MUNICIPIO, COD_PAIS = :COD_PAIS,"));
    q.addSQL(QStringLiteral("COD_UF = :COD_UF, COD_MUNICIPIO = :COD_MUNICIPIO, CRT = :CRT, SERIE_NF = :SERIE_NF, "
                            "MODELO_NF = :MODELO_NF, LOGO_PATH = :LOGO_PATH, PATH_ARQUIVOS = :PATH_ARQUIVOS"));
    q.addSQL(QStringLiteral("where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO"));
    // Set apart from the shared parameters, as it picks the row and is not a value being changed.
    // The key itself is never rewritten.
    q.ParamByName("COD_SINTEGRA_INFO").AsInteger(e.COD_SINTEGRA_INFO);
    definirParametros(q, e, "NOME_CONTRIBUINTE");
}

void PesquisaEmitente(IBQuery &q, const QString &nome)
{
    q.Close();
    q.setSQL(SelectEmitente);
    // The row with key 0 is kept out of searches. LocalizarEmitente has no such condition and
    // looks for whatever key it is given.
    q.addSQL(QStringLiteral("PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, NUM_PROX_NF, MODELO_NF, "
                            "SERIE_NF, LOGO_PATH from SINTEGRA_INFO where COD_SINTEGRA_INFO <> 0 and "
                            "UPPER(NOME_CONTRIBUINTE) LIKE UPPER(:1)"));
    q.addSQL(QStringLiteral(" order by NOME_CONTRIBUINTE"));
    // The parameter is really named "1", after ":1" in the SQL. An empty `nome` gives "%%", which
    // matches every issuer that has a name; a "%" or "_" within `nome` acts as a wildcard.
    q.ParamByName("1").AsString(QLatin1Char('%') + nome + QLatin1Char('%'));
    q.Open();
}

void LocalizarEmitente(IBQuery &q, int codigo)
{
    q.Close();
    q.setSQL(SelectEmitente);
    q.addSQL(QStringLiteral("PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, COD_MUNICIPIO, CRT, NUM_PROX_NF, MODELO_NF, "
                            "SERIE_NF, LOGO_PATH from SINTEGRA_INFO where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO"));
    q.ParamByName("COD_SINTEGRA_INFO").AsInteger(codigo);
    q.Open();
}

// Several matches are not reported: with "COMERCIO" matching both "ALFA COMERCIO" and "BETA
// COMERCIO", the first one is returned. The query stays open on that row, so the caller can go on
// reading it.
std::optional<Emitente> CarregarEmitenteNota(IBQuery &qryEmitente, const QString &nome)
{
    PesquisaEmitente(qryEmitente, nome);
    if (qryEmitente.IsEmpty())
        return std::nullopt;
    return CarregarEmitenteFormulario(qryEmitente);
}

EmitenteInutilizacao CarregarEmitenteInutilizacao(const IBQuery &q)
{
    // Filled by position in the order CGC, SERIE_NF, MODELO_NF. All three are QString, so
    // reordering the struct would still compile and mix up the values.
    return {q.FieldByName("CGC").AsString(), q.FieldByName("SERIE_NF").AsString(),
            q.FieldByName("MODELO_NF").AsString()};
}

int GravarNovoEmitente(IBDatabase &banco, const Emitente &e)
{
    // The lambda passes an IBQuery, so the call picks the overload that prepares the statement and
    // does not recurse. Holding `e` by reference is enough, because the lambda runs before
    // gravarEmTransacaoPropria returns. The column named here must be the one in the insert's
    // returning clause.
    return gravarEmTransacaoPropria(
        banco, "SINTEGRA_INFO", [&](IBQuery &q) { GravarNovoEmitente(q, e); }, "COD_SINTEGRA_INFO");
}

void GravarAlteracaoEmitente(IBDatabase &banco, const Emitente &e)
{
    // No key column is given because the update has no returning clause to read from.
    gravarEmTransacaoPropria(banco, "SINTEGRA_INFO", [&](IBQuery &q) { GravarAlteracaoEmitente(q, e); });
}
