#pragma once

#include "core/cadastros/Emitente.h"
#include "ui/cadastros/ComumCadastros.h"

#include "ui/main/EstadoBarra.h"

#include <QObject>

class ConsultasJanela;
class ListaResultados;
class LookupComboBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TForm2;

// Page 0, the issuer register: its fields in three boxes, the search by name
// with its floating result list, and the save through the deferred save. The
// record work is core/cadastros/Emitente's.
class PaginaEmitente : public QObject {
    Q_OBJECT
public:
    PaginaEmitente(TForm2 *janela, ConsultasJanela &consultas, QWidget *sTabEmitente);

    void NovoEmitente();
    bool TodosCamposPreenchidosEmi(const Emitente &e);
    void SalvarEmitente();
    void EditarEmitente();
    void PesquisaEmitente();

    // The page's fields as a record, and a record into the fields.
    Emitente lerPagina() const;
    void mostrar(const Emitente &e);

    // --- what the window asks of the page ---
    // The search emptied (the page opened).
    void limparBusca();
    // The files-folder chooser on (a record open) or off.
    void habilitarPasta(bool habilitar);
    // A chosen DANFE logo, and a chosen folder as the files folder (the
    // folder and the trade name).
    void definirLogo(const QString &arquivo);
    void definirPasta(const QString &pasta);

signals:
    // "Editar" on once a record is picked, off when the search empties.
    void estadoComandosAlterado(const EstadoBarra &estado);

private:
    QWidget *sTabEmitente;
    QLineEdit *sEdit1; // "Nome/Razão Social", also the search (group -1)
    QLineEdit *sEdit2, *sEdit25, *sEdit4, *sEdit5, *sEdit3, *sEdit12, *sEdit71, *sEdit7, *sEdit9, *sEdit8, *sEdit11,
        *sEdit13, *sEdit77, *sEdit78, *sEdit79, *sEdit118;
    QCheckBox *sCheckBox2; // "ISENTO IE"
    QComboBox *sComboBox1; // "Regime Tributário"
    LookupComboBox *CombPaisEmi, *ComboUFEmi, *ComboMunEmi;
    QPushButton *sBitBtn7;  // logo chooser (group 0)
    QPushButton *sBitBtn12; // files-folder chooser (enabled in "Novo" and "Editar")
    ListaResultados *lista; // sPanel4 with DBGrid1

    void sEdit1Change();
    bool sEdit1KeyDown(int tecla);
    void DBGrid1DblClick();
    void DBGrid1Esc();
    void ComboUFEmiClick();
    void sCheckBox2Click(bool marcado);
    void gravar(bool novo);
    void encherListas();
    void municipiosDaUf(int codUf);
    bool eventFilter(QObject *objeto, QEvent *evento) override;

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;
    Cadastros::Rotulos m_rotulos;
    bool m_carregando = false; // the page is being filled: the search and the state choice stay quiet
    int m_codigo = 0;          // COD_SINTEGRA_INFO of the issuer on the page
};
