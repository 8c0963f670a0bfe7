#pragma once

#include "core/cadastros/Produto.h"
#include "ui/cadastros/ComumCadastros.h"

#include "ui/main/EstadoBarra.h"

#include <QObject>

class CurrencyEdit;
class ConsultasJanela;
class ListaResultados;
class QLineEdit;
class TForm2;

// Page 2, the product register, searched by reference or by description
// (whichever of the two edits the user is in). The record work is
// core/cadastros/Produto's.
class PaginaProduto : public QObject {
    Q_OBJECT
public:
    PaginaProduto(TForm2 *janela, ConsultasJanela &consultas, QWidget *sTabProduto);

    void NovoProduto();
    bool TodosCamposPreenchidosPro(const Produto &p);
    void SalvarProduto();
    void EditarProduto();
    void PesquisaProduto();
    void PesquisaProdutoReferencia();

    Produto lerPagina() const;
    void mostrar(const Produto &p);

signals:
    // "Editar" on once a record is picked, off when the search empties.
    void estadoComandosAlterado(const EstadoBarra &estado);

private:
    QWidget *sTabProduto;
    QLineEdit *sEdit26; // "Referência", also the search by reference (group -1)
    QLineEdit *sEdit28; // "Descrição", also the search by description (group -1)
    QLineEdit *sEdit32, *sEdit29, *sEdit27, *sEdit126;
    CurrencyEdit *sCurrencyEdit1, *sCurrencyEdit2, *sCurrencyEdit3, *sCurrencyEdit4; // ICMS, IPI, COFINS, price
    ListaResultados *lista;                                                          // sPanel12 with DBGrid5

    void buscaMudou(QLineEdit *edit);
    bool buscaKeyDown(int tecla);
    void DBGrid5DblClick();
    void DBGrid5Esc();
    void gravar(bool novo);
    bool eventFilter(QObject *objeto, QEvent *evento) override;

    TForm2 *m_janela;
    ConsultasJanela &m_consultas;
    Cadastros::Rotulos m_rotulos;
    bool m_carregando = false;
    // The search edit the user entered last: only its typing searches.
    QLineEdit *m_busca = nullptr;
    int m_codigo = 0; // COD_PRODUTOS of the product on the page
};
