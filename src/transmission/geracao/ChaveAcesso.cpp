/*
 * Joins the access key's fields and computes the check digit over the joined text, so a field of
 * the wrong width also changes the digit.
 */
#include "transmission/geracao/ChaveAcesso.h"

#include "transmission/geracao/ErroGeracao.h"

QString CalcularDigitoChave(const QString &digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        const QChar c = digitos[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw ErroGeracao(
                QStringLiteral("'%1' não é um número válido para o dígito da chave de acesso.").arg(digitos));
        soma += (c.unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // "123" gives 3*2 + 2*3 + 1*4 = 16, remainder 5, digit 6. Remainders 0 and 1 would give 11 and
    // 10, two characters, hence 0.
    const int resto = soma % 11;
    return QString::number(resto < 2 ? 0 : 11 - resto);
}

QString MontarChaveAcesso(const CamposChave &c, bool comDigito)
{
    const QString chave =
        c.codigoUf + c.anoMes + c.cnpj + c.modelo + c.serie + c.numero + c.tipoEmissao + c.codigoNumerico;
    return comDigito ? chave + CalcularDigitoChave(chave) : chave;
}
