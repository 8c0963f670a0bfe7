#include "core/helpers/Texto.h"
#include "core/notas/Contingencia.h"
#include "transmission/geracao/MontagemNFe.h"
#include "transmission/geracao/Tratamentos.h"

namespace {

using Tratamento::numero;
using Tratamento::texto;

} // namespace

QString codigoNumericoDoc(const ContextoMontagem &c)
{
    return PreencherZerosEsquerda(numero(c.codigoNumerico, 8), 8);
}

QString numeroNotaDoc(const ContextoMontagem &c)
{
    return numero(c.numeroNota, 9);
}

QString digitoDoc(const ContextoMontagem &c)
{
    return numero(c.digito, 1);
}

namespace {

void montarIde(IXMLIde &ide, const ContextoMontagem &c)
{
    const Registro &p = c.nota.pedido;
    ide.Set_cUF(numero(p.texto(col("COD_UF_EMITENTE")), 2));
    ide.Set_cNF(codigoNumericoDoc(c));
    ide.Set_natOp(texto(p.texto(col("NATUREZA_OP")), 60));
    ide.Set_mod(numero(p.texto(col("MODELO_NF")), 2));
    ide.Set_serie(serieSemZeros(c.serie));
    ide.Set_nNF(numeroNotaDoc(c));
    ide.Set_dhEmi(Tratamento::dataHora(p.dataHora(col("DATAHORA_EMISSAO"))));
    ide.Set_dhSaiEnt(Tratamento::dataHora(p.dataHora(col("DATAHORA_SAIDAENTRADA"))));
    ide.Set_tpNF(p.texto(col("TP_NF")));
    ide.Set_idDest(numero(p.texto(col("IDDEST")), 1));
    if (!p.vazio(col("COD_MUNFG")))
        ide.Set_cMunFG(numero(p.texto(col("COD_MUNFG")), 7));
    ide.Set_tpImp(numero(p.texto(col("TIPO_IMP_DANFE")), 1));
    const QString tpEmis = numero(p.texto(col("TIPO_EMIS_NFE")), 1);
    ide.Set_tpEmis(tpEmis);
    ide.Set_cDV(digitoDoc(c));
    ide.Set_tpAmb(QString::number(c.codigoAmbiente));
    ide.Set_finNFe(numero(p.texto(col("FIN_NFE")), 1));
    ide.Set_indFinal(numero(p.texto(col("INDFINAL")), 1));
    const QString presenca = numero(p.texto(col("INDPRESS")), 1);
    ide.Set_indPres(presenca);
    // A sale not made in person is always the issuer's own: no platform of
    // an intermediary takes part in the invoices of this program.
    if (presenca == u"2" || presenca == u"3" || presenca == u"4" || presenca == u"9")
        ide.Set_indIntermed(QStringLiteral("0"));
    ide.Set_procEmi(QStringLiteral("0"));
    ide.Set_verProc(QStringLiteral("1.00"));
    // A contingency form carries when the invoice was first sent in it and
    // why; a normal emission never does.
    if (Contingencia::comEntrada(tpEmis.toInt())) {
        ide.Set_dhCont(Tratamento::dataHora(p.dataHora(col("DHCONT"))));
        ide.Set_xJust(texto(p.texto(col("XJUST")), Contingencia::JustificativaMaxima));
    }

    for (const Registro &r : c.nota.referenciadas) {
        auto ref = ide.Get_NFref()->Add();
        if (r.inteiro(col("TIPO_DOC")) != 2) {
            ref->Set_refNFe(numero(r.texto(col("CHAVE_ACESSO")), 44));
            continue;
        }
        auto nf = ref->Get_refNF();
        nf->Set_cUF(numero(r.texto(col("COD_UF")), 2));
        nf->Set_AAMM(numero(r.texto(col("ANO_MES")), 4));
        nf->Set_CNPJ(numero(documentoLimpo(r.texto(col("CNPJ"))), 14));
        nf->Set_mod(numero(r.texto(col("MODELO_DOC")), 2));
        nf->Set_serie(serieSemZeros(numero(r.texto(col("SERIE")), 3)));
        nf->Set_nNF(numero(r.texto(col("NUM_NF")), 9));
    }
}

void montarEmit(IXMLEmit &emitente, const ContextoMontagem &c)
{
    const Registro &p = c.nota.pedido;
    const QString &documento = c.documentoEmitente;
    if (documento.size() == 14)
        emitente.Set_CNPJ(numero(documento, 14));
    else if (!documento.isEmpty())
        emitente.Set_CPF(numero(documento, 11));
    emitente.Set_xNome(c.codigoAmbiente == 2 ? QLatin1String(NomeHomologacao)
                                             : texto(p.texto(col("NOME_EMITENTE")), 60));
    if (!p.vazio(col("NOME_FANTASIA_EMITENTE")))
        emitente.Set_xFant(texto(p.texto(col("NOME_FANTASIA_EMITENTE")), 60));
    auto ender = emitente.Get_enderEmit();
    ender->Set_xLgr(texto(p.texto(col("ENDERECO_EMITENTE")), 60));
    ender->Set_nro(texto(p.texto(col("NRO_EMITENTE")), 60));
    if (!p.vazio(col("COMPLEMENTO_EMITENTE")))
        ender->Set_xCpl(texto(p.texto(col("COMPLEMENTO_EMITENTE")), 60));
    ender->Set_xBairro(texto(p.texto(col("BAIRRO_EMITENTE")), 60));
    ender->Set_cMun(numero(p.texto(col("COD_MUN_EMITENTE")), 7));
    ender->Set_xMun(texto(p.texto(col("CIDADE_EMITENTE")), 60));
    ender->Set_UF(texto(p.texto(col("UF_EMITENTE")), 2));
    if (const QString cep = cepLimpo(p.texto(col("CEP_EMITENTE"))); !cep.isEmpty())
        ender->Set_CEP(numero(cep, 8));
    ender->Set_cPais(numero(p.texto(col("COD_PAIS_EMITENTE")), 4));
    ender->Set_xPais(texto(p.texto(col("PAIS_EMITENTE")), 60));
    if (!p.vazio(col("FONE_EMITENTE")))
        ender->Set_fone(numero(p.texto(col("FONE_EMITENTE")), 14));
    emitente.Set_IE(texto(inscricaoLimpa(p.texto(col("IE_EMITENTE"))), 14));
    // CNAE follows IM in the municipal group and has no place without it: an
    // invoice stored with a CNAE and no municipal registration leaves it out.
    if (!p.vazio(col("IM_EMITENTE"))) {
        emitente.Set_IM(numero(p.texto(col("IM_EMITENTE")), 14));
        if (!p.vazio(col("CNAE_EMITENTE")))
            emitente.Set_CNAE(texto(p.texto(col("CNAE_EMITENTE")), 7));
    }
    emitente.Set_CRT(numero(p.texto(col("CRT_EMITENTE")), 1));
}

void montarDest(IXMLDest &dest, const ContextoMontagem &c)
{
    const Registro &p = c.nota.pedido;
    const QString documento = documentoLimpo(p.texto(col("CNPJ_DESTINATARIO")));
    const bool estrangeiro = p.texto(col("UF_DESTINATARIO")) == QLatin1String("EX");
    if (estrangeiro)
        (void)dest.Get_idEstrangeiro(); // present and empty: the recipient's foreign document is not kept
    else if (documento.size() == 14)
        dest.Set_CNPJ(texto(documento, 14));
    else if (!documento.isEmpty())
        dest.Set_CPF(texto(documento, 11));
    dest.Set_xNome(c.codigoAmbiente == 2 ? QLatin1String(NomeHomologacao)
                                         : texto(p.texto(col("NOME_DESTINATARIO")), 60));
    auto ender = dest.Get_enderDest();
    ender->Set_xLgr(texto(p.texto(col("ENDERECO_DESTINATARIO")), 60));
    ender->Set_nro(texto(p.texto(col("NRO_DESTINATARIO")), 60));
    if (!p.vazio(col("COMPLEMENTO_DESTINATARIO")))
        ender->Set_xCpl(texto(p.texto(col("COMPLEMENTO_DESTINATARIO")), 60));
    ender->Set_xBairro(texto(p.texto(col("BAIRRO_DESTINATARIO")), 60));
    const QString municipio = p.texto(col("COD_MUN_DESTINATARIO"));
    ender->Set_cMun(numero(municipio == QLatin1String("0") ? QStringLiteral("9999999") : municipio, 7));
    const QString cidade = p.texto(col("CIDADE_DESTINATARIO"));
    ender->Set_xMun(texto(cidade.isEmpty() ? QStringLiteral("Exterior") : cidade, 60));
    ender->Set_UF(texto(p.texto(col("UF_DESTINATARIO")), 2));
    if (const QString cep = cepLimpo(p.texto(col("CEP_DESTINATARIO"))); !cep.isEmpty())
        ender->Set_CEP(numero(cep, 8));
    ender->Set_cPais(numero(p.texto(col("COD_PAIS_DESTINATARIO")), 4));
    ender->Set_xPais(texto(p.texto(col("PAIS_DESTINATARIO")), 60));
    if (!p.vazio(col("FONE_DESTINATARIO")))
        ender->Set_fone(numero(p.texto(col("FONE_DESTINATARIO")), 14));
    if (!p.vazio(col("INDIE_DESTINATARIO")))
        dest.Set_indIEDest(numero(p.texto(col("INDIE_DESTINATARIO")), 1));
    if (texto(p.texto(col("INDIE_DESTINATARIO")), 60) == QLatin1String("1") && !estrangeiro &&
        !inscricaoLimpa(p.texto(col("IE_DESTINATARIO"))).isEmpty())
        dest.Set_IE(numero(inscricaoLimpa(p.texto(col("IE_DESTINATARIO"))), 14));
    if (!p.vazio(col("EMAIL_DESTINATARIO")))
        dest.Set_email(texto(p.texto(col("EMAIL_DESTINATARIO")), 60));
}

// retirada and entrega: the same rows over columns ending in `sufixo`.
void montarLocal(IXMLTLocal &local, const Registro &p, const QString &sufixo)
{
    auto c = [&](const char *nome) { return p.texto(QLatin1String(nome) + sufixo); };
    // Cleaned like autXML's: a CPF typed with its punctuation fills the
    // 14-character column and would otherwise be written as a CNPJ with dots.
    const QString documento = documentoLimpo(c("CPFCNPJ_").trimmed());
    if (documento.size() == 14)
        local.Set_CNPJ(texto(documento, 14));
    else if (documento.size() == 11)
        local.Set_CPF(texto(documento, 11));
    local.Set_xLgr(texto(c("LOGRADOURO_"), 60));
    local.Set_nro(texto(c("NUMERO_"), 60));
    if (!c("COMPLEMENTO_").isEmpty())
        local.Set_xCpl(texto(c("COMPLEMENTO_"), 60));
    local.Set_xBairro(texto(c("BAIRRO_"), 60));
    local.Set_cMun(numero(c("COD_MUN_"), 7));
    local.Set_xMun(texto(c("MUN_"), 60));
    local.Set_UF(texto(c("UF_"), 2));
}

} // namespace

