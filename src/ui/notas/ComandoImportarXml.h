#pragma once

#include <QObject>

class ConsultasJanela;
class TForm2;

// "Importar XML" (btnAbrir): an NF-e file chosen by the user becomes a stored
// invoice (importacao/ImportacaoNFe.h does the work; this binds it to the
// window). The items, payments and installments of the new invoice are then
// loaded into the invoice pages; the items the import could not take are
// named in one message.
class ComandoImportarXml : public QObject {
    Q_OBJECT
public:
    ComandoImportarXml(TForm2 *janela, ConsultasJanela &consultas);

    // The command; public so tests reach it without the button. Returns the
    // key of the stored invoice, 0 when nothing was imported (cancelled or
    // refused: the refusal has been shown).
    int importar();

    // The key of the last invoice imported in this window, 0 before any.
    int ultimaNotaImportada() const { return m_ultima; }

private:
    int executar();
    // The chooser, filtered to XML files and opened in the folder of the last
    // import (the user's home before any); empty when cancelled.
    QString escolherArquivo();

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;
    int m_ultima = 0;
};
