#pragma once

// The names a register search holds in memory (core/cadastros only): the rows
// of one register in list order, as read from the database, and the helpers
// that order and match them as the database does.

#include "core/cadastros/BuscaCadastro.h"
#include "platform/db/IBQuery.h"
#include "platform/system/MemoriaNova.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <vector>

QString texto(const char *s);

bool ordemPelaChave(const DefinicaoBusca &definicao);

// `s` LIKE `padrao` without an escape character: "%" any run of characters,
// "_" exactly one, anything else itself.
bool like(QStringView s, QStringView padrao);

// Where a text column's index keeps a value (UTF8, its own collation): trailing
// blanks left out, then code point by code point, a text before any longer one
// it begins. UTF-16 units above the surrogates come before the pairs.
int compararComoIndice(QStringView a, QStringView b);

// The record number in a row's RDB$DB_KEY (relation, then the number, low byte
// first): rows of equal names follow it in the name index.
quint64 numeroDoRegistro(QByteArrayView b);

// The same from the value read (0 where the list is ordered by the key).
quint64 numeroDoRegistro(const SqlValue &v);

// Room for `n` and some more, so that the rows a few changes add fit in the
// memory already held.
template <typename T> T comFolga(T n)
{
    return n + n / 32 + 64;
}

// Room for `n` in `v`, taken (with some more) only when what it holds is too
// small: memory written over again must not move to new pages for a few rows
// more, which a reserve of a larger size than it holds would do every time.
template <typename V> void reservarAoMenos(V &v, qsizetype n)
{
    if (qsizetype(v.capacity()) < n) {
        v.reserve(comFolga(n));
        // Fresh memory, written whole right after.
        prepararMemoriaNova(v.data(), size_t(v.capacity()) * sizeof(*v.data()));
    }
}

// Texts one after the other and where each begins.
struct TextosBusca {
    QString texto;
    std::vector<qsizetype> inicios{0}; // one per text, and the end

    QStringView valor(size_t i) const { return QStringView(texto).sliced(inicios[i], inicios[i + 1] - inicios[i]); }
    void anexar(QStringView s)
    {
        texto += s;
        inicios.push_back(texto.size());
    }
    // The texts `de` to `ate` - 1 of `outros`.
    void anexar(const TextosBusca &outros, size_t de, size_t ate)
    {
        if (de >= ate)
            return;
        const qsizetype deslocamento = texto.size() - outros.inicios[de];
        texto += QStringView(outros.texto).sliced(outros.inicios[de], outros.inicios[ate] - outros.inicios[de]);
        for (size_t i = de + 1; i <= ate; ++i)
            inicios.push_back(outros.inicios[i] + deslocamento);
    }
    // Room for `linhas` texts of `caracteres` in all (see reservarAoMenos):
    // the copy a load makes is written over by a later change, which must
    // not need new memory for the rows it adds.
    void reservar(size_t linhas, qsizetype caracteres)
    {
        reservarAoMenos(inicios, qsizetype(linhas) + 1);
        reservarAoMenos(texto, caracteres);
    }
    // No texts, the memory kept (QString::clear would free it).
    void esvaziar()
    {
        texto.truncate(0);
        inicios.assign(1, 0);
    }
};

// The rows held of one register, in list order: each row's key, record
// number, kind (index into nomesGrupo), its searched text upper-cased with a
// NUL after it, and the shown columns. Never changed while a result holds
// it: changes are written into another one.
struct LinhasBusca {
    QStringList colunas;        // the shown columns, upper case
    int colunaDaOrdem = -1;     // the shown column the list is ordered by; -1: by key
    bool ordemConhecida = true; // the order below is the database's, so rows can be placed in it
    std::vector<int> chaves;
    std::vector<quint64> registros;
    std::vector<quint8> grupos;
    QStringList nomesGrupo;
    TextosBusca busca;
    std::vector<TextosBusca> exibidas;
    // What the texts lie in when they were read from the copy on disk (its
    // file, mapped): kept while they are (see CopiaBusca).
    std::shared_ptr<const void> origem;

