#include "importacao/ImportacaoNFe.h"

#include "core/helpers/Documentos.h"
#include "core/notas/ListasNota.h"
#include "nfe/NFe.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

using No = std::shared_ptr<IXMLNode>;

ErroImportacao erroValor(const QString &caminho, const QString &valor, const char *esperado)
{
    return ErroImportacao(QStringLiteral("O elemento %1 do arquivo tem o valor \"%2\", que não é %3: nada foi importado.")
                              .arg(caminho, valor, QString::fromUtf8(esperado)));
}

ErroImportacao erroAusente(const QString &caminho)
{
    return ErroImportacao(
        QStringLiteral("O elemento %1 não está no arquivo (ou está vazio): nada foi importado.").arg(caminho));
}

// Reading below one element, with its path for the messages.
class Grupo {
public:
    Grupo() = default;
    Grupo(No no, QString caminho) : m_no(std::move(no)), m_caminho(std::move(caminho)) {}

    bool existe() const { return m_no != nullptr; }
    // Present with child elements (an empty element is no group).
    bool preenchido() const { return m_no && m_no->ChildElementCount() > 0; }
    const QString &caminho() const { return m_caminho; }
    const No &no() const { return m_no; }

    Grupo filho(const char *nome) const
    {
        const QString n = QLatin1String(nome);
        return Grupo(m_no ? m_no->FindChildNode(n) : nullptr, m_caminho + QLatin1Char('/') + n);
    }
    QString caminhoDe(const char *nome) const { return m_caminho + QLatin1Char('/') + QLatin1String(nome); }

    // Text as the file has it; empty when absent.
    QString texto(const char *nome) const
    {
        const Grupo g = filho(nome);
        return g.m_no ? g.m_no->Text() : QString();
    }
    bool tem(const char *nome) const { return filho(nome).existe(); }
    QString obrigatorio(const char *nome) const
    {
        const QString t = texto(nome);
        if (t.isEmpty())
            throw erroAusente(caminhoDe(nome));
        return t;
    }
    // A whole number; an absent element gives `ausente` when it is allowed.
    int inteiro(const char *nome, std::optional<int> ausente = std::nullopt) const
    {
        if (!tem(nome) && ausente)
            return *ausente;
        const QString t = texto(nome);
        if (t.isEmpty())
            throw erroAusente(caminhoDe(nome));
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok)
            throw erroValor(caminhoDe(nome), t, "um número inteiro");
        return v;
    }
    // An empty or absent value is 0.
    Decimal decimal(const char *nome) const
    {
        const QString t = texto(nome);
        if (t.isEmpty())
            return Decimal();
        const auto v = Decimal::parseXml(t);
        if (!v)
            throw erroValor(caminhoDe(nome), t, "um número");
        return *v;
    }
    // "YYYY-MM-DDThh:mm:ss" and the time zone, as the invoice's date edit and
    // time picker take it ("dd/mm/yyyy hh:nn:ss"); the zone is dropped.
    SqlValue dataHora(const char *nome, bool obrigatoria) const
    {
        const QString t = texto(nome);
        if (t.isEmpty()) {
            if (obrigatoria)
                throw erroAusente(caminhoDe(nome));
            return SqlValue();
        }
        const QDateTime d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (t.size() < 19 || !d.isValid())
            throw erroValor(caminhoDe(nome), t, "uma data e hora");
        return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }

private:
    No m_no;
    QString m_caminho;
};

// The document of the first element present, or the second.
QString documento(const Grupo &g, const char *primeiro, const char *segundo)
{
    const QString a = g.texto(primeiro);
    return a.isEmpty() ? g.texto(segundo) : a;
}

// Country: an absent cPais in a Brazilian address is Brazil; present, it must be a number.
void pais(const Grupo &ender, int &codigo, QString &nome)
{
    codigo = ender.inteiro("cPais", 1058);
    nome = ender.tem("xPais") ? ender.texto("xPais") : QStringLiteral("Brasil");
}

