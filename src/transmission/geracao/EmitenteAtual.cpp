#include "transmission/geracao/EmitenteAtual.h"

#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "transmission/geracao/Registro.h"

#include <iterator>

namespace {

struct CampoEmitente {
    const char *cadastro; // SINTEGRA_INFO
    const char *nota;     // PEDIDOS
    const char *rotulo;   // the caption the user knows it by
    bool numerico;
};

// In the order of the issuer page.
constexpr CampoEmitente Campos[] = {
    {"NOME_CONTRIBUINTE", "NOME_EMITENTE", "Nome/Razão Social", false},
    {"NOME_FANTASIA", "NOME_FANTASIA_EMITENTE", "Nome Fantasia", false},
    {"CGC", "CNPJ_EMITENTE", "CNPJ", false},
    {"INSC_EST", "IE_EMITENTE", "Insc. Est.", false},
    {"INSC_MUNICIPAL", "IM_EMITENTE", "Insc. Municipal", false},
    {"CNAE", "CNAE_EMITENTE", "CNAE", false},
    {"CRT", "CRT_EMITENTE", "Regime Tributário", true},
    {"LOGRADOURO", "ENDERECO_EMITENTE", "Logradouro", false},
    {"NRO", "NRO_EMITENTE", "Número", false},
    {"COMPLEMENTO", "COMPLEMENTO_EMITENTE", "Complemento", false},
    {"BAIRRO", "BAIRRO_EMITENTE", "Bairro", false},
    {"CEP", "CEP_EMITENTE", "CEP", false},
    {"MUNICIPIO", "CIDADE_EMITENTE", "Município", false},
    {"COD_MUNICIPIO", "COD_MUN_EMITENTE", "Município", true},
    {"UF", "UF_EMITENTE", "UF", false},
    {"COD_UF", "COD_UF_EMITENTE", "UF", true},
    {"PAIS", "PAIS_EMITENTE", "País", false},
    {"COD_PAIS", "COD_PAIS_EMITENTE", "País", true},
    {"TELEFONE", "FONE_EMITENTE", "Telefone", false},
    {"EMAIL", "EMAIL_EMITENTE", "E-Mail", false},
};

QString semPontuacao(QString documento)
{
    documento.remove(QLatin1Char('.'));
    documento.remove(QLatin1Char('-'));
    documento.remove(QLatin1Char('/'));
    return documento;
}

} // namespace

QStringList AtualizarEmitenteDaNota(IBTransaction &transacao, Registro &pedido)
{
    if (!pedido.temColuna(u"COD_EMITENTE") || pedido.vazio(u"COD_EMITENTE"))
        return {};
    IBQuery cadastro(transacao);
    cadastro.setSQL(u"select NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, INSC_MUNICIPAL, CNAE, CRT, "
                    u"LOGRADOURO, NRO, COMPLEMENTO, BAIRRO, CEP, MUNICIPIO, COD_MUNICIPIO, UF, COD_UF, PAIS, "
                    u"COD_PAIS, TELEFONE, EMAIL from SINTEGRA_INFO where COD_SINTEGRA_INFO = :COD");
    cadastro.ParamByName(u"COD").AsInteger(pedido.inteiro(u"COD_EMITENTE"));
    cadastro.Open();
    if (cadastro.Eof())
        return {};

    QStringList rotulos;
    QString atribuicoes;
    std::vector<std::pair<const CampoEmitente *, SqlValue>> novos;
    for (const CampoEmitente &c : Campos) {
        const IBField &f = cadastro.FieldByName(QLatin1String(c.cadastro));
        SqlValue valor;
        bool igual;
        if (c.numerico) {
            // A register without the code leaves the invoice's own.
            if (f.IsNull())
                continue;
            valor = qint64(f.AsInteger());
            igual = !pedido.vazio(QLatin1String(c.nota)) && pedido.inteiro(QLatin1String(c.nota)) == f.AsInteger();
        } else {
            QString texto = f.AsString();
            if (qstrcmp(c.cadastro, "CGC") == 0)
                texto = semPontuacao(texto);
            igual = pedido.texto(QLatin1String(c.nota)).trimmed() == texto.trimmed();
            valor = texto;
        }
        if (igual)
            continue;
        if (!rotulos.contains(QString::fromUtf8(c.rotulo)))
            rotulos << QString::fromUtf8(c.rotulo);
        if (!atribuicoes.isEmpty())
            atribuicoes += QStringLiteral(", ");
        atribuicoes += QStringLiteral("%1 = :%1").arg(QLatin1String(c.nota));
        novos.emplace_back(&c, std::move(valor));
    }
    cadastro.Close();
    if (novos.empty())
        return {};

    IBQuery q(transacao);
    q.setSQL(QStringLiteral("update PEDIDOS set %1 where COD_PEDIDOS = :COD_PEDIDOS").arg(atribuicoes));
    for (const auto &[c, valor] : novos) {
        IBParam &p = q.ParamByName(QLatin1String(c->nota));
        if (const auto *n = std::get_if<qint64>(&valor))
            p.AsInteger(*n);
        else
            p.AsString(std::get<QString>(valor));
        pedido.definir(QLatin1String(c->nota), valor);
    }
    q.ParamByName(u"COD_PEDIDOS").AsInteger(pedido.inteiro(u"COD_PEDIDOS"));
    q.ExecSQL();
    return rotulos;
}
