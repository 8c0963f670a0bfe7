#pragma once

#include "platform/db/IBQuery.h"
#include "platform/db/SqlValue.h"
#include "platform/decimal/Decimal.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

// One row read from the database, kept after its query is gone: the columns
// by name (case-insensitive) with their values as the layer read them. Names
// are looked up without copying them (the rows of one query share one index);
// a value is made when its column is first read (IBStoredRow), so a row is
// read by one thread at a time.
//
// Readers follow the database layer's rules: NULL reads as an empty text, 0
// or no date. A column the row does not have throws ErroGeracao naming it; a
// value that does not convert (a text that is no number) throws ErroGeracao too.
class Registro {
public:
    Registro() = default;
    // The current row of an open query and every row after it, sharing one column index; the
    // query is at its end afterwards.
    static std::vector<Registro> daConsulta(IBQuery &consulta);

    bool temColuna(QAnyStringView coluna) const;
    const SqlValue &valor(QAnyStringView coluna) const;
    void definir(QAnyStringView coluna, const SqlValue &valor);

    // The column's text as the database gives it: dates "dd/mm/yyyy",
    // timestamps "dd/mm/yyyy hh:nn:ss", decimals with "." and no trailing zeros.
    QString texto(QAnyStringView coluna) const;
    bool vazio(QAnyStringView coluna) const { return texto(coluna).isEmpty(); }
    // As a whole number; a fraction is rounded half away from zero, as the
    // database layer does for integer fields.
    qint64 inteiro(QAnyStringView coluna) const;
    // The exact numeric value (0 for NULL or an empty text).
    Decimal decimal(QAnyStringView coluna) const;
    // A date and time; NULL, an empty text or a text that is no date throws.
    QDateTime dataHora(QAnyStringView coluna) const;
    QDate data(QAnyStringView coluna) const;

private:
    struct Colunas {
        Colunas();
        Colunas(const Colunas &outro); // another index: a number of its own
        QHash<QString, int> indice;    // upper-case name -> position
        QHash<QByteArray, int> ascii;  // the same, for the names in ASCII
        QStringList nomes;
        std::vector<QByteArray> nomesAscii; // each of nomes in ASCII; empty when it is not
        quint64 numero;                     // this index's own, never given to another
        void acrescentar(const QString &nomeMaiusculo, int posicao);
    };
    static std::shared_ptr<Colunas> colunasDe(const IBQuery &consulta);
    int posicao(QAnyStringView coluna) const;
    int procurar(QAnyStringView coluna) const;

    std::shared_ptr<Colunas> m_colunas;
    IBStoredRow m_linha;
    std::vector<SqlValue> m_acrescentadas; // columns definir added, after the row's own
};
