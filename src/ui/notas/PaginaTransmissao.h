#pragma once

#include "fluxo/FluxoNFe.h"

#include <QObject>

class ConsultasJanela;
class PaginaEventos;
class PaginaNFe;
class TForm2;

// "Transmitir" (sBitBtn3): the one command that drives the selected invoice.
// With an event chosen (the correction-letter or cancellation sub-page open)
// it sends that event; otherwise it runs the invoice workflow (fluxo/FluxoNFe)
// from the step the invoice has reached, shows the authority's answers on the
// return panel, and reopens the invoice list on the invoice.
class PaginaTransmissao : public QObject {
    Q_OBJECT
public:
    PaginaTransmissao(TForm2 *janela, ConsultasJanela &consultas, PaginaNFe *nfe, PaginaEventos *eventos);

    // The mail and the error reports the return step offers, when set in
    // place of the routines of printing/email.
    std::function<void(const NotaDoFluxo &)> enviarEmail, relatorioErroRetorno, relatorioErroConsulta;

public slots:
    void sBitBtn3Click();

private:
    void reabrirLista(int codPedidos);

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;
    PaginaNFe *m_nfe;
    PaginaEventos *m_eventos;
};
