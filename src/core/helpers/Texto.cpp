#include "core/helpers/Texto.h"

namespace {

QChar maiusculaAscii(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}

const QString &conjuntoTexto()
{
    static const QString s = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ"
                                            " 0123456789.;,<>?/[]{}*&^%$#@!_+-=\"`~\\:()");
    return s;
}

const QString &conjuntoNumerico()
{
    static const QString s = QStringLiteral("0123456789.:");
    return s;
}

const QString &conjuntoRemoverAcentos()
{
    static const QString s = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.;,<>?/[]{}*&^%$#@!_+-=\"`~|\\:");
    return s;
}

bool ehBrancoOuControle(QChar c)
{
    return c.unicode() <= 0x20;
}

// A set of Latin-1 characters as a table, for the fixed sets above: a
// character is in it exactly when the set's text contains it.
class ConjuntoLatin1 {
public:
    explicit ConjuntoLatin1(const QString &caracteres)
    {
        for (QChar c : caracteres) {
            Q_ASSERT(c.unicode() < 256);
            m_tem[c.unicode() & 0xFF] = true;
        }
    }
    bool contains(QChar c) const { return c.unicode() < 256 && m_tem[c.unicode()]; }

private:
    bool m_tem[256] = {};
};

const ConjuntoLatin1 &tabelaTexto()
{
    static const ConjuntoLatin1 t(conjuntoTexto());
    return t;
}

const ConjuntoLatin1 &tabelaNumerica()
{
    static const ConjuntoLatin1 t(conjuntoNumerico());
    return t;
}

// FiltrarCaracteres and FiltrarCaracteresCurto over any set that answers
// contains(QChar): the caller's text, or a fixed set's table. A text that
// keeps every character is given back as it is, without a copy.
template <class Conjunto> QString filtrar(const Conjunto &permitidos, const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() && permitidos.contains(maiusculaAscii(texto[i])))
        ++i;
    if (i == texto.size())
        return texto;
    QString out;
    out.reserve(texto.size());
    out.append(QStringView(texto).left(i));
    for (++i; i < texto.size(); ++i)
        if (permitidos.contains(maiusculaAscii(texto[i])))
            out += texto[i];
    return out;
}

template <class Conjunto> QString filtrarCurto(const Conjunto &permitidos, const QString &texto)
{
    constexpr int Maximo = 255;
    const int examinar = int(texto.size() % 256);
    int i = 0;
    while (i < examinar && i < Maximo && permitidos.contains(maiusculaAscii(texto[i])))
        ++i;
    if (i == texto.size())
        return texto;
    QString out;
    out.reserve(std::min(examinar, Maximo));
    out.append(QStringView(texto).left(i));
    for (; i < examinar && out.size() < Maximo; ++i)
        if (permitidos.contains(maiusculaAscii(texto[i])))
            out += texto[i];
    return out;
}

} // namespace

QString FiltrarCaracteres(const QString &permitidos, const QString &texto)
{
    return filtrar(permitidos, texto);
}

QString FiltrarCaracteresCurto(const QString &permitidos, const QString &texto)
{
    return filtrarCurto(permitidos, texto);
}

QString RemoverOcorrencias(const QString &sub, const QString &texto)
{
    if (sub.isEmpty())
        return texto;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = texto.indexOf(sub, from); at >= 0; at = texto.indexOf(sub, from)) {
        out += QStringView(texto).mid(from, at - from);
        from = at + sub.size();
    }
    out += QStringView(texto).mid(from);
    return out;
}

QString RemoverOcorrenciasTexto(const QString &sub, const QString &texto)
{
    return RemoverOcorrencias(sub, texto);
}

QString RemoverCaractere(const QString &caractere, const QString &texto)
{
    if (caractere.size() != 1)
        return texto;
    QString out = texto;
    out.remove(caractere.at(0));
    return out;
}

void LimparInscricaoEstadual(QString &texto)
{
    for (const char *s : {"NO", "PP", "ME", "EP", "EPP", ".", "-", "/"})
        texto = RemoverOcorrencias(QLatin1String(s), texto);
}

void LimparCep(QString &texto)
{
    for (const char *s : {".", "-"})
        texto = RemoverOcorrencias(QLatin1String(s), texto);
}

void LimparDocumento(QString &texto)
{
    for (const char *s : {".", "-", "/"})
        texto = RemoverOcorrencias(QLatin1String(s), texto);
}

QString PreencherZerosEsquerda(const QString &texto, quint8 largura)
{
    if (largura == 0)
        return {};
    if (texto.size() >= largura)
        return texto;
    return QString(largura - texto.size(), QLatin1Char('0')) + texto;
}

QString TrocarAcentos(const QString &texto)
{
    static const QString de = QStringLiteral("áéíóúàèìòùâêîôûäëïöüãõñçÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇ");
    static const QString para = QStringLiteral("aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC");
    QString out = texto;
    for (qsizetype k = 0; k < out.size(); ++k) {
        const QChar c = out.at(k);
        if (c.unicode() < 0xC0)
            continue; // every accented letter above lies at or past U+00C0
        const qsizetype i = de.indexOf(c);
        if (i >= 0)
            out[k] = para[i];
    }
    return out;
}

QString RemoverAcentos(const QString &texto)
{
    static const QString de = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ");
    static const QString para = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCU");
    QString out = texto;
    for (QChar &c : out) {
        const qsizetype i = de.indexOf(c);
        if (i >= 0)
            c = para[i];
    }
    return FiltrarCaracteres(conjuntoRemoverAcentos(), out);
}

QString NormalizarCampo(const QString &texto, QChar tipo, int tamanhoMaximo)
{
    qsizetype ini = 0, fim = texto.size();
    while (ini < fim && ehBrancoOuControle(texto[ini]))
        ++ini;
    while (fim > ini && ehBrancoOuControle(texto[fim - 1]))
        --fim;
    QString out = texto.mid(ini, fim - ini);
    if (tamanhoMaximo != -1)
        out = out.left(std::max(0, tamanhoMaximo));
    switch (tipo.unicode()) {
    case 'C':
    case 'c':
        return TrocarAcentos(filtrar(tabelaTexto(), out));
    case 'D':
    case 'H':
    case 'N':
    case 'd':
    case 'h':
    case 'n':
        return filtrarCurto(tabelaNumerica(), out);
    default:
        return out;
    }
}
