#pragma once

#include "core/settings/ValoresConfiguracoes.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class ConsultasJanela;
class RadioGroup;
class TForm2;

// Page 4 of the main window, "Configurações": the settings file in controls
// on five sub-pages ("Nota Fiscal", "Eventos NFe", "Inutilização de NFe",
// "Base de Dados", "Sobre"). The controls are outside every group operation
// (group -1), except the few the table of groups names.
class PaginaConfiguracoes : public QObject {
    Q_OBJECT
public:
    PaginaConfiguracoes(TForm2 *janela, QTabWidget *sPageControl2, ConsultasJanela &consultas);

    // The page's values, and the page filled from values.
    Config::ValoresPagina valores() const;
    void mostrar(const Config::ValoresPagina &v);
    // The program version on "Sobre".
    void mostrarVersao(const QString &versao);
    // "Versão XML:" as it stands on the page.
    QString versaoXml() const;
    // The sub-page `indice` of sPageControl4 shown; both tab controls back on their first tab.
    void abrirAba(int indice);
    void voltarAsPrimeirasAbas();
    // A chosen database file (sEdit63) and NF-e folder (sEdit68).
    void definirBaseDeDados(const QString &arquivo);
    void definirPastaNFe(const QString &pasta);

    // "Certificado Digital": the list of issuers and their default certificates, filled again.
    void mostrarCertificados();

    // "Sobre": "Atualizar Automaticamente" checked, and "Atualizar" on or off.
    bool atualizacaoAutomatica() const;
    void habilitarAtualizar(bool habilitar);

    // "Inutilização de NFe" is the voiding page's sub-page (PaginaInutilizacao):
    // its fields go above the service and version settings, its command,
    // answer and list below them; `flutuante` floats over the sub-page.
    void hospedarInutilizacao(QLayout *campos, QLayout *abaixo, QWidget *flutuante);
    // "Serviço Solicitado" of the sub-page: its caption marked as the required
    // field it is; true when it holds a text.
    bool conferirServicoInutilizacao();
    // Shown beside "Testar Status" (the status display).
    void mostrarAoLadoDoStatus(const QList<QWidget *> &widgets);
    // The text of the last exchange with the authority (a hidden memo).
    void mostrarTextoTransmissao(const QString &texto);

    // Most memos hold at most this many characters.
    static constexpr int TamanhoMemo = 960;
    // Index of the "Inutilização de NFe" and "Base de Dados" tabs of sPageControl4.
    static constexpr int AbaInutilizacao = 2;
    static constexpr int AbaBaseDeDados = 3;

signals:
    // A sub-page of sPageControl4 opened.
    void abaAberta(int indice);
    // "Testar Status", "Atualizar" and "Teste Atuali." pressed.
    void testarStatus();
    void atualizar();
    void testarAtualizacao();

private:
    QWidget *montarNotaFiscal();
    QWidget *montarEventos();
    QWidget *montarInutilizacao();
    QWidget *montarBaseDeDados();
    QWidget *montarSobre(); // PaginaSobre.cpp
    QWidget *montarCertificados();
    QString cnpjSelecionado() const;
    // The picker for the selected issuer; the certificate chosen becomes its default.
    void alterarCertificadoEmitente();
    QLineEdit *edit(const char *nome, QWidget *pai);
    QPlainTextEdit *memo(const char *nome, QWidget *pai);

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;

    QWidget *sTabSheet7;
    QTabWidget *sPageControl4;
    QTabWidget *sPageControl6;
    QWidget *sTabSheet8; // "Inutilização de NFe"

    // "Nota Fiscal"
    QComboBox *sComboBox15, *sComboBox10, *sComboBox9;
    QLineEdit *sEdit75, *sEdit72, *sEdit119, *sEdit68;
    QCheckBox *sCheckBox1;
    QPlainTextEdit *sMemo8, *sMemo9, *sMemo10;
    QGroupBox *grupoCaminhoArquivos;
    QPushButton *sBitBtn2, *sButton2;
    // "Eventos NFe"
    QLineEdit *sEdit76, *sEdit85, *sEdit86, *sEdit87, *sEdit88, *sEdit82, *sEdit84, *sEdit90, *sEdit91, *sEdit92;
    // "Inutilização de NFe": the service and its caption, the XML version.
    QLineEdit *sEdit69, *sEdit104;
    QLabel *Label249;
    // "Base de Dados"
    QLineEdit *sEdit39, *sEdit58, *sEdit59, *sEdit63;
    RadioGroup *sRadioGroup1;
    QPushButton *sBitBtn1;
    // "Sobre" (PaginaSobre.cpp)
    QCheckBox *sCheckBox5;
    QLabel *sLabel37;
    QPushButton *sBitBtn13, *sBitBtn14, *sBitBtn17;
    QLabel *LinkLabel1;
    // "Certificado Digital": the default certificate of each issuer.
    QTreeWidget *lvCertificadosEmitentes;
    QPushButton *btnCertificadoEmitente;
};
