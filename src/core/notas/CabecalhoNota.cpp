#include "core/notas/CabecalhoNota.h"

#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"

#include <QDate>
#include <QTime>

namespace Notas {

namespace {

QStringList dividir(const char *lista)
{
    return QString::fromLatin1(lista).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Address copies: the invoice column and the register column it copies.
struct Copia {
    const char *coluna;
    const char *doCadastro;
};

const Copia CopiaEmitente[] = {
    {"ENDERECO_EMITENTE", "LOGRADOURO"},
    {"NRO_EMITENTE", "NRO"},
    {"COMPLEMENTO_EMITENTE", "COMPLEMENTO"},
    {"BAIRRO_EMITENTE", "BAIRRO"},
    {"CEP_EMITENTE", "CEP"},
    {"CIDADE_EMITENTE", "MUNICIPIO"},
    {"UF_EMITENTE", "UF"},
    {"PAIS_EMITENTE", "PAIS"},
    {"COD_MUN_EMITENTE", "COD_MUNICIPIO"},
    {"COD_UF_EMITENTE", "COD_UF"},
    {"COD_PAIS_EMITENTE", "COD_PAIS"},
};
const Copia CopiaCliente[] = {
    {"ENDERECO_DESTINATARIO", "ENDERECO"},
    {"NRO_DESTINATARIO", "NRO"},
    {"COMPLEMENTO_DESTINATARIO", "REFERENCIA"},
    {"BAIRRO_DESTINATARIO", "BAIRRO"},
    {"CEP_DESTINATARIO", "CEP"},
    {"CIDADE_DESTINATARIO", "CIDADE"},
    {"UF_DESTINATARIO", "UF"},
    {"PAIS_DESTINATARIO", "PAIS"},
    {"COD_MUN_DESTINATARIO", "COD_CIDADE"},
    {"COD_UF_DESTINATARIO", "COD_UF"},
    {"COD_PAIS_DESTINATARIO", "COD_PAIS"},
};
// A place not set apart copies the party's register address (new invoices).
const Copia RetiradaDoEmitente[] = {
    {"LOGRADOURO_RETIRADA", "LOGRADOURO"},
    {"NUMERO_RETIRADA", "NRO"},
    {"COMPLEMENTO_RETIRADA", "COMPLEMENTO"},
    {"BAIRRO_RETIRADA", "BAIRRO"},
    {"CEP_RETIRADA", "CEP"},
    {"MUN_RETIRADA", "MUNICIPIO"},
    {"COD_MUN_RETIRADA", "COD_MUNICIPIO"},
    {"UF_RETIRADA", "UF"},
    {"COD_UF_RETIRADA", "COD_UF"},
    {"PAIS_RETIRADA", "PAIS"},
    {"COD_PAIS_RETIRADA", "COD_PAIS"},
};
const Copia EntregaDoCliente[] = {
    {"LOGRADOURO_ENTREGA", "ENDERECO"},
    {"NUMERO_ENTREGA", "NRO"},
    {"COMPLEMENTO_ENTREGA", "REFERENCIA"},
    {"BAIRRO_ENTREGA", "BAIRRO"},
    {"CEP_ENTREGA", "CEP"},
    {"MUN_ENTREGA", "CIDADE"},
    {"COD_MUN_ENTREGA", "COD_CIDADE"},
    {"UF_ENTREGA", "UF"},
    {"COD_UF_ENTREGA", "COD_UF"},
    {"PAIS_ENTREGA", "PAIS"},
    {"COD_PAIS_ENTREGA", "COD_PAIS"},
};
// What the pages show in a party's address group when no place is set apart.
const Copia RetiradaNaPagina[] = {
    {"LOGRADOURO_RETIRADA", "ENDERECO_EMITENTE"},
    {"NUMERO_RETIRADA", "NRO_EMITENTE"},
    {"COMPLEMENTO_RETIRADA", "COMPLEMENTO_EMITENTE"},
    {"BAIRRO_RETIRADA", "BAIRRO_EMITENTE"},
    {"CEP_RETIRADA", "CEP_EMITENTE"},
    {"COD_MUN_RETIRADA", "COD_MUN_EMITENTE"},
    {"COD_UF_RETIRADA", "COD_UF_EMITENTE"},
    {"COD_PAIS_RETIRADA", "COD_PAIS_EMITENTE"},
};
const Copia EntregaNaPagina[] = {
    {"LOGRADOURO_ENTREGA", "ENDERECO_DESTINATARIO"},
    {"NUMERO_ENTREGA", "NRO_DESTINATARIO"},
    {"COMPLEMENTO_ENTREGA", "COMPLEMENTO_DESTINATARIO"},
    {"BAIRRO_ENTREGA", "BAIRRO_DESTINATARIO"},
    {"CEP_ENTREGA", "CEP_DESTINATARIO"},
    {"COD_MUN_ENTREGA", "COD_MUN_DESTINATARIO"},
    {"COD_UF_ENTREGA", "COD_UF_DESTINATARIO"},
    {"COD_PAIS_ENTREGA", "COD_PAIS_DESTINATARIO"},
};

bool ehCodigo(const QString &coluna)
{
    return coluna.startsWith(QLatin1String("COD_"));
}

// The register row of a party by its key, in the save's own transaction.
CamposNota lerCadastro(IBTransaction &t, const char *sql, int chave, const QString &quem)
{
    IBQuery q(t);
    q.setSQL(QString::fromLatin1(sql));
    q.ParamByName(u"CHAVE").AsInteger(chave);
    q.Open();
    if (chave == 0 || q.IsEmpty())
        throw ErroNota(QStringLiteral("%1 de código %2 não está no cadastro: escolha-o de novo e salve outra vez.")
                           .arg(quem)
                           .arg(chave));
    CamposNota linha;
    for (int i = 0; i < q.FieldCount(); ++i)
        linha.insert(q.Fields(i).FieldName().toUpper(), q.Fields(i).Value());
    return linha;
}

SqlValue comoTexto(const SqlValue &v)
{
    return std::holds_alternative<std::monostate>(v) ? SqlValue(QString()) : SqlValue(SqlText::toText(v));
}

} // namespace

const QStringList &colunasDaPagina()
{
    static const QStringList c = dividir(
        "MODELO_NF SERIE_NF DATAHORA_EMISSAO DATAHORA_SAIDAENTRADA TP_NF TIPO_EMIS_NFE FIN_NFE IDDEST INDFINAL "
        "INDPRESS NATUREZA_OP UF_EMITENTE_NFE COD_MUNFG AUTXML_CNPJCPF "
        "NOME_EMITENTE NOME_FANTASIA_EMITENTE CNPJ_EMITENTE IE_EMITENTE IM_EMITENTE CNAE_EMITENTE FONE_EMITENTE "
        "EMAIL_EMITENTE CRT_EMITENTE "
        "NOME_DESTINATARIO CNPJ_DESTINATARIO IE_DESTINATARIO FONE_DESTINATARIO EMAIL_DESTINATARIO INDIE_DESTINATARIO "
        "TRANSP_FRETE_CONTA TRANSP_NOME TRANSP_CNPJ_CPF TRANSP_IE TRANSP_ENDER TRANSP_MUNICIPIO TRANSP_UF "
        "TRANSP_PLACA_VEICULO TRANSP_UF_VEICULO TRANSP_REBOQUE_P1 TRANSP_UF_P1 TRANSP_REBOQUE_P2 TRANSP_UF_P2 "
        "TRANSP_QNT TRANSP_ESPECIE TRANSP_MARCA TRANSP_NRO TRANSP_PESO_B TRANSP_PESO_L "
        "BASE_ICMS VALOR_ICMS BASE_ICMS_SUBST VALOR_ICMS_SUBST VALOR_ISENTO_ICMS VALOR_ICMS_DESONERADO VFCP "
        "VFCPUFDEST VICMSUFDEST ICMSUFREMET VFCPST VFCPSTRET VIPIDEVOL BASE_IPI VALOR_IPI VALOR_ISENTO_IPI "
        "VALOR_TOTAL_II VALOR_PIS VALOR_COFINS VALOR_FRETE DESCONTO VALOR_TOTAL_OUTROS VALOR_TOTALPRODUTO "
        "VALOR_TOTALNF VTOTTRIB VALOR_TROCO "
        "NUMERO_FATURA VALOR_ORIGINAL_FATURA VALOR_DESCONTO_FATURA VALOR_LIQUIDO_FATURA INFADFISCO "
        "INFO_COMPLEMENTAR");
    return c;
}

const QStringList &colunasRetirada()
{
    static const QStringList c = dividir("CPFCNPJ_RETIRADA LOGRADOURO_RETIRADA NUMERO_RETIRADA COMPLEMENTO_RETIRADA "
                                         "BAIRRO_RETIRADA CEP_RETIRADA MUN_RETIRADA COD_MUN_RETIRADA UF_RETIRADA "
                                         "COD_UF_RETIRADA PAIS_RETIRADA COD_PAIS_RETIRADA");
    return c;
}

const QStringList &colunasEntrega()
{
    static const QStringList c = dividir("CPFCNPJ_ENTREGA LOGRADOURO_ENTREGA NUMERO_ENTREGA COMPLEMENTO_ENTREGA "
                                         "BAIRRO_ENTREGA CEP_ENTREGA MUN_ENTREGA COD_MUN_ENTREGA UF_ENTREGA "
                                         "COD_UF_ENTREGA PAIS_ENTREGA COD_PAIS_ENTREGA");
    return c;
}

const QStringList &colunasCarregadas()
{
    // The row the printing, mail and workflow routines read after a load,
    // then the codes and state the pages and the commands need.
    static const QStringList c = dividir(
        "PDF_PATH COD_EMITENTE EMAIL_EMITENTE NOME_EMITENTE NOME_FANTASIA_EMITENTE CNPJ_EMITENTE IE_EMITENTE "
        "IM_EMITENTE CNAE_EMITENTE FONE_EMITENTE ENDERECO_EMITENTE NRO_EMITENTE COMPLEMENTO_EMITENTE BAIRRO_EMITENTE "
        "CEP_EMITENTE UF_EMITENTE NOME_DESTINATARIO CNPJ_DESTINATARIO FONE_DESTINATARIO IE_DESTINATARIO "
        "EMAIL_DESTINATARIO ENDERECO_DESTINATARIO XML XML_RETORNO NRO_DESTINATARIO CEP_DESTINATARIO "
        "COMPLEMENTO_DESTINATARIO BAIRRO_DESTINATARIO COD_PEDIDOS TRANSP_NOME TRANSP_FRETE_CONTA TRANSP_PLACA_VEICULO "
        "TRANSP_UF_VEICULO TRANSP_CNPJ_CPF TRANSP_ENDER TRANSP_MUNICIPIO TRANSP_UF TRANSP_IE TRANSP_QNT "
        "TRANSP_ESPECIE TRANSP_MARCA TRANSP_NRO VTOTTRIB TRANSP_PESO_B TRANSP_PESO_L DATAHORA_EMISSAO "
        "COD_UF_EMITENTE MODELO_NF SERIE_NF NUM_NF DATAHORA_SAIDAENTRADA TP_NF TIPO_EMIS_NFE FIN_NFE IDDEST "
        "INDFINAL INDPRESS NATUREZA_OP COD_MUNFG UF_EMITENTE_NFE VALOR_FRETE VALOR_ICMS VALOR_ICMS_SUBST BASE_ICMS "
        "VALOR_ISENTO_ICMS BASE_ICMS_SUBST BASE_IPI VALOR_ISENTO_IPI VALOR_IPI AUTXML_CNPJCPF INFADFISCO "
        "INFO_COMPLEMENTAR VALOR_TOTALPRODUTO VALOR_TOTALNF VALOR_PIS VALOR_COFINS DESCONTO VALOR_TOTAL_II "
        "TIPO_IMP_DANFE INDIE_DESTINATARIO CRT_EMITENTE NUMERO_FATURA VALOR_ORIGINAL_FATURA VALOR_DESCONTO_FATURA "
        "VALOR_LIQUIDO_FATURA XML_ASSINATURA PATH XML_TRANSMISSAO SITUACAO_NF NSEQEVENTO VALOR_TROCO "
        "VALOR_ICMS_DESONERADO VFCP VFCPUFDEST VICMSUFDEST ICMSUFREMET VFCPST VFCPSTRET VIPIDEVOL END_ENTREGA_DIF "
        "END_RETIRADA_DIF CPFCNPJ_RETIRADA LOGRADOURO_RETIRADA NUMERO_RETIRADA COMPLEMENTO_RETIRADA BAIRRO_RETIRADA "
        "MUN_RETIRADA COD_MUN_RETIRADA UF_RETIRADA COD_UF_RETIRADA CEP_RETIRADA LOGRADOURO_ENTREGA NUMERO_ENTREGA "
        "CEP_ENTREGA COMPLEMENTO_ENTREGA BAIRRO_ENTREGA CPFCNPJ_ENTREGA TRANSP_REBOQUE_P1 TRANSP_REBOQUE_P2 "
        "TRANSP_UF_P1 TRANSP_UF_P2 VALOR_TOTAL_OUTROS "
        "COD_CLI_DESTINATARIO COD_MUN_EMITENTE COD_PAIS_EMITENTE COD_MUN_DESTINATARIO COD_UF_DESTINATARIO "
        "COD_PAIS_DESTINATARIO COD_PAIS_RETIRADA PAIS_RETIRADA MUN_ENTREGA COD_MUN_ENTREGA UF_ENTREGA "
        "COD_UF_ENTREGA PAIS_ENTREGA COD_PAIS_ENTREGA STATUS SITNFE CHAVE_NFE XML_LOTE XML_CONSULTA");
    return c;
}

int codigoPresenca(int p)
{
    return p == 4 ? 9 : p;
}
int posicaoPresenca(int c)
{
    return c == 9 ? 4 : c;
}
int codigoIndicadorIE(int p)
{
    return p == 3 ? 9 : p;
}
int posicaoIndicadorIE(int c)
{
    return c == 9 ? 3 : c;
}
int codigoFrete(int p)
{
    return p == 5 ? 9 : p;
}
int posicaoFrete(int c)
{
    return c == 9 ? 5 : c;
}
int codigoFormaEmissao(int p)
{
    return p >= 3 ? p + 1 : p;
}
int posicaoFormaEmissao(int c)
{
    return c == 3 ? -1 : c >= 4 ? c - 1 : c;
}

QString conferirDataHora(const QString &rotulo, const QString &data, const QString &hora)
{
    const QDate d = QDate::fromString(data.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return QStringLiteral("%1: \"%2\" não é uma data válida (dd/mm/aaaa).").arg(rotulo, data.trimmed());
    const QTime t = QTime::fromString(hora.trimmed(), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        return QStringLiteral("%1: \"%2\" não é uma hora válida (hh:mm:ss).").arg(rotulo, hora.trimmed());
    return {};
}

namespace {
int gravarLinha(IBTransaction &t, const Gravacao &g);
} // namespace

int gravarCabecalho(IBTransaction &t, const Gravacao &g)
{
    return g.nova ? GravarNovaNota(t, g) : GravarAlteracaoNota(t, g);
}

int GravarNovaNota(IBTransaction &t, Gravacao g)
{
    g.nova = true;
    return gravarLinha(t, g);
}

int GravarAlteracaoNota(IBTransaction &t, Gravacao g)
{
    g.nova = false;
    return gravarLinha(t, g);
}

namespace {

// The insert or the update of the header row, by g.nova.
int gravarLinha(IBTransaction &t, const Gravacao &g)
{
    // The address copies come from the parties' own register rows (by key),
    // whatever a later search left current on the pages.
    const CamposNota emitente = lerCadastro(
        t,
        "select LOGRADOURO, NRO, COMPLEMENTO, BAIRRO, CEP, MUNICIPIO, UF, PAIS, COD_MUNICIPIO, COD_UF, COD_PAIS "
        "from SINTEGRA_INFO where COD_SINTEGRA_INFO = :CHAVE",
        g.codigoEmitente, QStringLiteral("O emitente"));
    const CamposNota cliente =
        lerCadastro(t,
                    "select ENDERECO, NRO, REFERENCIA, BAIRRO, CEP, CIDADE, UF, PAIS, COD_CIDADE, COD_UF, COD_PAIS "
                    "from CADASTRO where CODCLI = :CHAVE and TIPO = 'C'",
                    g.codigoCliente, QStringLiteral("O cliente"));

    QList<QPair<QString, SqlValue>> valores;
    const auto por = [&](const QString &coluna, const SqlValue &v) { valores.append({coluna, v}); };
    const auto daPagina = [&](const QString &coluna) { return g.pagina.value(coluna); };

    for (const QString &c : colunasDaPagina()) {
        SqlValue v = daPagina(c);
        if (g.nova && (c == QLatin1String("VALOR_TOTALPRODUTO") || c == QLatin1String("VALOR_TOTALNF"))) {
            if (const auto d = SqlText::toDecimal(v))
                v = d->rounded(2);
        }
        por(c, v);
    }
    if (!g.nova)
        por(QStringLiteral("NUM_NF"), daPagina(QStringLiteral("NUM_NF")));
    por(QStringLiteral("COD_EMITENTE"), qint64(g.codigoEmitente));
    por(QStringLiteral("COD_CLI_DESTINATARIO"), qint64(g.codigoCliente));
    for (const Copia &c : CopiaEmitente) {
        const SqlValue v = emitente.value(QLatin1String(c.doCadastro));
        por(QLatin1String(c.coluna), ehCodigo(QLatin1String(c.coluna)) ? v : comoTexto(v));
    }
    for (const Copia &c : CopiaCliente) {
        const SqlValue v = cliente.value(QLatin1String(c.doCadastro));
        por(QLatin1String(c.coluna), ehCodigo(QLatin1String(c.coluna)) ? v : comoTexto(v));
    }

    const auto lugar = [&](bool diferente, const char *flag, const QStringList &colunas, const QString &documento,
                           const auto &copias, const CamposNota &cadastro) {
        por(QLatin1String(flag), qint64(diferente ? 1 : 0));
        if (diferente) {
            for (const QString &c : colunas)
                por(c, daPagina(c));
            return;
        }
        if (!g.nova) {
            // An edit without a place of its own clears the place.
            for (const QString &c : colunas)
                por(c, ehCodigo(c) ? SqlValue(qint64(0)) : SqlValue(QString()));
            return;
        }
        por(colunas.first(), daPagina(documento));
        for (const Copia &c : copias) {
            const SqlValue v = cadastro.value(QLatin1String(c.doCadastro));
            por(QLatin1String(c.coluna), ehCodigo(QLatin1String(c.coluna)) ? v : comoTexto(v));
        }
    };
    lugar(g.retiradaDiferente, "END_RETIRADA_DIF", colunasRetirada(), QStringLiteral("CNPJ_EMITENTE"),
          RetiradaDoEmitente, emitente);
    lugar(g.entregaDiferente, "END_ENTREGA_DIF", colunasEntrega(), QStringLiteral("CNPJ_DESTINATARIO"),
          EntregaDoCliente, cliente);

    por(QStringLiteral("TP_AMB"), qint64(g.ambienteDestino + 1));
    if (g.nova)
        por(QStringLiteral("TIPO_IMP_DANFE"), qint64(1));
    por(QStringLiteral("SITNFE"), qint64(0));
    por(QStringLiteral("SITUACAO_NF"), QStringLiteral("N"));

    IBQuery q(t);
    QStringList nomes, parametros, atribuicoes;
    for (const auto &[coluna, v] : valores) {
        nomes << coluna;
        parametros << QLatin1Char(':') + coluna;
        atribuicoes << coluna + QStringLiteral(" = :") + coluna;
    }
    if (g.nova) {
        q.setSQL(QStringLiteral("Insert into PEDIDOS (%1) values (%2) returning COD_PEDIDOS")
                     .arg(nomes.join(QStringLiteral(", ")), parametros.join(QStringLiteral(", "))));
    } else {
        q.setSQL(QStringLiteral("update PEDIDOS set %1 where COD_PEDIDOS = :COD_PEDIDOS")
                     .arg(atribuicoes.join(QStringLiteral(", "))));
        q.ParamByName(u"COD_PEDIDOS").AsInteger(g.codPedidos);
    }
    for (const auto &[coluna, v] : valores)
        q.ParamByName(coluna).setValue(v);
    q.ExecSQL();
    if (g.nova)
        return q.FieldByName(u"COD_PEDIDOS").AsInteger();
    if (q.RowsAffected() != 1)
        throw ErroNota(QStringLiteral("A nota de código %1 não existe mais: nada foi gravado.").arg(g.codPedidos));
    return g.codPedidos;
}

} // namespace

CamposNota carregarCabecalho(IBQuery &SqlPesqPedidos, int codPedidos)
{
    SqlPesqPedidos.Close();
    SqlPesqPedidos.setSQL(QStringLiteral("Select %1 from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS")
                              .arg(colunasCarregadas().join(QStringLiteral(", "))));
    SqlPesqPedidos.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    SqlPesqPedidos.Open();
    if (SqlPesqPedidos.IsEmpty())
        throw ErroNota(QStringLiteral("A nota de código %1 não existe mais.").arg(codPedidos));
    CamposNota campos;
    for (int i = 0; i < SqlPesqPedidos.FieldCount(); ++i)
        campos.insert(SqlPesqPedidos.Fields(i).FieldName().toUpper(), SqlPesqPedidos.Fields(i).Value());

    // The address groups show the place set apart, or else the party's copy;
    // their lookups follow the same choice.
    const auto inteiro = [&](const char *c) { return SqlText::toDecimal(campos.value(QLatin1String(c))); };
    const auto um = [&](const char *c) {
        const auto d = inteiro(c);
        return d && *d == Decimal::fromInt(1);
    };
    if (!um("END_RETIRADA_DIF"))
        for (const Copia &c : RetiradaNaPagina)
            campos.insert(QLatin1String(c.coluna), campos.value(QLatin1String(c.doCadastro)));
    if (!um("END_ENTREGA_DIF"))
        for (const Copia &c : EntregaNaPagina)
            campos.insert(QLatin1String(c.coluna), campos.value(QLatin1String(c.doCadastro)));
    return campos;
}

QString pastaArquivosDoEmitente(IBTransaction &t, int codEmitente, const QString &cnpj)
{
    IBQuery q(t);
    q.setSQL(u"select path_arquivos from sintegra_info where COD_SINTEGRA_INFO = :COD");
    q.ParamByName(u"COD").AsInteger(codEmitente);
    q.Open();
    if (!q.IsEmpty())
        return q.FieldByName(u"PATH_ARQUIVOS").AsString();
    q.Close();
    q.setSQL(u"select path_arquivos from sintegra_info where cgc = :cnpj");
    q.ParamByName(u"cnpj").AsString(cnpj);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(u"PATH_ARQUIVOS").AsString();
}

} // namespace Notas
