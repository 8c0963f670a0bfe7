#pragma once

#include "ui/main/EstadoBarra.h"

#include <QObject>
#include <QString>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class ConsultasJanela;
class PaginaNFe;
class TForm2;
struct PainelRetorno;

// The invoice's event sub-pages "Carta de Correção" and "Cancelamento": the
// choice of the event (toolbar buttons "Carta de Correção" and
// "Cancelamento"), its text, the event lists of the selected invoice with
// reprint, and the two commands the dispatcher runs for the chosen event.
// The work itself is transmission/eventos; this binds it to the controls.
class PaginaEventos : public QObject {
    Q_OBJECT
public:
    PaginaEventos(TForm2 *janela, ConsultasJanela &consultas, PaginaNFe *nfe);

    // The events as the window holds the one chosen (the captions of their toolbar buttons).
    static inline const QString EventoCarta = QStringLiteral("Carta de Correção");
    static inline const QString EventoCancelamento = QStringLiteral("Cancelamento");

    // The event of the selected invoice, as "Transmitir" sends it; each shows
    // the authority's answer on the return panel and reloads the event lists.
    // False when the text was refused for its length (nothing was sent).
    bool CartaCorrecao();
    bool Cancelamento();
    // Runs the chosen event (eventoEscolhido()); false when no event was chosen.
    // "Transmitir" (PaginaTransmissao) calls it. A text refused for its length
    // stays in its box with the event still chosen, for the user to complete;
    // otherwise the choice ends, the invoice list is read again and the
    // commands follow the invoice's new state (a cancelled invoice takes no
    // more events).
    bool transmitirEventoEscolhido();

    // The event lists of the selected invoice, read again.
    void atualizarListas();

    // The PDFs of the letter chosen in sDBGrid2 and of the invoice's cancellation.
    void ImprimirCarta();
    void ImprimirCancelamento();

signals:
    // An event chosen or ended: the toolbar's commands for it.
    void estadoComandosAlterado(const EstadoBarra &estado);

public slots:
    // "Carta de Correção" and "Cancelamento" of the toolbar: the event chosen, its sub-page opened.
    void sBitBtn5Click();
    void sBitBtn6Click();
    void sDBGrid2CellClick();
    void sButton11Click();
    void sButton12Click();
    // The invoice selected in the list, named on both sub-pages (empty: none).
    void mostrarNota(const QString &identificacao);

private:
    // The layout of the two sub-pages.
    void montarCarta(PaginaNFe *nfe);
    void montarCancelamento(PaginaNFe *nfe);

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;
    PaginaNFe *m_nfe;

    QTableWidget *sDBGrid2, *sDBGrid3;  // the letters sent; the cancellation
    QPlainTextEdit *sMemo3, *sMemo5;    // the correction's text; "Justificativa"
    QPushButton *sButton11, *sButton12; // "Imprimir Carta de Correção"; "Imprimir Cancelamento"
    QGroupBox *grupoCondicoes;
    // The invoice each sub-page acts on (the list's selected row).
    QLabel *rotuloNotaCarta, *rotuloNotaCancelamento;
    // The letter chosen in sDBGrid2 for printing (its COD_EVENTO_NFE; 0: none).
    int cartaSelecionada = 0;
};
