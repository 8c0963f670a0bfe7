#include "core/cadastros/Conferencia.h"

#include <stdexcept>

namespace {

bool ehDigito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<int> paraInteiro(const QString &texto, bool vazioEhZero)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return vazioEhZero ? std::optional<int>(0) : std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<Decimal> paraDecimal(const QString &texto, bool vazioEhZero)
{
    if (texto.trimmed().isEmpty())
        return vazioEhZero ? std::optional<Decimal>(Decimal()) : std::nullopt;
    return Decimal::parse(texto);
}

} // namespace

namespace Conferencia {

QString tamanho(const QString &campo, const QString &texto, int maximo)
{
    if (texto.size() <= maximo)
        return {};
    return QStringLiteral("O campo \"%1\" aceita no máximo %2 caracteres; o texto informado tem %3.")
        .arg(campo)
        .arg(maximo)
        .arg(texto.size());
}

QString somenteDigitos(const QString &campo, const QString &texto)
{
    for (const QChar c : texto)
        if (!ehDigito(c))
            return QStringLiteral("O campo \"%1\" aceita somente dígitos: \"%2\".").arg(campo, texto);
    return {};
}

QString documento(const QString &campo, const QString &texto)
{
    for (const QChar c : texto)
        if (!ehDigito(c) && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('/') && !c.isSpace())
            return QStringLiteral("O campo \"%1\" aceita somente dígitos: \"%2\".").arg(campo, texto);
    return {};
}

QString inteiro(const QString &campo, const QString &texto, bool vazioEhZero)
{
    if (paraInteiro(texto, vazioEhZero))
        return {};
    return QStringLiteral("O valor \"%2\" do campo \"%1\" não é um número inteiro.").arg(campo, texto);
}

QString decimal(const QString &campo, const QString &texto, bool vazioEhZero)
{
    if (paraDecimal(texto, vazioEhZero))
        return {};
    return QStringLiteral("O valor \"%2\" do campo \"%1\" não é um número.").arg(campo, texto);
}

int lerInteiro(const QString &campo, const QString &texto, bool vazioEhZero)
{
    if (const auto v = paraInteiro(texto, vazioEhZero))
        return *v;
    throw std::runtime_error(inteiro(campo, texto, vazioEhZero).toStdString());
}

Decimal lerDecimal(const QString &campo, const QString &texto, bool vazioEhZero)
{
    if (const auto v = paraDecimal(texto, vazioEhZero))
        return *v;
    throw std::runtime_error(decimal(campo, texto, vazioEhZero).toStdString());
}

} // namespace Conferencia

QString DocumentoSoDigitos(const QString &documento)
{
    QString out;
    for (const QChar c : documento)
        if (ehDigito(c))
            out += c;
    return out;
}
