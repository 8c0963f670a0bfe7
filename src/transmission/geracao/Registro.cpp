#include "transmission/geracao/Registro.h"

#include "platform/db/IBQuery.h"
#include "transmission/geracao/ErroGeracao.h"

Registro Registro::daLinhaAtual(const IBQuery &consulta)
{
    Registro r;
    r.m_colunas = std::make_shared<Colunas>();
    const int n = consulta.FieldCount();
    r.m_valores.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const IBField &f = consulta.Fields(i);
        const QString nome = f.FieldName().toUpper();
        if (!r.m_colunas->indice.contains(nome))
            r.m_colunas->indice.insert(nome, i);
        r.m_colunas->nomes << nome;
        r.m_valores.push_back(f.Value());
    }
    return r;
}

Registro Registro::daLinhaAtual(const IBQuery &consulta, const Registro &modelo)
{
    if (!modelo.m_colunas || modelo.m_colunas->nomes.size() != consulta.FieldCount())
        return daLinhaAtual(consulta);
    Registro r;
    r.m_colunas = modelo.m_colunas;
    r.m_valores.reserve(size_t(consulta.FieldCount()));
    for (int i = 0; i < consulta.FieldCount(); ++i)
        r.m_valores.push_back(consulta.Fields(i).Value());
    return r;
}

int Registro::posicao(const QString &coluna) const
{
    if (m_colunas) {
        const auto it = m_colunas->indice.constFind(coluna.toUpper());
        if (it != m_colunas->indice.cend())
            return it.value();
    }
    return -1;
}

bool Registro::temColuna(const QString &coluna) const
{
    return posicao(coluna) >= 0;
}

const SqlValue &Registro::valor(const QString &coluna) const
{
    const int i = posicao(coluna);
    if (i < 0)
        throw ErroGeracao(QStringLiteral("Campo '%1' não encontrado.").arg(coluna));
    return m_valores[size_t(i)];
}

void Registro::definir(const QString &coluna, const SqlValue &novo)
{
    const int i = posicao(coluna);
    if (i >= 0) {
        m_valores[size_t(i)] = novo;
        return;
    }
    // A column of its own: the shared index of the other rows stays as it was.
    auto colunas = std::make_shared<Colunas>(m_colunas ? *m_colunas : Colunas());
    const QString nome = coluna.toUpper();
    colunas->indice.insert(nome, int(colunas->nomes.size()));
    colunas->nomes << nome;
    m_colunas = std::move(colunas);
    m_valores.push_back(novo);
}

QString Registro::texto(const QString &coluna) const
{
    return SqlText::toText(valor(coluna));
}

Decimal Registro::decimal(const QString &coluna) const
{
    const SqlValue &v = valor(coluna);
    if (std::holds_alternative<std::monostate>(v))
        return Decimal();
    if (auto s = std::get_if<QString>(&v); s && s->trimmed().isEmpty())
        return Decimal();
    if (auto d = SqlText::toDecimal(v))
        return *d;
    throw ErroGeracao(QStringLiteral("'%1' não é um valor numérico válido (campo %2).").arg(texto(coluna), coluna));
}

qint64 Registro::inteiro(const QString &coluna) const
{
    return decimal(coluna).rounded(0).units();
}

QDateTime Registro::dataHora(const QString &coluna) const
{
    if (auto dt = SqlText::toDateTime(valor(coluna)))
        return *dt;
    throw ErroGeracao(QStringLiteral("'%1' não é uma data e hora válida (campo %2).").arg(texto(coluna), coluna));
}

QDate Registro::data(const QString &coluna) const
{
    return dataHora(coluna).date();
}
