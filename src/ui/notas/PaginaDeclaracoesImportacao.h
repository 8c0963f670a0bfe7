#pragma once

#include "core/notas/RegistrosNota.h"

#include <QObject>

class ConsultasJanela;
class CurrencyEdit;
class IBTransaction;
class LookupComboBox;
class PaginaNFe;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TForm2;

Q_DECLARE_METATYPE(DeclaracaoImportacao)
Q_DECLARE_METATYPE(AdicaoImportacao)

// "Importação" of the invoice's products: the import declarations of one
// saved item and the additions of one declaration. Each "Salvar", "Incluir"
// and removal is a command of its own and is stored at once, in a
// transaction of its own; keys come back from the inserts. The controls
// belong to the invoice's group, so they open and close with the invoice.
class PaginaDeclaracoesImportacao : public QObject {
    Q_OBJECT
public:
    PaginaDeclaracoesImportacao(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas);

    // The loaded invoice's saved items into the item choice.
    void sDBLookupComboBox19Enter();
    void MostrarImportacoes();
    void sButton4Click(); // "Incluir" a declaration
    void sButton5Click(); // "Salvar"
    void sButton6Click(); // "Cancelar"
    void A1Click();       // "Adição"
    void MostrarAdicoes();
    void sButton3Click(); // "Incluir" an addition
    void sButton8Click(); // "Finalizar"
    void E5Click();       // "Excluir Item" (declaration)
    void E4Click();       // "Excluir" (addition)
    // The additions' and the declarations' lists emptied (another invoice chosen).
    void limparListas();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    template <typename F> void comando(F &&f);
    void carregarEstados(LookupComboBox *lookup);
    void limparDeclaracao();
    void mostrarPagina(QWidget *pagina);
    bool perguntar(const QString &texto) const;

    PaginaNFe *m_nfe;
    ConsultasJanela &m_consultas;
    int m_codPedidos = 0;        // the invoice loaded into the pages
    DeclaracaoImportacao m_nova; // invoice, item and product of the declaration being entered
    int m_codImportacaoAtual = 0;
    QString m_numeroImportacaoAtual;

    // Names by role: NomesPaginaDeclaracoesImportacao.h.
    LookupComboBox *sDBLookupComboBox19;
    QPushButton *sButton4;
    QTreeWidget *sListView4, *sListView3;
    QLineEdit *sEdit106, *sDateEdit4, *sEdit107, *sEdit108, *sDateEdit5, *sEdit109;
    QComboBox *sComboBox21, *sComboBox23;
    CurrencyEdit *sCurrencyEdit27;
    LookupComboBox *sDBLookupComboBox13, *sDBLookupComboBox18;
    QPushButton *sButton5, *sButton6;
    QLineEdit *sEdit110, *sEdit112, *sEdit111;
    CurrencyEdit *sCurrencyEdit30;
    QPushButton *sButton3, *sButton8;
};
