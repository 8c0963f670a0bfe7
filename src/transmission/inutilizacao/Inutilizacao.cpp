/*
 * Voids a range of invoice numbers at the tax authority's service: it checks the request, writes
 * its XML, signs it, sends it and reads the answer. InutilizacaoNFE runs these steps in order and
 * stops at the first that fails; they hand over their work as files in numbered folders under the
 * month's folder. The values are normalised by one function, so the XML, the identifier and the
 * file names agree. Only an answer with status 102 reaches the database, where the voiding is
 * inserted and the matching invoices are marked in one commit.
 */
#include "transmission/inutilizacao/Inutilizacao.h"

#include "core/helpers/DataHora.h"
#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "messages/Mensagens.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlNode.h"
#include "transmission/comum/EnvioDireto.h"
#include "transmission/comum/NomesArquivos.h"
#include "transmission/comum/PassosComuns.h"
#include "transmission/comum/RespostaArquivo.h"
#include "transmission/signing/Assinatura.h"
#include "transmission/signing/EscolherCertificado.h"
#include "transmission/soap/ServicosNFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <stdexcept>

namespace {

// The largest number of nine digits, which is also the width a number has in the identifier.
constexpr qint64 MaiorNumeroNota = 999999999;

QString caminho(const QString &pasta, const QString &nome)
{
    return QDir(pasta).filePath(nome);
}

// Gives the number when it lies within the limits, else nothing. Only one to nine digits pass, so
// toLongLong cannot overflow and a sign or an empty text is refused. Leading zeros are accepted:
// "007" gives 7.
std::optional<qint64> inteiro(const QString &texto, qint64 minimo, qint64 maximo)
{
    static const QRegularExpression digitos(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    const QString t = texto.trimmed();
    if (!digitos.match(t).hasMatch())
        return std::nullopt;
    const qint64 v = t.toLongLong();
    if (v < minimo || v > maximo)
        return std::nullopt;
    return v;
}

QString justificativaDobrada(const QString &texto)
{
    QString t = texto;
    // The pair goes first, so a Windows line break becomes one blank; replacing its two characters
    // separately would leave two.
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return RemoverAcentos(t).trimmed();
}

// The values as the request carries them (the schema allows no leading zeros).
struct Valores {
    QString cnpj, modelo, serie, inicial, final_, ano, justificativa;
};

// Meant for a request ProblemaInutilizacao accepted: a number it would refuse becomes 0 here
// without a message. Going through a number removes leading zeros, so series "001" is sent as "1".
Valores valores(const PedidoInutilizacao &p)
{
    Valores v;
    v.cnpj = documentoLimpo(p.cnpj.trimmed());
    v.modelo = p.modelo.trimmed();
    v.serie = QString::number(inteiro(p.serie, 0, 999).value_or(0));
    v.inicial = QString::number(inteiro(p.numeroInicial, 1, MaiorNumeroNota).value_or(0));
    v.final_ = QString::number(inteiro(p.numeroFinal, 1, MaiorNumeroNota).value_or(0));
    v.ano = p.ano.trimmed();
    v.justificativa = justificativaDobrada(p.justificativa);
    return v;
}

// The first 19 characters end at the seconds, so the offset is dropped and the time is kept as the
// service wrote it: 14:30:00-03:00 stays 14:30:00. A text that does not parse gives an empty one.
QString dataHoraTexto(const QString &dh)
{
    const QDateTime d = QDateTime::fromString(dh.left(19), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// The invoices of that issuer, model and series numbered within the range.
int marcarInutilizadas(IBTransaction &transacao, const Valores &v)
{
    // The statement filters by model only. Number, series and issuer are compared below after
    // normalising, so a stored series "001" matches 1 and the CNPJ is compared in the form
    // documentoLimpo gives.
    IBQuery q(transacao);
    q.setSQL(u"select COD_PEDIDOS, NUM_NF, SERIE_NF, CNPJ_EMITENTE from PEDIDOS "
             u"where MODELO_NF = :MODELO_NF and NUM_NF is not null");
    q.ParamByName(u"MODELO_NF").AsString(v.modelo);
    q.Open();
    const qint64 inicial = v.inicial.toLongLong(), final_ = v.final_.toLongLong(), serie = v.serie.toLongLong();
    QList<int> codigos;
    for (; !q.Eof(); q.Next()) {
        const std::optional<qint64> numero = inteiro(q.FieldByName(u"NUM_NF").AsString(), 1, MaiorNumeroNota);
        const std::optional<qint64> serieNota = inteiro(q.FieldByName(u"SERIE_NF").AsString(), 0, 999);
        // An unreadable series holds no value, which differs from any number, so that invoice is
        // passed over like one out of the range.
        if (!numero || *numero < inicial || *numero > final_ || serieNota != serie)
            continue;
        if (documentoLimpo(q.FieldByName(u"CNPJ_EMITENTE").AsString().trimmed()) != v.cnpj)
            continue;
        codigos << q.FieldByName(u"COD_PEDIDOS").AsInteger();
    }
    // The codes are gathered and the query closed before the first update, so the rows are not
    // changed while they are still being read.
    q.Close();
    IBQuery u(transacao);
    u.setSQL(u"update PEDIDOS set STATUS = :STATUS where COD_PEDIDOS = :COD_PEDIDOS");
    for (const int codigo : std::as_const(codigos)) {
        u.ParamByName(u"STATUS").AsInteger(2);
        u.ParamByName(u"COD_PEDIDOS").AsInteger(codigo);
        u.ExecSQL();
    }
    // Counts the invoices that matched, including any that already had this status.
    return int(codigos.size());
}

// A voiding's files are marked with its identifier (state, year, CNPJ, model,
// series and range) and environment.
IdentidadeDocumento identidadeInutilizacao(const QString &id, int ambiente)
{
    // The prefix "ID" is left out, so the identity starts at the state code; an identifier without
    // it is taken whole.
    return {id.startsWith(QLatin1String("ID")) ? id.mid(2) : id, ambiente};
}

} // namespace

// Gives the message of the first problem found, or an empty text when the request can go on. It
// tests the values after the same clean-up valores applies, so what is accepted here is what will
// be sent.
QString ProblemaInutilizacao(const PedidoInutilizacao &p)
{
    static const QRegularExpression ano(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}")));
    static const QRegularExpression modelo(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}")));
    const QString just = justificativaDobrada(p.justificativa);
    // The length is that of the folded text: blanks at the ends do not count towards the 15, and a
    // Windows line break counts as one character.
    if (just.size() < 15 || just.size() > 255)
        return QStringLiteral("O campo Justificativa deve conter no mínimo 15 dígitos e no máximo 255 dígitos.");
    if (!ano.match(p.ano.trimmed()).hasMatch())
        return QStringLiteral("O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16).");
    static const QRegularExpression quatorze(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{14}")));
    if (!quatorze.match(documentoLimpo(p.cnpj.trimmed())).hasMatch())
        return QStringLiteral("O CNPJ do emitente deve conter 14 dígitos.");
    if (!modelo.match(p.modelo.trimmed()).hasMatch())
        return QStringLiteral("O campo Mod. Doc. deve conter os 2 dígitos do modelo (Ex.: 55).");
    if (!inteiro(p.serie, 0, 999))
        return QStringLiteral("O campo Série deve conter um número de 0 a 999.");
    const std::optional<qint64> inicial = inteiro(p.numeroInicial, 1, MaiorNumeroNota);
    const std::optional<qint64> final_ = inteiro(p.numeroFinal, 1, MaiorNumeroNota);
    if (!inicial || !final_)
        return QStringLiteral("Os números inicial e final devem ser números de 1 a 999999999.");
    // Equal numbers are accepted, which voids a single number.
    if (*final_ < *inicial)
        return QStringLiteral("O Número Final não pode ser menor que o Número Inicial.");
    // Two digits at most, since the identifier reserves two places for the state.
    if (p.uf <= 0 || p.uf > 99)
        return QStringLiteral("Escolha a UF do emitente.");
    if (p.servico.trimmed().isEmpty())
        return QStringLiteral("O campo Serviço Solicitado deve ser preenchido.");
    return {};
}

// Joins the values at fixed widths: state 2, year 2, CNPJ 14, model 2, series 3 and each number 9,
// which makes 43 characters with "ID". Series 1 with numbers 10 to 20 ends in
// "001000000010000000020". The widths hold only for a request ProblemaInutilizacao accepted. The
// zeros are added here alone; the XML fields carry the numbers without them.
QString IdInutilizacao(const PedidoInutilizacao &p)
{
    const Valores v = valores(p);
    return QStringLiteral("ID") + QStringLiteral("%1").arg(p.uf, 2, 10, QLatin1Char('0')) + v.ano + v.cnpj + v.modelo +
           PreencherZerosEsquerda(v.serie, 3) + PreencherZerosEsquerda(v.inicial, 9) +
           PreencherZerosEsquerda(v.final_, 9);
}

// `resultado` receives the name of the file saved in `pasta`, or stays empty on a failure to name
// or save it, which is shown here. The document is built outside the try, so an exception raised
// there goes to the caller.
void GerarXmlInutilizacao(const DadosInutilizacao &dados, const QString &pasta, QString &resultado)
{
    resultado.clear();
    const std::shared_ptr<IXMLTInutNFe> inut = CriarDocumentoInutNFe();
    inut->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    inut->Set_versao(dados.versao);
    const auto inf = inut->Get_infInut();
    // The signature of an NF-e request refers to the signed element by this Id, so it must be in
    // place before signing.
    inf->Set_Id(dados.id);
    inf->Set_tpAmb(dados.ambiente);
    inf->Set_xServ(dados.servico);
    inf->Set_cUF(dados.uf);
    inf->Set_ano(dados.ano);
    inf->Set_CNPJ(dados.cnpj);
    inf->Set_mod(dados.modelo);
    inf->Set_serie(dados.serie);
    inf->Set_nNFIni(dados.numeroInicial);
    inf->Set_nNFFin(dados.numeroFinal);
    inf->Set_xJust(dados.justificativa);
    try {
        // Both numbers become part of the file name, so they are checked before the name is made.
        // The exception is caught below and shown as the cause.
        if (!parteNomeSegura(dados.numeroInicial) || !parteNomeSegura(dados.numeroFinal))
            throw std::runtime_error(
                "O número inicial ou o final da faixa está vazio ou não serve em um nome de arquivo.");
        const QString nome = NomeArquivoInutilizacao(dados.numeroInicial, dados.numeroFinal, agora().date(),
                                                     identidadeInutilizacao(dados.id, dados.ambiente.toInt()));
        inut->OwnerDocument()->SaveToFile(caminho(pasta, nome));
        // Set only after the save returned, so a name in `resultado` means the file was written.
        resultado = nome;
    } catch (const std::exception &e) {
        dialogs().showMessage(
            textoComCausa(textoDataHora(agora()) + QStringLiteral(" - Erro ao Salvar a Inutilização da(s) nota(s)!"),
                          causaDoErro(e)));
    }
}

// `resultado` receives the name of the answer's file in pastaSaida, or stays empty when there is
// none. A name says only that the service answered; whether it accepted the voiding is for the
// caller to read in the file.
void TransmitirInutilizacao(const PassoServico &passo, const QString &numeroInicial, const QString &numeroFinal,
                            const IdentidadeDocumento &identidade, QString &resultado, QString *memo)
{
    resultado.clear();
    const QString entrada = caminho(passo.pastaEntrada, parteNomeArquivo(passo.arquivo));
    if (!QFileInfo(entrada).isFile()) {
        dialogs().showMessage(QStringLiteral("Arquivo xml inexistente!"));
        return;
    }
    // Made before sending, because both ways of sending write the answer straight to this path.
    const QString nomeRetorno = NomeRetornoInutilizacao(numeroInicial, numeroFinal, agora().date(), identidade);
    const QString saida = caminho(passo.pastaSaida, nomeRetorno);
    try {
        if (!parteNomeSegura(numeroInicial) || !parteNomeSegura(numeroFinal))
            throw std::runtime_error(
                "O número inicial ou o final da faixa está vazio ou não serve em um nome de arquivo.");
        // Lives until the try block is left, so the normal cursor is back before the message of
        // the catch is shown.
        BusyCursor ampulheta;
        // The state decides the way. The direct one passes the request's bytes to the service
        // function and has enviarDireto deal with the files; the other hands over both paths and
        // gets a code back.
        if (usaEnvioDireto(passo.envio.uf)) {
            const auto chamada = [&](const QByteArray &m) { return fncNFeInutilizacao(m, passo.envio); };
            if (enviarDireto(chamada, QStringLiteral("retInutNFe"), entrada, saida, memo))
                resultado = nomeRetorno;
            return;
        }
        CausaFalha causa;
        // Only ArquivoRespostaGravado counts as an answer saved. Any other code leaves `resultado`
        // empty and is explained with the cause the call filled in.
        const int codigo = fncNFeInutilizacaoPath({.entrada = entrada, .saida = saida, .causa = &causa}, passo.envio);
        if (codigo == ArquivoRespostaGravado)
            resultado = nomeRetorno;
        else
            mensagemCodigoServico(codigo, causa);
    } catch (const std::exception &e) {
        dialogs().showMessage(textoComCausa(QStringLiteral("Erro no Retorno da Inutilização!"), causaDoErro(e)));
    }
}

// Returns the result as initialised when a step before the answer fails. The panel is filled once
// an answer has been read, and `registrada` becomes true only after the database commit, so the
// caller can tell a refusal, a voiding recorded and a voiding accepted but not recorded.
ResultadoInutilizacao InutilizacaoNFE(IBTransaction &transacao, const PedidoInutilizacao &pedido,
                                      const QString &pastaArquivos, QString *memo)
{
    ResultadoInutilizacao resultado;
    // Comes before everything else: the identifier, the XML and the file names are built below on
    // the assumption that this check passed.
    const QString problema = ProblemaInutilizacao(pedido);
    if (!problema.isEmpty()) {
        dialogs().showMessage(problema);
        return resultado;
    }
    QString raiz;
    if (!pastaArquivosValida(pastaArquivos, &raiz))
        return resultado;
    // The request is signed and sent with the issuer's certificate, chosen once.
    ComandoCertificado comandoCertificado(pedido.cnpj);
    if (const QString recusa = RecusaCertificadoEmitente(pedido.cnpj); !recusa.isEmpty()) {
        dialogs().messageBox(recusa, QStringLiteral("Atenção!"), Dialogs::Icon::Warning, Dialogs::Ok, Dialogs::Ok);
        return resultado;
    }

    // Taken once, so the month's folder and the name of the signed file agree even when midnight
    // passes during the work.
    const QDate hoje = agora().date();
    const QString mes = mesArquivo(hoje);
    const QString pastaInut = raiz + QLatin1Char('/') + mes + QStringLiteral("/Inutilizacao");
    const QString pastaAssinar = pastaInut + QStringLiteral("/1. Assinar");
    const QString pastaAssinadas = pastaInut + QStringLiteral("/2. Assinadas_ATransmitir");
    const QString pastaRetorno = pastaInut + QStringLiteral("/3. Retorno");
    if (!criarPastas({pastaAssinar, pastaAssinadas, pastaRetorno}))
        return resultado;

    const Valores v = valores(pedido);
    const QString id = IdInutilizacao(pedido);
    int ambiente = 0, modo = 0;
    bool detalhado = false;
    {
        const IniFile ini(CreateIniFile());
        // The setting counts from 0 and the document from 1: 0 (production) becomes 1 and 1
        // (homologation) becomes 2. The inner block releases the settings file before the signing
        // and the sending.
        ambiente = Config::lerInteiro(ini, Config::NFe, "AmbieteDestino") + 1;
        modo = Config::lerInteiro(ini, Config::NFe, "ModoTransmissao");
        detalhado = Config::lerBooleano(ini, Config::NFe, "RetornoDetalhado");
    }

    QString pedidoXml;
    GerarXmlInutilizacao({.id = id,
                          .versao = pedido.versao.trimmed(),
                          .servico = pedido.servico.trimmed(),
                          .ano = v.ano,
                          .cnpj = v.cnpj,
                          .modelo = v.modelo,
                          .serie = v.serie,
                          .numeroInicial = v.inicial,
                          .numeroFinal = v.final_,
                          .justificativa = v.justificativa,
                          .uf = QString::number(pedido.uf),
                          .ambiente = QString::number(ambiente)},
                         pastaAssinar, pedidoXml);
    // An empty name is the only sign of failure GerarXmlInutilizacao gives; it has shown the cause
    // by then, and this box tells that the whole operation stopped.
    if (pedidoXml.isEmpty()) {
        caixaAtencao(QStringLiteral("Erro ao gerar a inutilização..."),
                     QStringLiteral("Verifique e tente novamente..."));
        return resultado;
    }
    // The signed text is read back below from the same path, so the signing has to succeed before
    // the file to send is made.
    if (AssinarArquivoXml(pastaAssinar, pedidoXml, QStringLiteral("Inut")).isEmpty()) {
        caixaAtencao(QStringLiteral("Erro ao Assinar a inutilização..."),
                     QStringLiteral("Verifique e tente novamente..."));
        return resultado;
    }

    // The request as sent: the signed text from "<inutNFe" on, without declaration.
    const IdentidadeDocumento identidade = identidadeInutilizacao(id, ambiente);
    const QString enviado = NomeInutilizacaoAssinada(v.inicial, v.final_, hoje, identidade);
    {
        const std::optional<QByteArray> assinado = lerTextoUtf8(caminho(pastaAssinar, pedidoXml));
        // An unreadable file and a text without the element both give -1. The test below then
        // stops before it touches `assinado`, which may hold nothing, and `erro` stays empty in
        // the message.
        const qsizetype inicio = assinado ? assinado->indexOf("<inutNFe") : -1;
        QString erro;
        if (inicio < 0 ||
            !writeFileAtomically(caminho(pastaAssinadas, enviado), assinado->mid(inicio).trimmed(), &erro)) {
            dialogs().showMessage(QStringLiteral("Não foi possível gravar o pedido assinado em %1. %2")
                                      .arg(caminho(pastaAssinadas, enviado), erro));
            caixaAtencao(QStringLiteral("Erro ao Assinar a inutilização..."),
                         QStringLiteral("Verifique e tente novamente..."));
            return resultado;
        }
    }

    QString retorno;
    TransmitirInutilizacao({.arquivo = enviado,
                            .pastaEntrada = pastaAssinadas,
                            .pastaSaida = pastaRetorno,
                            .envio = {.uf = pedido.uf,
                                      .ambiente = ambiente,
                                      .versao = pedido.versao.trimmed(),
                                      .modoTransmissao = modo,
                                      .detalhado = detalhado}},
                           v.inicial, v.final_, identidade, retorno, memo);
    // Nothing was recorded up to here, so leaving needs no rollback; the files already written
    // stay in their folders.
    if (retorno.isEmpty()) {
        caixaAtencao(QStringLiteral("Erro Transmitir a inutilização..."),
                     QStringLiteral("Verifique e tente novamente..."));
        return resultado;
    }

    const QString erroRetorno = QStringLiteral("Erro ao abrir arquivo de retorno da Inutilização da NFe.");
    std::shared_ptr<IXMLTRetInutNFe> resposta;
    try {
        resposta = AbrirRespostaInutilizacao(caminho(pastaRetorno, retorno));
    } catch (const XmlError &e) {
        dialogs().showMessage(erroRetorno + QLatin1Char('\r') + e.message());
        return resultado;
    }
    const auto inf = resposta->Get_infInut();
    const QString cStat = inf->Get_cStat(), xMotivo = inf->Get_xMotivo();
    PainelRetorno &painel = resultado.painel;
    painel.mostrar = true;
    // 102 is the service's status for a voiding accepted. With any other status the panel shows
    // the code and the reason, and neither the voiding nor the invoices are written to the
    // database.
    if (cStat != QLatin1String("102")) {
        painel.rotulo = QStringLiteral("Rejeição:");
        painel.linhas << cStat + QStringLiteral(": ") + xMotivo;
        return resultado;
    }
    const QString dhRecbto = inf->Get_dhRecbto(), nProt = inf->Get_nProt();
    // Set before the insert because the voiding already stands at the service: a database failure
    // below leaves the panel as it is and `registrada` false.
    painel.verde = true;
    painel.rotulo = QStringLiteral("Inutilização realizada com sucesso.");
    painel.linhas << QStringLiteral("--  ") + dhRecbto + QStringLiteral("  --")
                  << QStringLiteral("Nº Protocolo: ") + nProt;

    try {
        // The insert and the marking of the invoices share this guard and are committed together,
        // so a voiding is not recorded with only part of its invoices marked.
        RetainingGuard comando(transacao);
        IBQuery q(transacao);
        q.setSQL(u"insert into INUTILIZACAO_NF (DATAHORA_INUT, NUM_PROT_NF, TP_AMB, SERVICO, COD_UF, ANO, CNPJ, "
                 u"MOD_DOC, XML_RETORNO, SERIE_NF, NUM_INI, NUM_FIN, JUSTIFICATIVA, ID, XML_ASSINAR, XML_ASSINADAS, "
                 u"STATUS, MOTIVO) values (:DATAHORA_INUT, :NUM_PROT_NF, :TP_AMB, :SERVICO, :COD_UF, :ANO, :CNPJ, "
                 u":MOD_DOC, :XML_RETORNO, :SERIE_NF, :NUM_INI, :NUM_FIN, :JUSTIFICATIVA, :ID, :XML_ASSINAR, "
                 u":XML_ASSINADAS, :STATUS, :MOTIVO) returning COD_INUTILIZACAO_NF");
        // The three paths are stored from the month's folder on, with Windows separators and
        // without the root, so they are read relative to the files folder.
        const QString base = QLatin1Char('\\') + mes + QStringLiteral("\\Inutilizacao\\");
        q.ParamByName(u"DATAHORA_INUT").AsString(dataHoraTexto(dhRecbto));
        q.ParamByName(u"NUM_PROT_NF").AsString(nProt);
        q.ParamByName(u"TP_AMB").AsInteger(ambiente);
        q.ParamByName(u"SERVICO").AsString(pedido.servico.trimmed());
        q.ParamByName(u"COD_UF").AsInteger(pedido.uf);
        q.ParamByName(u"ANO").AsString(v.ano);
        // Stored as the request gave it, apart from blanks at the ends, while the XML and the
        // identifier carry the cleaned form in `v.cnpj`.
        q.ParamByName(u"CNPJ").AsString(pedido.cnpj.trimmed());
        q.ParamByName(u"MOD_DOC").AsString(v.modelo);
        q.ParamByName(u"XML_RETORNO").AsString(base + QStringLiteral("3. Retorno\\") + retorno);
        q.ParamByName(u"SERIE_NF").AsString(v.serie);
        q.ParamByName(u"NUM_INI").AsString(v.inicial);
        q.ParamByName(u"NUM_FIN").AsString(v.final_);
        q.ParamByName(u"JUSTIFICATIVA").AsString(v.justificativa);
        q.ParamByName(u"ID").AsString(id);
        q.ParamByName(u"XML_ASSINAR").AsString(base + QStringLiteral("1. Assinar\\") + pedidoXml);
        q.ParamByName(u"XML_ASSINADAS").AsString(base + QStringLiteral("2. Assinadas_ATransmitir\\") + enviado);
        q.ParamByName(u"STATUS").AsString(cStat);
        q.ParamByName(u"MOTIVO").AsString(xMotivo.left(255));
        q.ExecSQL();
        // The key comes from the "returning" clause of the insert, so it can be read only after
        // ExecSQL.
        const int codigo = q.FieldByName(u"COD_INUTILIZACAO_NF").AsInteger();
        const int marcadas = marcarInutilizadas(transacao, v);
        comando.Commit();
        // Copied to the result only after the commit, so an exception in any statement above
        // leaves these fields as initialised.
        resultado.codInutilizacao = codigo;
        resultado.notasInutilizadas = marcadas;
        resultado.registrada = true;
    } catch (const std::exception &e) {
        dialogs().showMessage(erroRetorno + QLatin1Char('\r') + QString::fromUtf8(e.what()));
    }
    return resultado;
}
