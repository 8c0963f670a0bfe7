#pragma once

#include "transmission/comum/NomesArquivos.h"

#include <QDate>
#include <QString>
#include <memory>

class IXMLTNFe;

class IBTransaction;

// Turns stored invoice `codPedidos` into its NF-e document and returns the
// name (without folder) of the file written, "NFe_" + number + "_" + today as
// "ddmmyyyy" + "_" + access key (+ "_homologacao" in that environment) +
// ".xml" (NomeArquivoNFe, comum/NomesArquivos.h), in `pastaMes` +
// "/1. Assinar/" (both folders are created when the file finds them missing). `pastaMes` is the
// month folder as a file-system path.
//
// The invoice (never authorised, or it would not be generated) goes out as
// things stand now: in the environment of the settings, which the document's
// tpAmb, its number and the service address all follow, and with its issuer's
// data as the issuer register holds them (EmitenteAtual.h, written to the
// invoice and committed at once). An invoice saved in the other environment
// drops a number it took there and takes one of this environment; TP_AMB is
// written with the number. Either change is told in one plain message before
// the checks (which environment it was saved in and goes out in, the number
// dropped, and that a production number left unused is to be voided; the
// issuer fields brought up to date).
//
// On the way it fixes the invoice's identity in PEDIDOS: a number when it has
// none (taken as ObterProximoNumero takes it), the access key with its numeric code and check
// digit (CHAVE_NFE, COD_NF, COD_DV). A stored key is kept while state, year
// and month of emission, issuer, model, series, number and emission type
// still match the invoice; otherwise the key is rebuilt with its old numeric
// code. The document is built and measured first: an invoice that cannot be
// built, or whose signed document would make an authorisation message above
// the authorities' 500 KB (lote/TamanhoLote.h, the signature counted with the
// certificate the default choice takes without asking, else with a generous
// allowance), is refused before it takes a number. A new number and the key
// go through `transacao` in one statement and are committed (CommitRetaining)
// together, at once, so they stay when a later step fails; a failure before
// that point rolls back (RollbackRetaining) what it wrote, the production
// counter's advance with it. `transacao` should hold no uncommitted work of
// the caller.
//
// `versaoXml` is the versao of infNFe ([NFe] VersaoXML). `numeroNotaAtual`
// receives the invoice's number: a stored one as soon as it is read, a new
// one once it is committed.
//
// Failure: an empty result after a plain message with the date and time in
// front, " - Erro ao Gerar Nota Fiscal Eletrônica!" (followed, on a second
// line, by the reason when the invoice itself is at fault: a tax code no group
// of the document holds, an environment setting other than 0 or 1, a message
// above the size limit with how many items fit in one NF-e, a key that
// does not come to 44 digits; "outra estação está transmitindo: tente de
// novo" and the database's text when another workstation kept the issuer's
// numbering) or " - Erro ao Salvar Nota Fiscal Eletrônica!".
// No file is left behind by a failure. Never throws.
QString GerarXmlNFe(IBTransaction &transacao, int codPedidos, const QString &versaoXml, const QString &pastaMes,
                    QString &numeroNotaAtual);

// The same generation with the document left in memory, for the signer to
// sign it there; GravarNFeGerada writes it (making the folders when they are
// missing). The invoice is numbered as above; nothing is written to disk.
struct NFeGerada {
    QString nome;         // the file's name; empty when generation failed (after its message)
    QString pastaAssinar; // `pastaMes` + "/1. Assinar"
    std::shared_ptr<IXMLTNFe> nfe;
    QByteArray bytes; // the document's bytes as SaveToXML gives them (made to measure it)
    // When the invoice was refused before it took a number: what was refused,
    // one fault a line (without the line naming the invoice), for the
    // workflow log. Empty otherwise.
    QString recusa;
};
NFeGerada GerarNFe(IBTransaction &transacao, int codPedidos, const QString &versaoXml, const QString &pastaMes,
                   QString &numeroNotaAtual);

// Writes the generated file once: `bytes` (the signed document) when given,
// else the document as it stands. False after the message
// " - Erro ao Salvar Nota Fiscal Eletrônica!".
bool GravarNFeGerada(const NFeGerada &gerada, const QByteArray *bytes = nullptr);
