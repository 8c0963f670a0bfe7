#include "core/cadastros/Conferencia.h"

#include "core/helpers/DigitosVerificadores.h"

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
    // The one reading of an amount typed on any page: "1.250" is a thousand two hundred and fifty.
    return Decimal::parseBrazilian(texto);
}

// A code typed as `texto` against its printed form `mascara` ("####.##.##",
// each "#" a digit): the text, trimmed, must be the mask's digits alone or the
// mask itself. Its digits, or nothing when it is neither.
std::optional<QString> digitosDaMascara(const QString &texto, const QString &mascara)
{
    const QString t = texto.trimmed();
    const bool soDigitos = t.size() == mascara.count(QLatin1Char('#'));
    if (!soDigitos && t.size() != mascara.size())
        return std::nullopt;
    QString digitos;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool posicaoDeDigito = soDigitos || mascara[i] == QLatin1Char('#');
        if (posicaoDeDigito && !ehDigito(t[i]))
            return std::nullopt;
        if (!posicaoDeDigito && t[i] != mascara[i])
            return std::nullopt;
        if (posicaoDeDigito)
            digitos += t[i];
    }
    return digitos;
}

Conferencia::CodigoFiscal codigoConferido(const QString &texto, std::optional<QString> digitos, const QString &problema)
{
    if (digitos)
        return {*digitos, {}};
    return {texto, problema};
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
    return QStringLiteral("O valor \"%2\" do campo \"%1\" não é um número: digite-o como 1.250,00.").arg(campo, texto);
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

QString inscricaoEstadual(const QString &campo, const QString &texto, const QString &uf, bool isentoAceito)
{
    const QString t = texto.trimmed();
    const QString estado = uf.trimmed().toUpper();
    if (t.isEmpty() || estado == QLatin1String("EX"))
        return {};
    if (t == QLatin1String("ISENTO")) {
        if (isentoAceito)
            return {};
        return QStringLiteral("O campo \"%1\" não aceita \"ISENTO\".").arg(campo);
    }
    if (InscricaoEstadualValida(t, estado))
        return {};
    if (estado.isEmpty())
        return QStringLiteral("Escolha a UF para conferir o campo \"%1\": \"%2\".").arg(campo, texto);
    return QStringLiteral("O valor \"%2\" do campo \"%1\" não é uma inscrição estadual válida da UF %3: confira "
                          "os dígitos e o dígito verificador.")
        .arg(campo, texto, estado);
}

QString gtin(const QString &campo, const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t == QLatin1String("SEM GTIN") || GtinValido(t))
        return {};
    return QStringLiteral("O valor \"%2\" do campo \"%1\" não é um código de barras GTIN válido: são 8, 12, 13 "
                          "ou 14 dígitos, o último o dígito verificador (ou \"SEM GTIN\").")
        .arg(campo, texto);
}

CodigoFiscal ncm(const QString &texto)
{
    auto digitos = digitosDaMascara(texto, QStringLiteral("####.##.##"));
    if (!digitos)
        digitos = digitosDaMascara(texto, QStringLiteral("##"));
    return codigoConferido(texto, digitos,
                           QStringLiteral("O campo \"NCM\" aceita 8 dígitos (09012100 ou 0901.21.00), ou os 2 do "
                                          "capítulo (00 para serviços): \"%1\".")
                               .arg(texto));
}

CodigoFiscal cest(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return {};
    return codigoConferido(
        texto, digitosDaMascara(texto, QStringLiteral("##.###.##")),
        QStringLiteral("O campo \"CEST\" aceita 7 dígitos (0100300 ou 01.003.00): \"%1\".").arg(texto));
}

CodigoFiscal cfop(const QString &texto)
{
    auto digitos = digitosDaMascara(texto, QStringLiteral("#.###"));
    // The first digit tells entry (1, 2, 3) from exit (5, 6, 7); no other is an operation.
    if (digitos && !QStringLiteral("123567").contains(digitos->front()))
        digitos.reset();
    return codigoConferido(texto, digitos,
                           QStringLiteral("O campo \"CFOP\" aceita 4 dígitos, o primeiro 1, 2, 3, 5, 6 ou 7 (5102 ou "
                                          "5.102): \"%1\".")
                               .arg(texto));
}

QString codigosDoItem(const QString &textoNcm, const QString &textoCest, const QString &textoCfop)
{
    for (const CodigoFiscal &c : {ncm(textoNcm), cest(textoCest), cfop(textoCfop)})
        if (!c.problema.isEmpty())
            return c.problema;
    return {};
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
