#pragma once

#include "transmission/comum/NomesArquivos.h"

#include <QDate>
#include <QString>

class IBTransaction;

// Turns stored invoice `codPedidos` into its NF-e document and returns the
// name (without folder) of the file written, "NFe_" + number + "_" + today as
// "ddmmyyyy" + "_" + access key (+ "_homologacao" in that environment) +
// ".xml" (NomeArquivoNFe, comum/NomesArquivos.h), in `pastaMes` +
// "/1. Assinar/" (both folders are created when missing). `pastaMes` is the
// month folder as a file-system path.
//
// On the way it fixes the invoice's identity in PEDIDOS: a number when it has
// none (ObterProximoNumero), the access key with its numeric code and check
// digit (CHAVE_NFE, COD_NF, COD_DV). A stored key is kept while state, year
// and month of emission, issuer, model, series, number and emission type
// still match the invoice; otherwise the key is rebuilt with its old numeric
// code. These writes go through `transacao` and are committed
// (CommitRetaining) before the document is built, so they stay when a later
// step fails; a failure before that point rolls back (RollbackRetaining) what
// it wrote. `transacao` should hold no uncommitted work of the caller.
//
// `versaoXml` is the versao of infNFe ([NFe] VersaoXML). `numeroNotaAtual`
// receives the invoice's number as soon as it is known.
//
// Failure: an empty result after a plain message with the date and time in
// front, " - Erro ao Gerar Nota Fiscal Eletrônica!" (followed, on a second
// line, by the reason when the invoice itself is at fault: a tax code no group
// of the document holds, an environment setting other than 0 or 1, a key that
// does not come to 44 digits; "outra estação está transmitindo: tente de
// novo" and the database's text when another workstation kept the issuer's
// numbering) or " - Erro ao Salvar Nota Fiscal Eletrônica!".
// No file is left behind by a failure. Never throws.
QString GerarXmlNFe(IBTransaction &transacao, int codPedidos, const QString &versaoXml, const QString &pastaMes,
                    QString &numeroNotaAtual);
