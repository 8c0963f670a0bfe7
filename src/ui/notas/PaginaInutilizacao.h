#pragma once

#include <QObject>

class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class ConsultasJanela;
class LookupComboBox;
class PaginaConfiguracoes;
class PaginaNFe;
class TForm2;

// The voiding sub-page "Inutilização de NFe" and the status test "Testar
// Status" of the settings page, and the invoice list's "Inutilizar Nota".
// The work is transmission/inutilizacao and transmission/status; this binds
// it to the controls. Every control here is outside the window's tag groups:
// the record commands of other pages never disable or empty them.
class PaginaInutilizacao : public QObject {
    Q_OBJECT
public:
    PaginaInutilizacao(TForm2 *janela, ConsultasJanela &consultas, PaginaConfiguracoes *config, PaginaNFe *nfe);

    bool TodosCamposPreenchidosInut();
    // Fills the grid of registered voidings again.
    void atualizarLista();

public slots:
    void sBitBtn8Click();
    void sButton2Click();
    // "Inutilizar Nota": the voiding sub-page filled from the selected invoice.
    void I1Click();
    void PesquisaEmitenteInut();
    void DBGrid9DblClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The layout: the sub-page's fields, answer and list, hosted by the
    // settings page; the status display beside its "Testar Status".
    void montarFormulario();
    void montarStatus();
    // Down, Up and Enter in sEdit83 (true when the key was taken); Esc and
    // Enter in DBGrid9.
    bool sEdit83KeyDown(int tecla);
    bool DBGrid9KeyPress(int tecla);
    // The issuer pick open on the issuers of what sEdit83 holds, the grid focused.
    void mostrarEscolhaEmitente();
    // The pick shown over the page under sEdit83, as wide as its columns.
    void mostrarEmitentes();
    void preencherUFs();
    TForm2 *m_janela;
    ConsultasJanela &m_consultas;
    PaginaConfiguracoes *m_config;
    PaginaNFe *m_nfe;
    bool m_buscando = true;
    // The invoice the fields were filled from, and the label naming it while
    // they still hold it.
    struct NotaInutilizada {
        QString cnpj, serie, numero, identificacao;
    } m_nota;
    void atualizarRotuloNota();
    // The CNPJ of the issuer picked (or of the invoice being voided): Enter in
    // sEdit83 then moves on instead of opening the pick again.
    QString m_cnpjEscolhido;

    // The voiding's fields, with their required-field labels: "CNPJ Emitente",
    // "Série", "Mod. Doc.", "Ano (2 Dígitos)", "Número Inicial", "Número Final".
    QLineEdit *sEdit83, *sEdit74, *sEdit81, *sEdit105, *sEdit64, *sEdit65;
    LookupComboBox *sDBLookupComboBox5; // "UF"
    QPlainTextEdit *sMemo6;             // "Justificativa"
    // The captions of the fields above, in that order (Label250 "UF",
    // Label251 "Justificativa"; "Serviço Solicitado" is the settings').
    QLabel *Label93, *Label216, *Label245, *Label246, *Label247, *Label248, *Label250, *Label251;
    // The invoice "Inutilizar Nota" brought here, while the fields still hold
    // its issuer, series and number; empty for numbers typed by hand.
    QLabel *rotuloNota;
    QPushButton *sBitBtn8;  // "Inutilizar"
    QTableWidget *sDBGrid4; // the numbers voided
    // The issuer pick under the CNPJ edit.
    QFrame *sPanel25;
    QTableWidget *DBGrid9;
    // The reply panel.
    QFrame *sPanel35;
    QLabel *Label48;
    QPlainTextEdit *sMemo7;
    // The status display: in operation, any other answer, the reason.
    QLabel *sImage3, *sImage4, *sLabel14;
};
