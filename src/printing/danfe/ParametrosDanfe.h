#pragma once

// The texts of the DANFE of one NF-e: the named parameters of the layout
// "DANFE_Retrato.rav" and the pages they fill.

#include "platform/report/ReportDocument.h"

#include <QList>
#include <QString>
#include <memory>

class IXMLTNFe;

// Items per sheet, on the first sheet and on every following one.
inline constexpr int ItensPorFolha = 30;

// The caption of the protocol box ("rotulo_protocolo"): an authorisation, or
// the denial a denied invoice's DANFE shows instead.
inline const QString RotuloProtocoloAutorizacao = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
inline const QString RotuloProtocoloDenegacao = QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO");

struct ParametrosDanfe {
    ReportParameters parametros;
    QList<ReportPage> paginas;   // "Report1" for items 1-30, then "Report2" per 30 items
    int itens = 0;
};

// Reads the document (never changing it) and fills every parameter:
// header, parties, totals, carrier and volumes, billing, additional
// information, one row of parameters per item ("cProd_Prod" + n ...) and
// "folha_" + k = "Folha k de N" for each of the N sheets. Every item is
// printed: the DANFE has as many sheets as its items need.
// Throws ErroDanfe when a value cannot be shown (a number that is not one).
ParametrosDanfe MontarParametrosDanfe(const std::shared_ptr<IXMLTNFe> &nfe, const QString &logo,
                                      const QString &protocolo);

// The sheet count for `itens` items (at least one).
int FolhasDanfe(int itens);
