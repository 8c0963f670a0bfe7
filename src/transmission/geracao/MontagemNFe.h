#pragma once

// The groups of the NF-e document, written from the records of one invoice.
// Each writer touches elements in the order of the published schema, since
// the document model places an element where it is first touched; an element
// whose condition fails is never touched.

#include "nfe/NFe.h"
#include "transmission/geracao/LeitorNota.h"
#include "transmission/geracao/Tratamentos.h"

#include <QString>

struct ContextoMontagem {
    const NotaGeracao &nota;
    QString chave;          // the 44 digits
    QString codigoNumerico; // the key's numeric code, as decimal text
    QString digito;         // the key's check digit
    QString numeroNota;     // NumeroNotaAtual
    QString serie;          // the invoice's series after N 3 ("0" when empty)
    QString documentoEmitente;
    int codigoAmbiente = 2; // ide's tpAmb: [NFe] AmbieteDestino + 1; 2 is homologation
};

// Column names are ASCII literals.
inline QLatin1StringView col(const char *nome)
{
    return QLatin1StringView(nome);
}

// An amount column as the document writes it: two decimals, "0.00" for NULL.
inline QString d2(const Registro &r, const char *coluna)
{
    return Tratamento::decimal(r.decimal(col(coluna)), 2);
}

// The column's numeric value is not zero (0.50 counts; NULL is zero).
inline bool naoZero(const Registro &r, const char *coluna)
{
    return !r.decimal(col(coluna)).isZero();
}

// The text the recipient's and the issuer's names carry in homologation.
inline constexpr char NomeHomologacao[] = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// The sums of the amounts the items carry in the document, each added in
// cents as written: the totals of ICMSTot that the authority checks against
// the items are these sums.
struct SomaItens {
    Decimal vBC, vICMS, vBCST, vST;
    Decimal vProd; // items with indTot 1
    Decimal vFrete, vSeg, vDesc, vOutro;
    Decimal vII, vIPI, vPIS, vCOFINS;
    Decimal vTotTrib;
};

// ide (with NFref), emit, dest, retirada, entrega, autXML.
void montarCabecalho(IXMLInfNFe &infNFe, const ContextoMontagem &contexto);
// The identity of the document, written again over what montarCabecalho
// wrote: infNFe/Id and ide's cNF, nNF and cDV, and the bill's nFat when it is
// the invoice's number.
void escreverIdentidade(IXMLInfNFe &infNFe, const ContextoMontagem &contexto);
// The texts of ide's cNF, nNF and cDV as the document holds them.
QString codigoNumericoDoc(const ContextoMontagem &contexto);
QString numeroNotaDoc(const ContextoMontagem &contexto);
QString digitoDoc(const ContextoMontagem &contexto);
// One det per item: prod with its import declarations, imposto. The
// invoice's freight, insurance, discount and other expenses are split over
// the items' prod (distribuirAcessorios). Returns the sums of what was written.
SomaItens montarItens(IXMLInfNFe &infNFe, const ContextoMontagem &contexto);
// total (from the items' sums and the invoice's own values), transp, cobr, pag, infAdic.
// cobr holds the bill (fat) whenever there are installments or a bill value
// was typed: its number is the typed one or else the invoice's, its original
// value the typed one or else the invoice's total, its net value the original
// less the discount.
void montarFechamento(IXMLInfNFe &infNFe, const ContextoMontagem &contexto, const SomaItens &itens);

// The document has a bill (fat), and the text its nFat takes from the
// invoice's number (empty when the bill's number was typed or there is no bill).
bool temFatura(const ContextoMontagem &contexto);
QString numeroFaturaPelaNota(const ContextoMontagem &contexto);

// Every item's tax codes can be written into a group of the document, and an
// IPI group has its legal framework code; otherwise ErroGeracao names the item
// and the code. Run before the invoice takes a number.
void verificarCodigosTributarios(const NotaGeracao &nota);

// The normal regime's ST columns of ICMS10; items entered on the item page
// carry their ST values in the simple-national columns, which stand in when
// the normal-regime ones were never filled.
QString colunaSt(const Registro &r, const char *normal, const char *simples);

// A series as the document writes it in ide and refNF: no leading zeros, "0" when nothing is left.
QString serieSemZeros(const QString &serie);
