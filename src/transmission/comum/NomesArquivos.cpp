/*
 * Composes file names from a number, a day and a document's identity, and reads that identity back
 * out of a document's bytes. Each name function fills its own pattern and hands it to comMarca,
 * which puts the suffix from marcaArquivo before the ending. Only the key and the receipt number
 * are checked here; the other pieces enter the name as given. Nothing touches the disk.
 */
#include "transmission/comum/NomesArquivos.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// From 1 to `maximo` ASCII digits and nothing else.
bool soDigitos(const QString &texto, qsizetype maximo)
{
    // The range '0' to '9' is compared directly because QChar::isDigit also accepts the digits of
    // other scripts. The empty test is needed since all_of is true for an empty range.
    return !texto.isEmpty() && texto.size() <= maximo &&
           std::all_of(texto.begin(), texto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString dia(const QDate &d)
{
    // 5 March 2024 becomes 05032024; an invalid date gives an empty string.
    return d.toString(QStringLiteral("ddMMyyyy"));
}

// An established name without its ending, the mark, and the ending.
QString comMarca(const QString &base, const IdentidadeDocumento &id, const char *fim = ".xml")
{
    return base + marcaArquivo(id) + QLatin1String(fim);
}

// The `n` digits that follow the first `antes` that has them, closed by `depois`.
QString digitosApos(const QByteArray &texto, const QByteArray &antes, qsizetype n, char depois)
{
    for (qsizetype i = texto.indexOf(antes); i >= 0; i = texto.indexOf(antes, i + 1)) {
        const qsizetype inicio = i + antes.size();
        // The closing byte must exist and match, so a longer run of digits is not cut down to `n`:
        // in "<tpAmb>2<" the digit stands at 7 and the '<' is required at 8. A mismatch moves on
        // to the next occurrence.
        if (inicio + n >= texto.size() || texto.at(inicio + n) != depois)
            continue;
        const QByteArray d = texto.mid(inicio, n);
        if (std::all_of(d.cbegin(), d.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return QString::fromLatin1(d);
    }
    return {};
}

} // namespace

QString marcaArquivo(const IdentidadeDocumento &id)
{
    // 44 is an upper limit, so the 41 digits of a voiding identifier pass as well.
    if (!soDigitos(id.chave, 44))
        return {};
    return QLatin1Char('_') + id.chave + (id.ambiente == 2 ? QStringLiteral("_homologacao") : QString());
}

IdentidadeDocumento identidadeDoDocumento(const QByteArray &texto)
{
    // The documents are the program's own (generated, signed, batched), so the
    // identifying values stand in plain text, without prefixes. Searched as
    // bytes: a batch of a thousand items is a few megabytes.
    IdentidadeDocumento id;
    id.chave = digitosApos(texto, "Id=\"NFe", 44, '"');
    if (id.chave.isEmpty())
        id.chave = digitosApos(texto, "<chNFe>", 44, '<');
    if (id.chave.isEmpty())
        id.chave = digitosApos(texto, "Id=\"ID", 41, '"');
    // A text without tpAmb, or with a value other than 2, counts as production.
    id.ambiente = digitosApos(texto, "<tpAmb>", 1, '<') == QLatin1String("2") ? 2 : 1;
    return id;
}

QString NomeArquivoNFe(const QString &numero, const QDate &d, const IdentidadeDocumento &id)
{
    return comMarca(QStringLiteral("NFe_%1_%2").arg(numero, dia(d)), id);
}

QString NomeArquivoLote(int lote, const QString &numero, const QDate &d, const IdentidadeDocumento &id)
{
    // The batch number fills %1 first; the two texts then go in with one call, so a percent sign
    // inside `numero` is not taken for a place marker.
    return comMarca(QStringLiteral("NFeLote_%1_NF_%2_%3").arg(lote).arg(numero, dia(d)), id);
}

QString NomeRetornoNFe(const QString &numero, const QDate &d, const IdentidadeDocumento &id)
{
    return comMarca(QStringLiteral("RetornoNFe_%1_%2").arg(numero, dia(d)), id);
}

bool nRecValido(const QString &nRec)
{
    // Anchored as a whole: "$" alone would also accept a line break after the digits.
    static const QRegularExpression digitos(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,15}")));
    return digitos.match(nRec).hasMatch();
}

QString NomeArquivoConsultaRecibo(const QString &nRec, const QDate &d, const IdentidadeDocumento &id)
{
    if (!nRecValido(nRec))
        return {};
    return comMarca(QStringLiteral("ConsReciNFe_%1_%2").arg(nRec, dia(d)), id);
}

QString NomeRetornoConsultaRecibo(const QString &numero, const QDate &d, const IdentidadeDocumento &id)
{
    return comMarca(QStringLiteral("RetornoConsReciNFe_%1_%2").arg(numero, dia(d)), id);
}

QString NomeArquivoCartaCorrecao(const QString &numeroNota, const QDate &d, int sequencia,
                                 const IdentidadeDocumento &id)
{
    return comMarca(QStringLiteral("CCe_NF_%1_%2_%3").arg(numeroNota, dia(d)).arg(sequencia), id);
}

QString NomeArquivoCancelamento(const QString &numeroNota, const QDate &d, const IdentidadeDocumento &id)
{
    return comMarca(QStringLiteral("Cancelamento_NF_%1_%2_1").arg(numeroNota, dia(d)), id);
}

QString NomeLoteEvento(const char *prefixo, const QString &lote, const QString &numeroNota, const QDate &d,
                       const IdentidadeDocumento &id)
{
    return comMarca(QLatin1String(prefixo) + QStringLiteral("%1_NF_%2_%3").arg(lote, numeroNota, dia(d)), id);
}

QString NomeRetornoEvento(const QString &numeroNota, const QDate &d, int sequencia, const IdentidadeDocumento &id)
{
    // The same pattern as NomeArquivoCartaCorrecao: for equal arguments request and reply have the
    // same name, so they must be kept in different folders.
    return comMarca(QStringLiteral("CCe_NF_%1_%2_%3").arg(numeroNota, dia(d)).arg(sequencia), id);
}

// The voiding names end in "_.xml"; the mark stands before that ending.
QString NomeArquivoInutilizacao(const QString &inicial, const QString &final_, const QDate &d,
                                const IdentidadeDocumento &id)
{
    return comMarca(QStringLiteral("Inut_NF_%1_%2_%3").arg(inicial, final_, dia(d)), id, "_.xml");
}

QString NomeInutilizacaoAssinada(const QString &inicial, const QString &final_, const QDate &d,
                                 const IdentidadeDocumento &id)
{
    // Differs from the unsigned request only by the missing underscore before ".xml", which keeps
    // the two apart within one folder.
    return comMarca(QStringLiteral("Inut_NF_%1_%2_%3").arg(inicial, final_, dia(d)), id);
}

QString NomeRetornoInutilizacao(const QString &inicial, const QString &final_, const QDate &d,
                                const IdentidadeDocumento &id)
{
    return comMarca(QStringLiteral("Retorno_Inut_NF_%1_%2_%3").arg(inicial, final_, dia(d)), id, "_.xml");
}
