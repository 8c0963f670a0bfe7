#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class IBDatabase;
class IBQuery;

// The issuer register (SINTEGRA_INFO) as its pages show and save it: texts as
// the edits hold them, the tax regime as its list position (1 "Simples
// Nacional", 2 "... excesso de sublimite ...", 3 "Regime Normal"; 0 or -1
// none), and the lookups' keys (0 when nothing is chosen) with their texts.
struct Emitente {
    int COD_SINTEGRA_INFO = 0; // key of a stored issuer; 0 for a new one
    QString NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, INSC_MUNICIPAL, CNAE;
    int CRT = 0;
    QString TELEFONE, EMAIL, LOGRADOURO, NRO, COMPLEMENTO, BAIRRO, CEP;
    QString PAIS, UF, MUNICIPIO;
    int COD_PAIS = 0, COD_UF = 0, COD_MUNICIPIO = 0;
    QString SERIE_NF, MODELO_NF, LOGO_PATH, PATH_ARQUIVOS;
};

// The current row of `qryEmitente` as the pages show it: CGC without ".", "-"
// and "/", NRO as stored, SERIE_NF and MODELO_NF as whole-number texts, CRT
// as the list position. The lookups' keys and texts are read too; setting the
// lookups is the caller's.
Emitente CarregarEmitenteFormulario(const IBQuery &qryEmitente);

// The labels of the required fields that are empty, in the order the check
// marks them: "Nome/Razão Social", "CEP", "CNPJ", "Insc. Est.", "Logradouro",
// "Número", "Bairro", "Regime Tributário", "País", "UF", "Município",
// "Modelo", "Série", "E-Mail", "Pasta NFe".
QStringList CamposFaltandoEmitente(const Emitente &e);
// The labels the check tests (given their normal look before it marks any).
const QStringList &CamposObrigatoriosEmitente();

// The first value that could not be stored, as a message naming its field:
// "Modelo" or "Série" not a whole number, a text longer than its column
// ("Número" is text: "S/N" is stored as typed), letters in a digits field.
// Empty when everything can be stored.
QString ConferirEmitente(const Emitente &e);
// The state registration against the state chosen (Conferencia::inscricaoEstadual):
// "ISENTO" is accepted, as the NF-e layout takes it for the issuer. The
// register page's check, before anything is saved; empty when it passes.
QString ConferirInscricaoEmitente(const Emitente &e);
// "CNAE Fiscal" only with "Insc. Municipal": in the NF-e the CNAE belongs to the
// municipal group that the municipal registration opens, so an issuer with a
// CNAE and no municipal registration could issue no valid document. The
// register page's check, before anything is saved; empty when it passes.
QString ConferirCnaeEmitente(const Emitente &e);

// Why the logo file `logo` cannot go on a DANFE or an event PDF, for the
// user: missing, unreadable, empty, not a picture the program reads, damaged,
// or larger than a report takes (reportImageProblem). Empty when it can, and
// when no logo is given.
QString ProblemaLogoEmitente(const QString &logo);
// The print commands' notice for a logo that is given but cannot be used
// (naming the file and the cause: the document goes out without it); empty
// for a usable logo and for none (which the register page says when the
// issuer is saved).
QString AvisoLogoImpressao(const QString &logo);

// The issuer's files folder and logo, before anything is saved: the folder is
// created when missing and must take files; the logo, when given, must be a
// picture a DANFE can show (ProblemaLogoEmitente). Returns the message for the
// user, or an empty text.
QString PrepararArquivosEmitente(const Emitente &e);

// Prepare the insert or the update of the issuer on `qryEmiIns` (SQL text and
// every parameter); the caller executes it. CGC is stored as its
// digits; NRO as typed (empty: "0"), SERIE_NF and MODELO_NF as whole
// numbers, CRT as the list position. A number that does not convert throws
// (the page checks with ConferirEmitente first). The update changes the row
// `e.COD_SINTEGRA_INFO` and never the invoice counters (NUM_PROX_NF,
// COD_ENVLOTE, cod_envlote_evento). The insert returns the new key:
// FieldByName("COD_SINTEGRA_INFO") after ExecSQL.
void GravarNovoEmitente(IBQuery &qryEmiIns, const Emitente &e);
void GravarAlteracaoEmitente(IBQuery &qryEmiIns, const Emitente &e);
// The register page's save: the same statement in a transaction of its own on
// `banco`, committed before it returns (nothing written and thrown when it
// fails). The insert returns the new key.
int GravarNovoEmitente(IBDatabase &banco, const Emitente &e);
void GravarAlteracaoEmitente(IBDatabase &banco, const Emitente &e);

// Reopens `qryEmitente` with the issuers whose legal name contains `nome`,
// ignoring case, ordered by name.
void PesquisaEmitente(IBQuery &qryEmitente, const QString &nome);
// Reopens `qryEmitente` on the one issuer `codigo` (empty when it is gone):
// a pick positions the register by its key.
void LocalizarEmitente(IBQuery &qryEmitente, int codigo);

// The issuer whose legal name contains `nome` first in name order, after
// PesquisaEmitente on `qryEmitente` (whose current row it then is); nothing
// when no issuer matches.
std::optional<Emitente> CarregarEmitenteNota(IBQuery &qryEmitente, const QString &nome);

// CNPJ (as stored, not cleaned), series and model of the current row of the
// voiding page's issuer query.
struct EmitenteInutilizacao {
    QString CGC, SERIE_NF, MODELO_NF;
};
EmitenteInutilizacao CarregarEmitenteInutilizacao(const IBQuery &qryEmitente_Inut);