Emitente lerEmitente(const Grupo &gEmit)
{
    Emitente e;
    e.NOME_CONTRIBUINTE = gEmit.obrigatorio("xNome");
    e.NOME_FANTASIA = gEmit.texto("xFant");
    e.CGC = documento(gEmit, "CNPJ", "CPF");
    if (e.CGC.isEmpty())
        throw erroAusente(gEmit.caminhoDe("CNPJ"));
    e.INSC_EST = gEmit.texto("IE");
    e.CNAE = gEmit.texto("CNAE");
    e.INSC_MUNICIPAL = gEmit.texto("IM");
    e.CRT = gEmit.inteiro("CRT");
    const Grupo ender = gEmit.filho("enderEmit");
    if (!ender.existe())
        throw erroAusente(ender.caminho());
    e.LOGRADOURO = ender.texto("xLgr");
    // The register keeps the issuer's number as a whole number.
    e.NRO = QString::number(ender.inteiro("nro", 0));
    e.COMPLEMENTO = ender.texto("xCpl");
    e.BAIRRO = ender.texto("xBairro");
    e.CEP = ender.texto("CEP");
    e.TELEFONE = ender.texto("fone");
    e.MUNICIPIO = ender.texto("xMun");
    e.COD_MUNICIPIO = ender.inteiro("cMun");
    e.UF = ender.obrigatorio("UF");
    e.COD_UF = CodigoUfIbge(e.UF);
    pais(ender, e.COD_PAIS, e.PAIS);
    e.EMAIL = QStringLiteral("nfe@emitente.invalid");
    e.SERIE_NF = QStringLiteral("1");
    e.MODELO_NF = QStringLiteral("55");
    return e;
}

Cliente lerDestinatario(const Grupo &dest)
{
    Cliente c;
    c.TIPO = QStringLiteral("C");
    c.CGCCPF = documento(dest, "CNPJ", "CPF");
    c.NOME = dest.obrigatorio("xNome");
    c.INSCEST = dest.texto("IE");
    c.INDIE_CLIENTE = PosicaoIndicadorIE(dest.inteiro("indIEDest", 9));
    c.EMAIL = dest.texto("email");
    const Grupo ender = dest.filho("enderDest");
    if (!ender.existe())
        throw erroAusente(ender.caminho());
    c.ENDERECO = ender.texto("xLgr");
    c.NRO = ender.texto("nro");
    c.REFERENCIA = ender.texto("xCpl");
    c.BAIRRO = ender.texto("xBairro");
    c.CEP = ender.texto("CEP");
    c.FONE = ender.texto("fone");
    c.CIDADE = ender.texto("xMun");
    c.COD_CIDADE = ender.inteiro("cMun");
    c.UF = ender.obrigatorio("UF");
    c.COD_UF = c.UF == QLatin1String("EX") ? 99 : CodigoUfIbge(c.UF);
    pais(ender, c.COD_PAIS, c.PAIS);
    return c;
}

// ---- items

// The ICMS groups of layout 4.00, to name the one an item holds.
const char *const GruposIcms[] = {"ICMS00",    "ICMS02",    "ICMS10",    "ICMS15",    "ICMS20",    "ICMS30",
                                  "ICMS40",    "ICMS51",    "ICMS53",    "ICMS60",    "ICMS61",    "ICMS70",
                                  "ICMS90",    "ICMSPart",  "ICMSST",    "ICMSSN101", "ICMSSN102", "ICMSSN201",
                                  "ICMSSN202", "ICMSSN500", "ICMSSN900"};

// The first group present under `pai` among `nomes`; empty when none.
QString grupoPresente(const Grupo &pai, std::initializer_list<const char *> nomes)
{
    for (const char *n : nomes)
        if (pai.filho(n).preenchido())
            return QLatin1String(n);
    return {};
}

QString grupoIcmsPresente(const Grupo &icms)
{
    for (const char *n : GruposIcms)
        if (icms.filho(n).preenchido())
            return QLatin1String(n);
    return {};
}

int codigoOuZero(const Grupo &g, const char *nome)
{
    return g.texto(nome).isEmpty() ? 0 : g.inteiro(nome);
}

