#pragma once

// The names a register search holds in memory (core/cadastros only): the rows
// of one register in list order, as read from the database, and the helpers
// that order and match them as the database does.

#include "core/cadastros/BuscaCadastro.h"
#include "platform/db/IBQuery.h"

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
    // Room for `linhas` texts of `caracteres` in all.
    void reservar(size_t linhas, qsizetype caracteres)
    {
        inicios.reserve(linhas + 1);
        texto.reserve(caracteres);
    }
};

// The rows held of one register, in list order: each row's key, record
// number, kind (index into nomesGrupo), its searched text upper-cased with a
// NUL after it, and the shown columns. Never changed once loaded: a change
// elsewhere loads the register whole again into another one.
struct LinhasBusca {
    QStringList colunas;    // the shown columns, upper case
    int colunaDaOrdem = -1; // the shown column the list is ordered by; -1: by key
    std::vector<int> chaves;
    std::vector<quint64> registros;
    std::vector<quint8> grupos;
    QStringList nomesGrupo;
    TextosBusca busca;
    std::vector<TextosBusca> exibidas;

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
};

// Key, record number (the key's order needs none), upper-cased text, kind and
// the shown columns of the rows with a name, key 0 never.
QString sqlColunas(const DefinicaoBusca &definicao);