    size_t tamanho() const { return chaves.size(); }

    quint8 grupo(const QString &valor)
    {
        qsizetype i = nomesGrupo.indexOf(valor);
        if (i < 0) {
            nomesGrupo << valor;
            i = nomesGrupo.size() - 1;
        }
        return quint8(std::min<qsizetype>(i, 255));
    }

    // The rows `de` to `ate` - 1 of `outras`, whose kinds this one already names.
    void anexar(const LinhasBusca &outras, size_t de, size_t ate)
    {
        if (de >= ate)
            return;
        chaves.insert(chaves.end(), outras.chaves.begin() + qsizetype(de), outras.chaves.begin() + qsizetype(ate));
        registros.insert(registros.end(), outras.registros.begin() + qsizetype(de),
                         outras.registros.begin() + qsizetype(ate));
        grupos.insert(grupos.end(), outras.grupos.begin() + qsizetype(de), outras.grupos.begin() + qsizetype(ate));
        busca.anexar(outras.busca, de, ate);
        for (size_t k = 0; k < exibidas.size(); ++k)
            exibidas[k].anexar(outras.exibidas[k], de, ate);
    }

    // Empty, with the columns, order and kinds of `outras` and room for `linhas`
    // rows of about its size. The memory this one holds is kept: writing into
    // it costs no page faults, which on some machines cost more than copying
    // every row (a whole copy of 100,000 rows into new memory takes thousands).
    void recomecarComo(const LinhasBusca &outras, size_t linhas)
    {
        colunas = outras.colunas;
        colunaDaOrdem = outras.colunaDaOrdem;
        ordemConhecida = outras.ordemConhecida;
        nomesGrupo = outras.nomesGrupo;
        chaves.clear();
        registros.clear();
        grupos.clear();
        busca.esvaziar();
        exibidas.resize(outras.exibidas.size());
        for (TextosBusca &t : exibidas)
            t.esvaziar();
        reservarAoMenos(chaves, qsizetype(linhas));
        reservarAoMenos(registros, qsizetype(linhas));
        reservarAoMenos(grupos, qsizetype(linhas));
        busca.reservar(linhas, outras.busca.texto.size());
        for (size_t k = 0; k < exibidas.size(); ++k)
            exibidas[k].reservar(linhas, outras.exibidas[k].texto.size());
        // Every text is in memory of its own now.
        origem.reset();
    }

    // Row `i` against the row with `chave`, `registro` and order text `valor`, in list order.
    int comparar(size_t i, int chave, quint64 registro, QStringView valor) const
    {
        if (colunaDaOrdem >= 0) {
            if (const int c = compararComoIndice(exibidas[size_t(colunaDaOrdem)].valor(i), valor))
                return c;
            return registros[i] < registro ? -1 : (registros[i] > registro ? 1 : 0);
        }
        return chaves[i] < chave ? -1 : (chaves[i] > chave ? 1 : 0);
    }
};

// One row as read from the database: key, record number, upper-cased searched
// text, kind and shown columns (the statement's columns in that order).
struct LinhaLida {
    int chave = 0;
    quint64 registro = 0;
    QString busca, grupo;
    std::vector<QString> valores;

    explicit LinhaLida(const IBRow &l)
        : chave(int(l.AsLargeInt(0))), registro(numeroDoRegistro(l.Value(1))), busca(l.AsString(2)),
          grupo(l.AsString(3))
    {
        valores.reserve(size_t(l.FieldCount() - 4));
        for (int k = 4; k < l.FieldCount(); ++k)
            valores.push_back(l.AsString(k));
    }
    QStringView valorDaOrdem(int coluna) const
    {
        return coluna >= 0 ? QStringView(valores[size_t(coluna)]) : QStringView();
    }
};

// Key, record number (the key's order needs none), upper-cased text, kind and
// the shown columns of the rows with a name, key 0 never.
QString sqlColunas(const DefinicaoBusca &definicao);
