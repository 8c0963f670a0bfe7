#pragma once

#include "support/xml/ElementTree.h"

#include <QString>
#include <QStringList>

// The text at a path below infNFe of a generated document ("ide/serie",
// "det[2]/prod/vDesc": a bracket picks the n-th element of that name);
// "<ausente>" when the path leads nowhere.
inline QString em(const ElementTree &raiz, const QString &caminho)
{
    const ElementTree *e = raiz.find(QStringLiteral("infNFe"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    for (const QString &parte : caminho.split(QLatin1Char('/'))) {
        if (!e)
            break;
        QString nome = parte;
        int ordem = 1;
        if (const qsizetype colchete = parte.indexOf(QLatin1Char('[')); colchete > 0) {
            nome = parte.left(colchete);
            ordem = parte.mid(colchete + 1).chopped(1).toInt();
        }
        const ElementTree *achado = nullptr;
        for (const ElementTree &filho : e->children) {
            if (filho.name == nome && --ordem == 0) {
                achado = &filho;
                break;
            }
        }
        e = achado;
    }
    return e ? e->text : QStringLiteral("<ausente>");
}
