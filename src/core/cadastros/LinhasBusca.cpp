/*
 * Repeats in memory what the database does with register names: `like` matches them,
 * compararComoIndice and numeroDoRegistro give their order, and sqlColunas builds the select that
 * reads them.
 */
#include "core/cadastros/LinhasBusca.h"

#include <cstring>

namespace {

// One character of LIKE: a UTF-16 unit, or a surrogate pair.
qsizetype larguraCaractere(QStringView s, qsizetype i)
{
    return i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate() ? 2 : 1;
}

} // namespace

QString texto(const char *s)
{
    return QString::fromLatin1(s);
}

bool ordemPelaChave(const DefinicaoBusca &definicao)
{
    return std::strcmp(definicao.ordem, definicao.chave) == 0;
}

// Only the last "%" is remembered: on a mismatch it swallows one more character and matching
// resumes behind it. "AAB" against "%AB" fails at the second A, restarts there and matches.
bool like(QStringView s, QStringView padrao)
{
    qsizetype i = 0, p = 0;
    qsizetype estrela = -1, retorno = 0;
    while (i < s.size()) {
        if (p < padrao.size() && padrao[p] == u'%') {
            estrela = ++p;
            retorno = i;
        } else if (p < padrao.size() && padrao[p] == u'_') {
            i += larguraCaractere(s, i);
            ++p;
        } else if (p < padrao.size() && padrao[p] == s[i]) {
            ++i;
            ++p;
        } else if (estrela >= 0) {
            p = estrela;
            retorno += larguraCaractere(s, retorno);
            i = retorno;
        } else {
            return false;
        }
    }
    while (p < padrao.size() && padrao[p] == u'%')
        ++p;
    return p == padrao.size();
}

int compararComoIndice(QStringView a, QStringView b)
{
    while (!a.isEmpty() && a.back() == u' ')
        a.chop(1);
    while (!b.isEmpty() && b.back() == u' ')
        b.chop(1);
    const auto peso = [](char16_t c) -> int {
        // Moves the surrogates above the other units: U+FF21 weighs 0xF721, less than 0xF83D for
        // the high surrogate 0xD83D, though its plain value is larger.
        if (c >= 0xD800 && c <= 0xDFFF)
            return c + 0x2000;
        return c >= 0xE000 ? c - 0x800 : c;
    };
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    qsizetype i = 0;
    // Four units at a time past the part they share (a load sorts 100,000 names).
    for (; i + 4 <= n; i += 4) {
        // Tested for equality only, so byte order does not matter; the loop below finds the
        // differing unit.
        quint64 x, y;
        std::memcpy(&x, pa + i, sizeof x);
        std::memcpy(&y, pb + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i)
        if (pa[i] != pb[i])
            return peso(pa[i]) < peso(pb[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

quint64 numeroDoRegistro(QByteArrayView b)
{
    if (b.size() < 8)
        return 0;
    const auto u = [&](int i) { return quint64(quint8(b[i])); };
    // Bytes 2 and 3 are the high part: with 1 in byte 2 and 5 in byte 4 the number is 4294967301.
    return u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24 | u(2) << 32 | u(3) << 40;
}

QString sqlColunas(const DefinicaoBusca &definicao)
{
    // Ends inside the where clause, so sqlPorChave can append another condition.
    return QStringLiteral("select %1, %2, UPPER(%3), %4, %5 from %6 where %1 <> 0 and %3 is not null")
        .arg(texto(definicao.chave), ordemPelaChave(definicao) ? QStringLiteral("0") : QStringLiteral("RDB$DB_KEY"),
             texto(definicao.coluna), definicao.grupo ? texto(definicao.grupo) : QStringLiteral("''"),
             texto(definicao.colunas), texto(definicao.tabela));
}