QString serieSemZeros(const QString &serie)
{
    qsizetype i = 0;
    while (i < serie.size() && serie[i] == QLatin1Char('0'))
        ++i;
    return i == serie.size() ? QStringLiteral("0") : serie.mid(i);
}

void montarCabecalho(IXMLInfNFe &infNFe, const ContextoMontagem &c)
{
    const Registro &p = c.nota.pedido;
    montarIde(*infNFe.Get_ide(), c);
    montarEmit(*infNFe.Get_emit(), c);
    montarDest(*infNFe.Get_dest(), c);
    if (p.inteiro(col("END_RETIRADA_DIF")) == 1)
        montarLocal(*infNFe.Get_retirada(), p, QStringLiteral("RETIRADA"));
    if (p.inteiro(col("END_ENTREGA_DIF")) == 1)
        montarLocal(*infNFe.Get_entrega(), p, QStringLiteral("ENTREGA"));
    // Only a document to authorise makes an autXML: an empty one would name nobody.
    const QString autorizado = documentoLimpo(p.texto(col("AUTXML_CNPJCPF")).trimmed());
    if (autorizado.size() > 11)
        infNFe.Get_autXML()->Set_CNPJ(numero(autorizado, 14));
    else if (!autorizado.isEmpty())
        infNFe.Get_autXML()->Set_CPF(numero(autorizado, 11));
}

void escreverIdentidade(IXMLInfNFe &infNFe, const ContextoMontagem &c)
{
    infNFe.Set_Id(QStringLiteral("NFe") + c.chave);
    auto ide = infNFe.Get_ide();
    ide->Set_cNF(codigoNumericoDoc(c));
    ide->Set_nNF(numeroNotaDoc(c));
    ide->Set_cDV(digitoDoc(c));
    if (const QString numeroFatura = numeroFaturaPelaNota(c); !numeroFatura.isEmpty())
        infNFe.Get_cobr()->Get_fat()->Set_nFat(numeroFatura);
}
