#pragma once

#include <QObject>

class ConsultasJanela;
class QAction;
class PaginaEventos;
class PaginaNFe;
class TForm2;
struct EstadoComandos;

// The commands that act on the invoice selected in the list without moving
// it through the workflow: the toolbar's "Imprimir" (the DANFE, or on the
// event sub-pages the correction letter or the cancellation) and the list's
// pop-up items "Enviar por E-mail", "Exportar XML", "Duplicar Nota" and
// "Deletar Nota". The work is printing/ and core/notas; this binds it to the
// controls. The selected invoice is the current row of QryPedidos.
class ComandosNota : public QObject {
    Q_OBJECT
public:
    ComandosNota(TForm2 *janela, PaginaNFe *nfe, PaginaEventos *eventos, ConsultasJanela &consultas);

    // The pop-up items by the selected invoice's command states; runs before
    // the pop-up menu opens, and may be called whenever the selection changes.
    void atualizarEstados();
    void aplicarEstados(const EstadoComandos &estado, bool temNota);

public slots:
    void sBitBtn4Click();
    void Imprimir();
    void E3Click();
    void E6Click();
    void D1Click();
    void D2Click();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // QryPedidos closed and opened again, and the list read again.
    void recarregarLista();

    // The list's pop-up items.
    QAction *E3, *E6, *D1, *D2;
    TForm2 *m_janela;
    PaginaNFe *m_nfe;
    PaginaEventos *m_eventos;
    ConsultasJanela &m_consultas;
};
