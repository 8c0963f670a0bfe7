#include "transmission/geracao/EmitenteAtual.h"

#include "core/helpers/Texto.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "transmission/geracao/Registro.h"

#include <vector>

namespace {

enum class Tipo {
    Texto,     // compared as typed, without blanks at the ends
    Documento, // compared by its letters and digits: "11.222.333/0001-81" is 11222333000181
    Codigo,    // a whole number
};

struct CampoEmitente {
    const char *cadastro; // SINTEGRA_INFO
    const char *nota;     // PEDIDOS
    const char *rotulo;   // the caption the user knows it by
    Tipo tipo;
};

// In the order of the issuer page.
constexpr CampoEmitente Campos[] = {
    {"NOME_CONTRIBUINTE", "NOME_EMITENTE", "Nome/Razão Social", Tipo::Texto},
    {"NOME_FANTASIA", "NOME_FANTASIA_EMITENTE", "Nome Fantasia", Tipo::Texto},
    {"CGC", "CNPJ_EMITENTE", "CNPJ", Tipo::Documento},
    {"INSC_EST", "IE_EMITENTE", "Insc. Est.", Tipo::Documento},
    {"INSC_MUNICIPAL", "IM_EMITENTE", "Insc. Municipal", Tipo::Documento},
    {"CNAE", "CNAE_EMITENTE", "CNAE", Tipo::Documento},
    {"CRT", "CRT_EMITENTE", "Regime Tributário", Tipo::Codigo},
    {"LOGRADOURO", "ENDERECO_EMITENTE", "Logradouro", Tipo::Texto},
    {"NRO", "NRO_EMITENTE", "Número", Tipo::Texto},
    {"COMPLEMENTO", "COMPLEMENTO_EMITENTE", "Complemento", Tipo::Texto},
    {"BAIRRO", "BAIRRO_EMITENTE", "Bairro", Tipo::Texto},
    {"CEP", "CEP_EMITENTE", "CEP", Tipo::Documento},
    {"MUNICIPIO", "CIDADE_EMITENTE", "Município", Tipo::Texto},
    {"COD_MUNICIPIO", "COD_MUN_EMITENTE", "Município", Tipo::Codigo},
    {"UF", "UF_EMITENTE", "UF", Tipo::Texto},
    {"COD_UF", "COD_UF_EMITENTE", "UF", Tipo::Codigo},
    {"PAIS", "PAIS_EMITENTE", "País", Tipo::Texto},
    {"COD_PAIS", "COD_PAIS_EMITENTE", "País", Tipo::Codigo},
    {"TELEFONE", "FONE_EMITENTE", "Telefone", Tipo::Documento},
    {"EMAIL", "EMAIL_EMITENTE", "E-Mail", Tipo::Texto},
};

QString letrasEDigitos(const QString &texto)
{
    QString r;
    for (const QChar c : texto)
        if (c.isLetterOrNumber())
            r += c.toUpper();
    return r;
}

} // namespace

namespace {

struct Diferenca {
    const CampoEmitente *campo;
    SqlValue valor; // the register's
};

// The fields of the issuer copy of `pedido` that differ from the register's
// row COD_EMITENTE, with the register's values; none when the row is gone.
std::vector<Diferenca> diferencas(IBTransaction &transacao, const Registro &pedido)
{
    std::vector<Diferenca> r;
    if (!pedido.temColuna(u"COD_EMITENTE") || pedido.vazio(u"COD_EMITENTE"))
        return r;
    IBQuery cadastro(transacao);
    cadastro.setSQL(u"select NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, INSC_MUNICIPAL, CNAE, CRT, "
                    u"LOGRADOURO, NRO, COMPLEMENTO, BAIRRO, CEP, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, PAIS, "
                    u"COD_PAIS, TELEFONE, EMAIL from SINTEGRA_INFO where COD_SINTEGRA_INFO = :COD");
    cadastro.ParamByName(u"COD").AsInteger(pedido.inteiro(u"COD_EMITENTE"));
    cadastro.Open();
    if (cadastro.Eof())
        return r;
    for (const CampoEmitente &c : Campos) {
        const IBField &f = cadastro.FieldByName(QLatin1String(c.cadastro));
        SqlValue valor;
        bool igual;
        if (c.tipo == Tipo::Codigo) {
            // A register without the code leaves the invoice's own.
            if (f.IsNull())
                continue;
            valor = qint64(f.AsInteger());
            igual = !pedido.vazio(QLatin1String(c.nota)) && pedido.inteiro(QLatin1String(c.nota)) == f.AsInteger();
        } else {
            QString texto = f.AsString().trimmed();
            const QString daNota = pedido.texto(QLatin1String(c.nota)).trimmed();
            if (c.tipo == Tipo::Documento)
                igual = letrasEDigitos(daNota) == letrasEDigitos(texto);
            else
                igual = daNota == texto;
            if (qstrcmp(c.cadastro, "CGC") == 0)
                texto = documentoLimpo(texto);
            valor = texto;
        }
        if (!igual)
            r.push_back({&c, std::move(valor)});
    }
    return r;
}

} // namespace

QStringList AtualizarEmitenteDaNota(IBTransaction &transacao, Registro &pedido)
{
    const std::vector<Diferenca> novos = diferencas(transacao, pedido);
    if (novos.empty())
        return {};
    QStringList rotulos;
    QString atribuicoes;
    for (const Diferenca &d : novos) {
        if (!rotulos.contains(QString::fromUtf8(d.campo->rotulo)))
            rotulos << QString::fromUtf8(d.campo->rotulo);
        if (!atribuicoes.isEmpty())
            atribuicoes += QStringLiteral(", ");
        atribuicoes += QStringLiteral("%1 = :%1").arg(QLatin1String(d.campo->nota));
    }
    IBQuery q(transacao);
    q.setSQL(QStringLiteral("update PEDIDOS set %1 where COD_PEDIDOS = :COD_PEDIDOS").arg(atribuicoes));
    for (const Diferenca &d : novos) {
        IBParam &p = q.ParamByName(QLatin1String(d.campo->nota));
        if (const auto *n = std::get_if<qint64>(&d.valor))
            p.AsInteger(*n);
        else
            p.AsString(std::get<QString>(d.valor));
        pedido.definir(QLatin1String(d.campo->nota), d.valor);
    }
    q.ParamByName(u"COD_PEDIDOS").AsInteger(pedido.inteiro(u"COD_PEDIDOS"));
    q.ExecSQL();
    return rotulos;
}

bool EmitenteDaNotaMudou(IBTransaction &transacao, int codPedidos)
{
    QString colunas = QStringLiteral("COD_PEDIDOS, COD_EMITENTE");
    for (const CampoEmitente &c : Campos)
        colunas += QStringLiteral(", ") + QLatin1String(c.nota);
    IBQuery q(transacao);
    q.setSQL(QStringLiteral("select %1 from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS").arg(colunas));
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.Open();
    if (q.Eof())
        return false;
    const std::vector<Registro> linhas = Registro::daConsulta(q);
    return !diferencas(transacao, linhas.front()).empty();
}
