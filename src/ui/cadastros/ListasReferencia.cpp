#include "ui/cadastros/ListasReferencia.h"

#include "platform/db/IBQuery.h"
#include "ui/widgets/LookupComboBox.h"

#include <QSignalBlocker>

void encherLookup(LookupComboBox *lista, IBQuery &consulta, const char *campoChave, const char *campoTexto)
{
    const QSignalBlocker bloqueio(lista);
    const QVariant escolhida = lista->keyValue();
    lista->clear();
    if (!consulta.Active())
        return;
    QStringList textos;
    QVariantList chaves;
    for (consulta.First(); !consulta.Eof(); consulta.Next()) {
        textos << consulta.FieldByName(campoTexto).AsString();
        chaves << consulta.FieldByName(campoChave).AsInteger();
    }
    lista->addItems(textos);
    for (int i = 0; i < chaves.size(); ++i)
        lista->setItemData(i, chaves[i]);
    lista->setKeyValue(escolhida);
}
