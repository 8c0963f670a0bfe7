#include "regras/RegrasNFe.h"

#include "regras/ApoioRegras.h"

#include <QHash>

namespace {

const QList<LinhaRegra> &linhas()
{
    static const QList<LinhaRegra> todas = RegrasDeValores() + RegrasDePartes();
    return todas;
}

} // namespace

namespace regras {

QString codigoUf(const QString &uf)
{
    static const QHash<QString, QString> codigos = {
        {QStringLiteral("RO"), QStringLiteral("11")}, {QStringLiteral("AC"), QStringLiteral("12")},
        {QStringLiteral("AM"), QStringLiteral("13")}, {QStringLiteral("RR"), QStringLiteral("14")},
        {QStringLiteral("PA"), QStringLiteral("15")}, {QStringLiteral("AP"), QStringLiteral("16")},
        {QStringLiteral("TO"), QStringLiteral("17")}, {QStringLiteral("MA"), QStringLiteral("21")},
        {QStringLiteral("PI"), QStringLiteral("22")}, {QStringLiteral("CE"), QStringLiteral("23")},
        {QStringLiteral("RN"), QStringLiteral("24")}, {QStringLiteral("PB"), QStringLiteral("25")},
        {QStringLiteral("PE"), QStringLiteral("26")}, {QStringLiteral("AL"), QStringLiteral("27")},
        {QStringLiteral("SE"), QStringLiteral("28")}, {QStringLiteral("BA"), QStringLiteral("29")},
        {QStringLiteral("MG"), QStringLiteral("31")}, {QStringLiteral("ES"), QStringLiteral("32")},
        {QStringLiteral("RJ"), QStringLiteral("33")}, {QStringLiteral("SP"), QStringLiteral("35")},
        {QStringLiteral("PR"), QStringLiteral("41")}, {QStringLiteral("SC"), QStringLiteral("42")},
        {QStringLiteral("RS"), QStringLiteral("43")}, {QStringLiteral("MS"), QStringLiteral("50")},
        {QStringLiteral("MT"), QStringLiteral("51")}, {QStringLiteral("GO"), QStringLiteral("52")},
        {QStringLiteral("DF"), QStringLiteral("53")},
    };
    return codigos.value(uf);
}

bool ufNorteNordesteCentroOesteOuEs(const QString &uf)
{
    return umDe(uf, {"AC", "AM", "AP", "PA", "RO", "RR", "TO", "AL", "BA", "CE", "MA",
                     "PB", "PE", "PI", "RN", "SE", "DF", "GO", "MS", "MT", "ES"});
}

ValorItem noItem(const QString &caminho)
{
    return [caminho](const ItemNFe &item) { return item.det->valor(caminho); };
}

ValorItem noIcms(const QString &campo)
{
    return [campo](const ItemNFe &item) {
        const NoNFe *g = grupoIcms(item);
        return g ? g->valor(campo) : Decimal();
    };
}

Decimal somaItens(const DocumentoNFe &d, const ValorItem &valor, const FiltroItem &conta)
{
    Decimal soma;
    for (const ItemNFe &item : d.itens()) {
        if (!conta || conta(item))
            soma = soma + valor(item);
    }
    return soma;
}

} // namespace regras

QString ViolacaoRegra::texto() const
{
    QString t = QStringLiteral("Regra %1").arg(codigo);
    if (item > 0)
        t += QStringLiteral(", item %1").arg(item);
    if (!campo.isEmpty())
        t += QStringLiteral(", %1").arg(campo);
    return t + QStringLiteral(": ") + mensagem;
}

const QList<RegraNFe> &TabelaRegrasNFe()
{
    static const QList<RegraNFe> tabela = [] {
        QList<RegraNFe> t;
        for (const LinhaRegra &l : linhas())
            t.append(l.regra);
        return t;
    }();
    return tabela;
}

namespace {

QList<ViolacaoRegra> conferir(const DocumentoNFe &doc)
{
    QList<ViolacaoRegra> violacoes;
    if (!doc.erro().isEmpty()) {
        violacoes.append({QString(), 0, QString(), doc.erro()});
        return violacoes;
    }
    for (const LinhaRegra &l : linhas()) {
        SaidaRegra saida(l.regra.codigo, violacoes);
        l.conferir(doc, saida);
    }
    return violacoes;
}

} // namespace

QList<ViolacaoRegra> ConferirRegrasNFe(const QByteArray &xml)
{
    return conferir(DocumentoNFe::ler(xml));
}

QList<ViolacaoRegra> ConferirRegrasNFe(const _xmlDoc *documento)
{
    return conferir(DocumentoNFe::daArvore(documento));
}