// Reads one item; returns the reason it cannot be taken (empty when it is).
QString lerItem(const Grupo &det, int posicao, ItemImportado &saida)
{
    const Grupo prod = det.filho("prod");
    if (!prod.existe())
        throw erroAusente(prod.caminho());
    ItemPedido &i = saida.item;
    saida.numero = det.no()->HasAttribute(QStringLiteral("nItem")) ? det.no()->Attribute(QStringLiteral("nItem")).toInt()
                                                                   : posicao + 1;
    if (saida.numero <= 0)
        saida.numero = posicao + 1;
    i.referencia = prod.texto("cProd");
    i.produto = prod.texto("xProd");
    i.unidade = prod.texto("uCom");
    i.ean = prod.texto("cEAN");
    i.ncm = prod.texto("NCM");
    i.cest = prod.texto("CEST");
    const QString cfop = prod.texto("CFOP");
    bool cfopOk = false;
    i.cfop = cfop.toInt(&cfopOk);
    if (!cfop.isEmpty() && !cfopOk)
        throw erroValor(prod.caminhoDe("CFOP"), cfop, "um número inteiro");
    const Decimal quantidade = prod.decimal("qCom");
    const Decimal unitario = prod.decimal("vUnCom");
    i.quantidade = quantidade;
    i.valorUnitario = unitario;
    i.valorUnitCom = unitario;
    const Decimal bruto = quantidade * unitario;
    i.subtotal = quantidade.multipliedBy(unitario, 2);
    i.valorDesconto = prod.decimal("vDesc");
    i.valorOutros = prod.decimal("vOutro");
    if (!bruto.isZero())
        i.percDesconto = (i.valorDesconto * Decimal::fromInt(100)).dividedBy(bruto, 4).value_or(Decimal());
    (void)prod.decimal("vProd");   // checked: the item's value is qCom x vUnCom
    i.valorTotTrib = Decimal();

    const Grupo imposto = det.filho("imposto");
    QStringList motivos;

    // ICMS
    const Grupo icms = imposto.filho("ICMS");
    const QString grupoIcms = grupoIcmsPresente(icms);
    const Grupo gi = icms.filho(grupoIcms.toLatin1().constData());
    const auto origem = [&] { return codigoOuZero(gi, "orig"); };
    bool grupoIcmsAceito = true;
    if (grupoIcms == QLatin1String("ICMS00") || grupoIcms == QLatin1String("ICMS10")) {
        i.sitIcms = gi.texto("CST").isEmpty() ? grupoIcms.mid(4) : gi.texto("CST");
        i.origem = origem();
        i.modalidadeIcms = codigoOuZero(gi, "modBC");
        i.baseIcms = gi.decimal("vBC");
        i.aliquotaIcms = gi.decimal("pICMS");
        i.valorIcms = gi.decimal("vICMS");
    } else if (grupoIcms == QLatin1String("ICMSSN101") || grupoIcms == QLatin1String("ICMSSN102")) {
        i.sitIcms = gi.texto("CSOSN").isEmpty() ? grupoIcms.mid(6) : gi.texto("CSOSN");
        i.origem = origem();
        i.modalidadeIcms = 0;
    } else if (grupoIcms == QLatin1String("ICMSSN900")) {
        i.sitIcms = gi.texto("CSOSN").isEmpty() ? QStringLiteral("900") : gi.texto("CSOSN");
        i.origem = origem();
        i.modalidadeIcms = codigoOuZero(gi, "modBC");
        i.baseIcms = gi.decimal("vBC");
        i.aliquotaIcms = gi.decimal("pICMS");
        i.valorIcms = gi.decimal("vICMS");
    } else if (grupoIcms == QLatin1String("ICMSSN202")) {
        i.sitIcms = gi.texto("CSOSN").isEmpty() ? QStringLiteral("202") : gi.texto("CSOSN");
        i.origem = origem();
    } else {
        grupoIcmsAceito = false;
        motivos << (grupoIcms.isEmpty() ? QStringLiteral("sem grupo de ICMS")
                                        : QStringLiteral("grupo de ICMS %1 não aceito").arg(grupoIcms));
    }

    // The ICMS by substitution the groups with it carry.
    if (grupoIcmsAceito && gi.tem("modBCST")) {
        i.modalidadeIcmsSt = codigoOuZero(gi, "modBCST");
        i.margemIcmsSt = gi.decimal("pMVAST");
        i.reducaoIcmsSt = gi.decimal("pRedBCST");
        i.baseIcmsSt = gi.decimal("vBCST");
        i.aliquotaIcmsSt = gi.decimal("pICMSST");
        i.valorIcmsSt = gi.decimal("vICMSST");
    }

    // PIS and COFINS
    const auto contribuicao = [&](const char *tag, const char *aliq, const char *outr, QString &situacao,
                                  Decimal &base, Decimal &aliquota, Decimal &valor, const char *campoAliquota,
                                  const char *campoValor) {
        const Grupo g = imposto.filho(tag);
        const QString aceito = grupoPresente(g, {aliq, outr});
        if (aceito.isEmpty()) {
            QString nome;
            for (const char *n : {"Aliq", "Qtde", "NT", "Outr", "SN"}) {
                const QByteArray grupo = QByteArray(tag) + n;
                if (g.filho(grupo.constData()).preenchido())
                    nome = QString::fromLatin1(grupo);
            }
            motivos << (nome.isEmpty() ? QStringLiteral("sem grupo de %1").arg(QLatin1String(tag))
                                       : QStringLiteral("grupo de %1 %2 não aceito").arg(QLatin1String(tag), nome));
            return;
        }
        const Grupo a = g.filho(aceito.toLatin1().constData());
        situacao = a.texto("CST").isEmpty() ? QStringLiteral("0") : a.texto("CST");
        base = a.decimal("vBC");
        aliquota = a.decimal(campoAliquota);
        valor = a.decimal(campoValor);
    };
    contribuicao("PIS", "PISAliq", "PISOutr", i.sitPis, i.basePis, i.aliquotaPis, i.valorPis, "pPIS", "vPIS");
    contribuicao("COFINS", "COFINSAliq", "COFINSOutr", i.sitCofins, i.baseCofins, i.aliquotaCofins, i.valorCofins,
                 "pCOFINS", "vCOFINS");

    // IPI: only the taxed group; an item without it carries no IPI.
    const Grupo ipi = imposto.filho("IPI");
    const Grupo trib = ipi.filho("IPITrib");
    if (trib.preenchido()) {
        i.sitIpi = trib.texto("CST").isEmpty() ? QStringLiteral("0") : trib.texto("CST");
        i.codEnqIpi = ipi.texto("cEnq").isEmpty() ? QStringLiteral("0") : ipi.texto("cEnq");
        i.baseIpi = trib.decimal("vBC");
        i.aliquotaIpi = trib.decimal("pIPI");
        i.valorIpi = trib.decimal("vIPI");
    }

    // Import tax
    const Grupo ii = imposto.filho("II");
    if (ii.preenchido()) {
        i.baseII = ii.decimal("vBC");
        i.despesaAduaneira = ii.decimal("vDespAdu");
        i.valorII = ii.decimal("vII");
        i.valorIof = ii.decimal("vIOF");
    }

    // What the item form requires before an item is added.
    const auto falta = [&](bool vazio, const char *elemento) {
        if (vazio)
            motivos << QStringLiteral("%1 vazio").arg(QLatin1String(elemento));
    };
    falta(i.referencia.isEmpty(), "cProd");
    falta(i.produto.isEmpty(), "xProd");
    falta(i.ncm.isEmpty(), "NCM");
    falta(i.unidade.isEmpty(), "uCom");
    falta(!cfopOk, "CFOP");
    falta(i.quantidade.isZero(), "qCom");
    falta(i.valorUnitario.isZero(), "vUnCom");

    Produto &p = saida.produto;
    p.NOME = i.produto;
    p.REFERENCIA = i.referencia;
    p.EAN = i.ean;
    p.NCM = i.ncm;
    p.APR_UND = i.unidade;
    p.PRC_VENDA = TextoValorProduto(unitario);
    p.ALIQUOTA_IPI = TextoValorProduto(i.aliquotaIpi);
    p.ALIQUOTA_ICMS = TextoValorProduto(i.aliquotaIcms);
    p.ALIQUOTA_COFINS = TextoValorProduto(i.aliquotaCofins);
    p.CEST = i.cest;
    return motivos.join(QStringLiteral(", "));
}

