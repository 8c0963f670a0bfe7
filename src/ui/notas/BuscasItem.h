#pragma once

#include <QObject>
#include <QString>

class ConsultasJanela;
class ListaResultados;
class PaginaNFe;
class QLineEdit;
class TForm2;
struct Produto;

// The searches of the item form: the product by reference (sEdit22) or by
// description (sEdit31) into the list sPanel16/DBGrid6, and the CFOP (sEdit70)
// into sPanel21/DBGrid8. Typing searches and shows the list with its first
// row highlighted; Enter in the edit picks the highlighted row, Down or Up
// moves into the list, where a double click or Enter picks the row and Esc
// gives up. Only what the user types searches: the form's own fills never
// start one.
class BuscasItem : public QObject {
    Q_OBJECT
public:
    BuscasItem(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas, QLineEdit *sEdit70);

    void PesquisaProdutoReferenciaNFE();
    void PesquisaProdutoNFE();
    void PesquisaProdutoCFOP();

    // Typing in the three edits.
    void sEdit22Change();
    void sEdit31Change();
    void sEdit70Change();
    // The picks (double click or Enter in the grid).
    void DBGrid6DblClick();
    void DBGrid8DblClick();

    // Hides both lists (the form was cleared or left).
    void esconder();

signals:
    // A product of the register was picked; CodigoProdutoAtual is already its key.
    void produtoEscolhido(const Produto &produto);
    // A CFOP was picked: its code and description (NaturezaOperacaoCfop already holds it).
    void cfopEscolhido(int codigo, const QString &descricao);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool ligadas() const;
    bool naPaginaDeProdutos() const;
    void buscarProduto(QLineEdit *edit, QLineEdit *outro, bool porReferencia);
    bool teclaDeBusca(QObject *edit, int tecla);
    void posicionarProdutos();
    void posicionarCfop();

    TForm2 *m_janela;
    PaginaNFe *m_nfe;
    ConsultasJanela &m_consultas;
    ListaResultados *listaProdutos; // sPanel16 / DBGrid6
    ListaResultados *listaCfop;     // sPanel21 / DBGrid8
    QLineEdit *sEdit22, *sEdit31, *sEdit70;
};
