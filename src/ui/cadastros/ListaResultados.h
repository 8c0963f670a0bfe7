#pragma once

#include "core/cadastros/BuscaCadastro.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class IBQuery;
class QFrame;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

// The rows of a register search, read from the query as the grid needs them:
// the first ones when the search opens, the next ones as the user scrolls, so
// a search over a large register shows its first page at once.
class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        const char *campo;
        QString titulo;
    };
    ModeloConsulta(QVector<Coluna> colunas, const char *campoChave, QObject *parent = nullptr);

    // Starts over with the rows of `consulta` (open, on its first row).
    void carregar(IBQuery &consulta);
    // Starts over with the rows a register search found, read by key a page at a time.
    void carregar(const ResultadoBusca &resultado);
    // Stops reading: the query is about to hold something else. The rows read stay.
    void soltar();
    // Lets go of the search's names (the rows read stay); true when rows were left unread.
    bool largarResultado();
    int chave(int linha) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int Lote = 50;

signals:
    // A search's rows replaced the list's (without a reset of the model).
    void recomecou();

private:
    bool lendo() const;
    void ler(int quantas, QVector<QStringList> &linhas, QVector<int> &chaves);

    QVector<Coluna> m_colunas;
    QString m_campoChave;
    IBQuery *m_consulta = nullptr;
    QString m_sql; // what the query held when the search opened
    ResultadoBusca m_resultado;
    int m_lidosDoResultado = 0;
    QVector<QStringList> m_linhas;
    QVector<int> m_chaves;
};

// The floating result list of a register page: a hidden panel with a title
// and a grid over the register's query. A double click or Enter in the grid
// picks the row; Esc gives up.
class ListaResultados : public QObject {
    Q_OBJECT
public:
    struct Coluna {
        const char *campo;
        QString titulo;
        int largura;
    };
    ListaResultados(QWidget *pagina, const char *nomePainel, const char *nomeGrade, const QString &titulo,
                    const QVector<Coluna> &colunas, const char *campoChave);

    void carregar(IBQuery &consulta)
    {
        m_cortada = false;
        modelo->carregar(consulta);
    }
    void carregar(const ResultadoBusca &resultado)
    {
        m_cortada = false;
        modelo->carregar(resultado);
    }
    void soltar()
    {
        m_cortada = false;
        modelo->soltar();
    }
    // While the panel is hidden (its page too), the list lets go of its
    // search's names, so that the changes made meanwhile are written over
    // memory no list holds; when it shows again with rows it had not read,
    // `pesquisar` (queued) runs its search again.
    void aoReabrir(std::function<void()> pesquisar) { m_reabrir = std::move(pesquisar); }
    // Key of the grid's current row; 0 when the grid has none.
    int chaveAtual() const;
    // The text in `coluna` of the grid's current row; empty when the grid has none.
    QString textoAtual(int coluna) const;
    // The focus into the grid.
    void focarGrade();
    // Under `edit`: `deslocamentoX` right of its left edge, `deslocamentoY`
    // below its top, `largura` wide (the edit's width when 0); always inside
    // the page that holds the panel (above the edit when there is no room below).
    void posicionar(QWidget *edit, int largura = 0, int deslocamentoX = 0, int deslocamentoY = 45);
    // The width that shows every column whole, with the vertical scroll bar.
    int larguraColunas() const;
    void mostrar();
    void esconder();
    bool visivel() const;
    // Down, Up or Enter in the search edit: true when it moves into the list,
    // which then shows with the focus (the caller has placed it); false for
    // any other key, or when the list has no rows.
    static bool teclaDaLista(int tecla);
    bool entrar();
    // A list key in the search edit: Enter picks the row highlighted in the
    // shown list; Down or Up moves into the list (entrar). False when the key
    // is left to the edit: Enter with the list hidden or without a row moves on.
    bool teclaNoEdit(int tecla);
    // Enter in the search edit: with the list shown, its highlighted row is
    // picked (true); otherwise nothing happens (false).
    bool escolherDestacada();
    // Esc in the grid: the list hides and the edit, emptied, takes the focus back.
    void desistirPara(QLineEdit *edit);

signals:
    void escolhida();
    void cancelada();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void aplicarLarguras();
    QFrame *painel;
    QLabel *titulo;
    QTableView *grade;
    ModeloConsulta *modelo;
    static constexpr int AlturaPainel = 250;
    QVector<int> m_larguras;
    std::function<void()> m_reabrir;
    bool m_cortada = false; // hidden with rows unread, its names let go
};