// The text of the payment page's list whose code is `codigo`; empty when none.
QString textoDoCodigo(const QStringList &lista, const QString &codigo)
{
    for (const QString &t : lista)
        if (t.startsWith(codigo + QStringLiteral(" - ")))
            return t;
    return {};
}

// ---- the whole document

void lerCabecalho(const Grupo &inf, ImportacaoNFe &r)
{
    CamposNota &c = r.cabecalho;
    const Grupo ide = inf.filho("ide");
    if (!ide.existe())
        throw erroAusente(ide.caminho());
    c.insert(QStringLiteral("UF_EMITENTE_NFE"), qint64(ide.inteiro("cUF")));
    c.insert(QStringLiteral("NATUREZA_OP"), ide.texto("natOp"));
    c.insert(QStringLiteral("MODELO_NF"), qint64(ide.inteiro("mod")));
    c.insert(QStringLiteral("SERIE_NF"), qint64(ide.inteiro("serie")));
    c.insert(QStringLiteral("DATAHORA_EMISSAO"), ide.dataHora("dhEmi", true));
    c.insert(QStringLiteral("DATAHORA_SAIDAENTRADA"), ide.dataHora("dhSaiEnt", false));
    c.insert(QStringLiteral("TP_NF"), qint64(ide.inteiro("tpNF")));
    r.idDest = ide.inteiro("idDest");
    c.insert(QStringLiteral("IDDEST"), qint64(r.idDest));
    c.insert(QStringLiteral("TIPO_EMIS_NFE"), qint64(ide.inteiro("tpEmis")));
    c.insert(QStringLiteral("COD_MUNFG"), qint64(ide.inteiro("cMunFG")));
    c.insert(QStringLiteral("FIN_NFE"), qint64(ide.inteiro("finNFe", 1)));
    c.insert(QStringLiteral("INDFINAL"), qint64(ide.inteiro("indFinal", 0)));
    c.insert(QStringLiteral("INDPRESS"), qint64(ide.inteiro("indPres", 9)));

    const Emitente &e = r.emitente;
    c.insert(QStringLiteral("NOME_EMITENTE"), e.NOME_CONTRIBUINTE);
    c.insert(QStringLiteral("NOME_FANTASIA_EMITENTE"), e.NOME_FANTASIA);
    c.insert(QStringLiteral("CNPJ_EMITENTE"), e.CGC);
    c.insert(QStringLiteral("IE_EMITENTE"), e.INSC_EST);
    c.insert(QStringLiteral("IM_EMITENTE"), e.INSC_MUNICIPAL);
    c.insert(QStringLiteral("CNAE_EMITENTE"), e.CNAE);
    c.insert(QStringLiteral("FONE_EMITENTE"), e.TELEFONE);
    c.insert(QStringLiteral("CRT_EMITENTE"), qint64(e.CRT));
    const Cliente &d = r.destinatario;
    c.insert(QStringLiteral("NOME_DESTINATARIO"), d.NOME);
    c.insert(QStringLiteral("CNPJ_DESTINATARIO"), d.CGCCPF);
    c.insert(QStringLiteral("IE_DESTINATARIO"), d.INSCEST);
    c.insert(QStringLiteral("FONE_DESTINATARIO"), d.FONE);
    c.insert(QStringLiteral("EMAIL_DESTINATARIO"), d.EMAIL);
    c.insert(QStringLiteral("INDIE_DESTINATARIO"), qint64(CodigoIndicadorIE(d.INDIE_CLIENTE)));

    // Transport
    const Grupo transp = inf.filho("transp");
    const Grupo transporta = transp.filho("transporta");
    const Grupo veiculo = transp.filho("veicTransp");
    c.insert(QStringLiteral("TRANSP_FRETE_CONTA"), qint64(transp.inteiro("modFrete", 9)));
    c.insert(QStringLiteral("TRANSP_NOME"), transporta.texto("xNome"));
    c.insert(QStringLiteral("TRANSP_CNPJ_CPF"), documento(transporta, "CPF", "CNPJ"));
    c.insert(QStringLiteral("TRANSP_IE"), transporta.texto("IE"));
    c.insert(QStringLiteral("TRANSP_ENDER"), transporta.texto("xEnder"));
    c.insert(QStringLiteral("TRANSP_MUNICIPIO"), transporta.texto("xMun"));
    c.insert(QStringLiteral("TRANSP_UF"), transporta.texto("UF"));
    c.insert(QStringLiteral("TRANSP_PLACA_VEICULO"), veiculo.texto("placa"));
    c.insert(QStringLiteral("TRANSP_UF_VEICULO"), veiculo.texto("UF"));
    const Grupo vol = transp.filho("vol");   // the first volume
    // Whole numbers in the invoice; absent, nothing.
    const auto inteiroOuNada = [](const Grupo &g, const char *nome) -> SqlValue {
        return g.texto(nome).isEmpty() ? SqlValue() : SqlValue(qint64(g.inteiro(nome)));
    };
    c.insert(QStringLiteral("TRANSP_QNT"), inteiroOuNada(vol, "qVol"));
    c.insert(QStringLiteral("TRANSP_ESPECIE"), vol.texto("esp"));
    c.insert(QStringLiteral("TRANSP_MARCA"), vol.texto("marca"));
    c.insert(QStringLiteral("TRANSP_NRO"), inteiroOuNada(vol, "nVol"));
    c.insert(QStringLiteral("TRANSP_PESO_B"), vol.decimal("pesoB"));
    c.insert(QStringLiteral("TRANSP_PESO_L"), vol.decimal("pesoL"));
    const QString docTransp = documento(transporta, "CNPJ", "CPF");
    if (!docTransp.isEmpty()) {
        r.temTransportadora = true;
        Cliente &t = r.transportadora;
        t.TIPO = QStringLiteral("T");
        t.NOME = transporta.texto("xNome");
        t.CGCCPF = docTransp;
        t.INSCEST = transporta.texto("IE");
        t.ENDERECO = transporta.texto("xEnder");
        t.CIDADE = transporta.texto("xMun");
        t.UF = transporta.texto("UF");
        t.COD_UF = t.UF.isEmpty() ? 0 : CodigoUfIbge(t.UF);
        if (t.COD_UF < 0)
            t.COD_UF = 0;
    }

    // Billing
    const Grupo cobr = inf.filho("cobr");
    const Grupo fat = cobr.filho("fat");
    c.insert(QStringLiteral("NUMERO_FATURA"), fat.texto("nFat"));
    c.insert(QStringLiteral("VALOR_ORIGINAL_FATURA"), fat.decimal("vOrig"));
    c.insert(QStringLiteral("VALOR_DESCONTO_FATURA"), fat.decimal("vDesc"));
    c.insert(QStringLiteral("VALOR_LIQUIDO_FATURA"), fat.decimal("vLiq"));
    if (cobr.existe()) {
        auto lista = std::dynamic_pointer_cast<IXMLCobr>(cobr.no());
        for (int k = 0; lista && k < lista->Get_dup()->Count(); ++k) {
            const Grupo dup(lista->Get_dup()->Get_Item(k), cobr.caminhoDe("dup"));
            Duplicata parcela;
            parcela.numero = dup.texto("nDup");
            const QString venc = dup.texto("dVenc");
            if (!venc.isEmpty()) {
                parcela.vencimento = QDate::fromString(venc, QStringLiteral("yyyy-MM-dd"));
                if (!parcela.vencimento.isValid())
                    throw erroValor(dup.caminhoDe("dVenc"), venc, "uma data");
            }
            parcela.valor = dup.decimal("vDup");
            r.duplicatas.push_back(parcela);
        }
    }

    // Payment
    const Grupo pag = inf.filho("pag");
    c.insert(QStringLiteral("VALOR_TROCO"), pag.decimal("vTroco"));
    if (auto p = std::dynamic_pointer_cast<IXMLPag>(pag.no())) {
        for (int k = 0; k < p->Get_detPag()->Count(); ++k) {
            const Grupo det(p->Get_detPag()->Get_Item(k), pag.caminhoDe("detPag"));
            const Grupo card = det.filho("card");
            Pagamento g;
            g.codIndPag = det.texto("indPag");
            g.formaPagamento = textoDoCodigo(FormasPagamento(), g.codIndPag);
            g.codPagamento = det.obrigatorio("tPag");
            g.meioPagamento = textoDoCodigo(MeiosPagamento(), g.codPagamento);
            if (g.meioPagamento.isEmpty())
                g.meioPagamento = g.codPagamento;
            g.valor = det.decimal("vPag");
            if (card.existe()) {
                g.tipoIntegracao = card.texto("tpIntegra");
                g.cnpjCredenciadora = card.texto("CNPJ");
                g.codBandeira = card.texto("tBand");
                g.numAutorizacao = card.texto("cAut");
            }
            r.pagamentos.push_back(g);
        }
    }

    // Totals the items do not give
    r.frete = inf.filho("total").filho("ICMSTot").decimal("vFrete");

    const Grupo adic = inf.filho("infAdic");
    c.insert(QStringLiteral("INFADFISCO"), adic.texto("infAdFisco"));
    c.insert(QStringLiteral("INFO_COMPLEMENTAR"), adic.texto("infCpl"));
}

