/*
 * Keeps the rows of a query after it is gone and finds their columns by name, whatever the letter
 * case. Rows read together share one column index, which each thread also keeps for later queries
 * giving the same names. A lookup tries a per-thread table of the last positions found, then the
 * hashes of the index. The typed readers go through valor, so a missing column throws there.
 * Adding a column gives the row an index of its own.
 */
#include "transmission/geracao/Registro.h"

#include "platform/db/IBQuery.h"
#include "transmission/geracao/ErroGeracao.h"

#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Size of the stack buffer in procurar. The test there is "less than", so names of up to 63 units
// use the buffer and longer ones go through a QString.
constexpr qsizetype NomeCurto = 64;

bool soAscii(const QString &texto)
{
    for (QChar c : texto)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The overloads let one generic lambda read UTF-16, Latin-1 and UTF-8 names. A UTF-8 view yields
// either char or char8_t, so one overload can stay unused.
[[maybe_unused]] unsigned codigo(QChar c)
{
    return c.unicode();
}
[[maybe_unused]] unsigned codigo(QLatin1Char c)
{
    return static_cast<unsigned char>(c.toLatin1());
}
[[maybe_unused]] unsigned codigo(char c)
{
    return static_cast<unsigned char>(c);
}
[[maybe_unused]] unsigned codigo(char8_t c)
{
    return c;
}

// Starts at 1, so the 0 of an unused Lembrada matches no index. Relaxed order is enough: only
// uniqueness matters, and no other data is published through the counter.
quint64 novoNumero()
{
    static std::atomic<quint64> proximo{1};
    return proximo.fetch_add(1, std::memory_order_relaxed);
}

// The name equals the upper-case `nome` with its ASCII letters in upper case.
bool mesmoNomeAscii(QAnyStringView coluna, const QString &nome)
{
    // Equal sizes keep maiusculo[i++] within the name. In UTF-8 the size counts bytes, and a byte
    // of 0x80 or more ends the comparison with false.
    if (coluna.size() != nome.size())
        return false;
    const char16_t *maiusculo = reinterpret_cast<const char16_t *>(nome.utf16());
    return coluna.visit([&](auto texto) {
        qsizetype i = 0;
        for (auto c : texto) {
            const unsigned u = codigo(c);
            if (u >= 0x80 || char16_t(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u) != maiusculo[i++])
                return false;
        }
        return true;
    });
}

// The name, in Latin-1 or UTF-8, is the ASCII `nome` byte for byte (as the
// literal names are written).
bool mesmoNomeLatin1(QAnyStringView coluna, const QByteArray &nome)
{
    // An empty entry in nomesAscii stands for a column name that is not ASCII, so it must match
    // nothing.
    if (nome.isEmpty() || coluna.size() != nome.size())
        return false;
    return coluna.visit([&](auto texto) {
        if constexpr (std::is_same_v<decltype(texto), QStringView>)
            return false;
        else
            return std::memcmp(texto.data(), nome.constData(), size_t(nome.size())) == 0;
    });
}

// The positions found last, by index and by where the name's text lies: the
// same literal names are asked for every row of a statement. An entry counts
// only when the name it is asked with is still the column's name.
struct Lembrada {
    quint64 numero = 0;
    // Only compared, never dereferenced: the text it pointed to may be gone by the next lookup.
    const void *nome = nullptr;
    qsizetype tamanho = 0;
    int posicao = -1;
};
constexpr size_t Lembradas = 512;
thread_local Lembrada lembradas[Lembradas];

// The same index number and address give the same slot. Two names falling on one slot overwrite
// each other, which costs a new search but no wrong answer, since posicao checks the entry.
Lembrada &lembradaDe(quint64 numero, const void *nome)
{
    const auto bits = quint64(reinterpret_cast<quintptr>(nome));
    const quint64 mistura = (bits ^ (bits >> 9) ^ (numero * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    return lembradas[(mistura >> 32) % Lembradas];
}

} // namespace

Registro::Colunas::Colunas() : numero(novoNumero()) {}

// The copy needs its own number because definir adds a column to it. Under a shared number, the
// position remembered for that column would lie past the end of the original's nomes.
Registro::Colunas::Colunas(const Colunas &outro)
    : indice(outro.indice), ascii(outro.ascii), nomes(outro.nomes), nomesAscii(outro.nomesAscii), numero(novoNumero())
{
}

// `posicao` must equal the size of nomes at the call, since nomes and nomesAscii are read by
// position. For a repeated name the first position wins: "ID" at 0 and 3 is found at 0, yet both
// take a place in the lists.
void Registro::Colunas::acrescentar(const QString &nomeMaiusculo, int posicao)
{
    if (!indice.contains(nomeMaiusculo)) {
        indice.insert(nomeMaiusculo, posicao);
        if (soAscii(nomeMaiusculo))
            ascii.insert(nomeMaiusculo.toLatin1(), posicao);
    }
    nomes << nomeMaiusculo;
    nomesAscii.push_back(soAscii(nomeMaiusculo) ? nomeMaiusculo.toLatin1() : QByteArray());
}

std::shared_ptr<Registro::Colunas> Registro::colunasDe(const IBQuery &consulta)
{
    // The indexes made before, by the columns' names as the query gives them:
    // a statement read again gives the same columns, and its index is not
    // made again. An index is never changed once made (definir copies it).
    constexpr size_t IndicesGuardados = 16;
    // One list per thread, so it needs no lock. Rows share the indexes in it, which is why they
    // must stay unchanged.
    static thread_local std::vector<std::pair<QStringList, std::shared_ptr<Colunas>>> feitos;
    const int quantas = consulta.FieldCount();
    for (const auto &[nomes, colunas] : feitos) {
        bool iguais = nomes.size() == quantas;
        for (int i = 0; iguais && i < quantas; ++i)
            iguais = consulta.Fields(i).FieldName() == nomes[i];
        if (iguais)
            return colunas;
    }
    auto colunas = std::make_shared<Colunas>();
    QStringList nomes;
    nomes.reserve(quantas);
    for (int i = 0; i < quantas; ++i) {
        nomes << consulta.Fields(i).FieldName();
        colunas->acrescentar(nomes.back().toUpper(), i);
    }
    // The oldest index made is dropped at 16. Rows still using it keep it alive through their
    // shared_ptr.
    if (feitos.size() == IndicesGuardados)
        feitos.erase(feitos.begin());
    feitos.emplace_back(std::move(nomes), colunas);
    return colunas;
}

std::vector<Registro> Registro::daConsulta(IBQuery &consulta)
{
    const std::shared_ptr<Colunas> colunas = colunasDe(consulta);
    std::vector<IBStoredRow> linhas = consulta.TakeStoredRows();
    std::vector<Registro> registros(linhas.size());
    for (size_t i = 0; i < linhas.size(); ++i) {
        registros[i].m_colunas = colunas;
        registros[i].m_linha = std::move(linhas[i]);
    }
    return registros;
}

int Registro::posicao(QAnyStringView coluna) const
{
    if (!m_colunas)
        return -1;
    Lembrada &lembrada = lembradaDe(m_colunas->numero, coluna.data());
    // The number is compared first, so the remembered position is within this index's lists when
    // they are read. The text is compared again because another name may now lie at the same
    // address with the same length.
    if (lembrada.numero == m_colunas->numero && lembrada.nome == coluna.data() && lembrada.tamanho == coluna.size() &&
        (mesmoNomeLatin1(coluna, m_colunas->nomesAscii[size_t(lembrada.posicao)]) ||
         mesmoNomeAscii(coluna, m_colunas->nomes[lembrada.posicao])))
        return lembrada.posicao;
    const int encontrada = procurar(coluna);
    // A name not found is not remembered, so asking again for an absent column repeats the search.
    if (encontrada >= 0)
        lembrada = {m_colunas->numero, coluna.data(), coluna.size(), encontrada};
    return encontrada;
}

int Registro::procurar(QAnyStringView coluna) const
{
    // A short ASCII name (every column of the schema) is upper-cased on the stack.
    char maiusculo[NomeCurto];
    qsizetype tamanho = 0;
    const bool curto = coluna.size() < NomeCurto && coluna.visit([&](auto texto) {
        for (auto c : texto) {
            const unsigned u = codigo(c);
            if (u >= 0x80)
                return false;
            maiusculo[tamanho++] = char(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
        }
        return true;
    });
    if (curto) {
        // The key wraps the stack buffer without copying it, which is enough because it is used
        // only during this lookup.
        const auto it = m_colunas->ascii.constFind(QByteArray::fromRawData(maiusculo, tamanho));
        return it == m_colunas->ascii.cend() ? -1 : it.value();
    }
    const auto it = m_colunas->indice.constFind(coluna.toString().toUpper());
    return it == m_colunas->indice.cend() ? -1 : it.value();
}

bool Registro::temColuna(QAnyStringView coluna) const
{
    return posicao(coluna) >= 0;
}

const SqlValue &Registro::valor(QAnyStringView coluna) const
{
    const int i = posicao(coluna);
    if (i < 0)
        throw ErroGeracao(QStringLiteral("Campo '%1' não encontrado.").arg(coluna.toString()));
    const int proprias = m_linha.FieldCount();
    // Positions follow the row's own fields: with 5 of them, position 6 is m_acrescentadas[1]. A
    // reference into that vector does not outlast a definir that adds a column, as push_back may
    // move the values.
    return i < proprias ? m_linha.Value(i) : m_acrescentadas[size_t(i - proprias)];
}

void Registro::definir(QAnyStringView coluna, const SqlValue &novo)
{
    const int i = posicao(coluna);
    const int proprias = m_linha.FieldCount();
    if (i >= 0 && i < proprias) {
        m_linha.SetValue(i, novo);
        return;
    }
    if (i >= 0) {
        m_acrescentadas[size_t(i - proprias)] = novo;
        return;
    }
    // A column of its own: the shared index of the other rows stays as it was.
    auto colunas = std::make_shared<Colunas>(m_colunas ? *m_colunas : Colunas());
    // The new position is the count of names so far, which continues the row's own fields and the
    // columns added before, in step with the push_back below.
    colunas->acrescentar(coluna.toString().toUpper(), int(colunas->nomes.size()));
    m_colunas = std::move(colunas);
    m_acrescentadas.push_back(novo);
}

QString Registro::texto(QAnyStringView coluna) const
{
    return SqlText::toText(valor(coluna));
}

Decimal Registro::decimal(QAnyStringView coluna) const
{
    const SqlValue &v = valor(coluna);
    if (std::holds_alternative<std::monostate>(v))
        return Decimal();
    if (auto s = std::get_if<QString>(&v); s && s->trimmed().isEmpty())
        return Decimal();
    if (auto d = SqlText::toDecimal(v))
        return *d;
    throw ErroGeracao(
        QStringLiteral("'%1' não é um valor numérico válido (campo %2).").arg(texto(coluna), coluna.toString()));
}

qint64 Registro::inteiro(QAnyStringView coluna) const
{
    // With no decimals left, the units are the whole number itself: 2.5 gives 3 and -2.5 gives -3.
    return decimal(coluna).rounded(0).units();
}

QDateTime Registro::dataHora(QAnyStringView coluna) const
{
    if (auto dt = SqlText::toDateTime(valor(coluna)))
        return *dt;
    throw ErroGeracao(
        QStringLiteral("'%1' não é uma data e hora válida (campo %2).").arg(texto(coluna), coluna.toString()));
}

QDate Registro::data(QAnyStringView coluna) const
{
    return dataHora(coluna).date();
}
