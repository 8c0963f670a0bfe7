#pragma once

// The texts of the DANFE of one NF-e: the named parameters of the layout
// "DANFE_Retrato.rav" and the pages they fill.

#include "platform/report/ReportDocument.h"

#include <QList>
#include <QString>
#include <memory>

class IXMLTNFe;

// The caption of the protocol box ("rotulo_protocolo"): an authorisation, or
// the denial a denied invoice's DANFE shows instead.
inline const QString RotuloProtocoloAutorizacao = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
inline const QString RotuloProtocoloDenegacao = QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO");

struct ParametrosDanfe {
    ReportParameters parametros;
    QList<ReportPage> paginas; // filled by PaginarDanfe
    int itens = 0;
};

// Reads the document (never changing it) and fills every parameter:
// header, parties, totals, carrier and volumes, billing, additional
// information and one row of parameters per item ("cProd_Prod" + n ...).
// Throws ErroDanfe when a value cannot be shown (a number that is not one).
ParametrosDanfe MontarParametrosDanfe(const std::shared_ptr<IXMLTNFe> &nfe, const QString &logo,
                                      const QString &protocolo);

// The sheets of the DANFE in `layout`: "Report1" (the first sheet), "Report2"
// for every further sheet of items, "Report3" for what is left of the
// duplicates and the additional information; items take the height their
// texts need, nothing is cut. Sets "folha_" + k = "Folha k de N" per sheet.
void PaginarDanfe(const ReportLayout &layout, ParametrosDanfe &danfe);