void lerDocumento(const std::shared_ptr<IXMLTNFe> &nfe, ImportacaoNFe &r)
{
    const Grupo raiz(nfe, QStringLiteral("NFe"));
    const Grupo inf = raiz.filho("infNFe");
    if (!inf.existe())
        throw erroAusente(inf.caminho());
    const QString id = inf.no()->HasAttribute(QStringLiteral("Id")) ? inf.no()->Attribute(QStringLiteral("Id")) : QString();
    static const QRegularExpression formaId(QStringLiteral("^NFe[0-9]{44}$"));
    if (!formaId.match(id).hasMatch())
        throw erroValor(inf.caminho() + QStringLiteral("/@Id"), id, "\"NFe\" seguido dos 44 dígitos da chave");
    r.chave = id.mid(3);

    // A distribution file's protocol must be this NF-e's.
    const No documentoRaiz = nfe->OwnerDocument()->DocumentElement();
    if (documentoRaiz && documentoRaiz->LocalName() == QLatin1String("nfeProc")) {
        const Grupo proc(documentoRaiz, QStringLiteral("nfeProc"));
        const QString chaveProtocolo = proc.filho("protNFe").filho("infProt").texto("chNFe");
        if (chaveProtocolo != r.chave)
            throw ErroImportacao(
                QStringLiteral("O protocolo do arquivo (nfeProc/protNFe/infProt/chNFe \"%1\") não é o da NF-e de chave "
                               "%2: nada foi importado.")
                    .arg(chaveProtocolo, r.chave));
    }

    const Grupo gEmit = inf.filho("emit");
    if (!gEmit.existe())
        throw erroAusente(gEmit.caminho());
    r.emitente = lerEmitente(gEmit);
    const Grupo dest = inf.filho("dest");
    if (!dest.existe())
        throw ErroImportacao(QStringLiteral("O arquivo não tem destinatário (NFe/infNFe/dest): nada foi importado."));
    r.destinatario = lerDestinatario(dest);
    lerCabecalho(inf, r);

    auto lista = std::dynamic_pointer_cast<IXMLInfNFe>(inf.no());
    const int total = lista->Get_det()->Count();
    if (total == 0)
        throw erroAusente(inf.caminhoDe("det"));
    QSet<QString> codigos;
    r.itens.reserve(total);
    for (int k = 0; k < total; ++k) {
        const Grupo det(lista->Get_det()->Get_Item(k), inf.caminhoDe("det") + QStringLiteral("[%1]").arg(k + 1));
        ItemImportado item;
        QString motivo = lerItem(det, k, item);
        if (motivo.isEmpty() && codigos.contains(item.item.referencia))
            motivo = QStringLiteral("produto já adicionado em outro item");
        if (!motivo.isEmpty()) {
            r.recusados << QStringLiteral("%1: %2.").arg(NomeItemImportado(item), motivo);
            continue;
        }
        codigos.insert(item.item.referencia);
        r.itens.push_back(std::move(item));
    }
}

} // namespace

QString NomeItemImportado(const ItemImportado &i)
{
    return QStringLiteral("Item %1 (%2 - %3)").arg(i.numero).arg(i.item.referencia, i.item.produto);
}

ImportacaoNFe LerImportacaoNFe(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    if (!info.isFile())
        throw ErroImportacao(QStringLiteral("O arquivo \"%1\" não existe ou não é um arquivo comum.").arg(arquivo));
    if (info.size() > TamanhoMaximoImportacao)
        throw ErroImportacao(QStringLiteral("O arquivo \"%1\" tem %2 MB; uma NF-e importada tem no máximo %3 MB.")
                                 .arg(arquivo)
                                 .arg(info.size() / (1024 * 1024))
                                 .arg(TamanhoMaximoImportacao / (1024 * 1024)));
    ImportacaoNFe r;
    try {
        lerDocumento(AbrirDocumentoNFe(arquivo), r);
    } catch (const XmlError &e) {
        throw ErroImportacao(QStringLiteral("O arquivo \"%1\" não é uma NF-e que se possa importar: %2")
                                 .arg(arquivo, QString::fromUtf8(e.what())));
    }
    return r;
}
