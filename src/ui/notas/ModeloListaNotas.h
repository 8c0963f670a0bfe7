#pragma once

#include "platform/db/SqlValue.h"

#include <QAbstractTableModel>
#include <vector>

class IBQuery;

// The invoice list (sDBGrid1) over QryPedidos: its rows are read from the
// query as the grid scrolls to them (a page at a time), so a list of a
// hundred thousand invoices opens as fast as one of ten. Each row is drawn by
// its STATUS and SITUACAO_NF (core/notas/SituacaoNota): the "Situação" cell
// shows the state's text, the "Tipo Documento" cell the kind of document,
// and the row takes the state's colours. The "Ambiente" cell names the
// environment the invoice's number and document belong to, so homologation
// and production invoices of the same number are told apart.
//
// The query's current row follows the selection (posicionar), so the
// routines that act on "the selected invoice" read it from QryPedidos.
class ModeloListaNotas : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid's columns, in order.
    enum Coluna {
        CodPedidos,
        NumNf,
        SerieNf,
        Ambiente, // TP_AMB as "Produção" or "Homologação"
        TpNf,
        Status,
        DataHoraEmissao,
        NomeEmitente,
        NomeDestinatario,
        CnpjDestinatario,
        UfDestinatario,
        DataHoraAutorizacao,
        NumRec,
        NumProt,
        DhRecbto,
        CodEmitente,
        QuantidadeColunas
    };
    static const char *campo(int coluna);
    static QString titulo(int coluna);
    static int largura(int coluna);

    explicit ModeloListaNotas(IBQuery &QryPedidos, QObject *parent = nullptr);

    // Reads the query again from its first row (after it was reopened).
    void recarregar();

    // The stored value of a column of a row (by column name: STATUS, SITUACAO_NF, NSEQEVENTO ...).
    SqlValue valor(int linha, const char *coluna) const;
    // The same as a whole number: 0 for null and for what is no number.
    int inteiro(int linha, const char *coluna) const;
    int codPedidos(int linha) const;
    // Moves QryPedidos to `linha` (a row already read).
    void posicionar(int linha);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Rows read per step of the scrolling.
    static constexpr int Pagina = 100;

private:
    void lerAte(int quantidade);

    IBQuery &m_consulta;
    std::vector<std::vector<SqlValue>> m_linhas;
    std::vector<int> m_indices; // column of the query for each name of colunasLidas()
    bool m_fim = true;
    int m_posicao = -1; // the query's current row
};
