#include "transmission/geracao/GerarXmlNFe.h"

#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "platform/crypto/XmlSigner.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/TextFile.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNode.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/comum/NomesArquivos.h"
#include "transmission/geracao/ChaveAcesso.h"
#include "transmission/geracao/ConferenciaNota.h"
#include "transmission/geracao/EmitenteAtual.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/MontagemNFe.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "transmission/geracao/ProximoNumero.h"
#include "transmission/geracao/Tratamentos.h"
#include "transmission/lote/TamanhoLote.h"
#include "transmission/signing/EscolherCertificado.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// The key's numeric code: 0 to 99999998.
constexpr int LimiteCodigoNumerico = 99999999;

void avisar(const QString &falha, const QString &motivo = QString())
{
    QString texto = agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + falha;
    if (!motivo.isEmpty())
        texto += QLatin1Char('\n') + motivo;
    dialogs().showMessage(texto);
}

const QString &falhaGerar()
{
    static const QString t = QStringLiteral(" - Erro ao Gerar Nota Fiscal Eletrônica!");
    return t;
}

// Why the database refused the generation of invoice `codPedidos`. A lock
// conflict on the invoice means another workstation acted on it meanwhile:
// its row, read again, tells whether it numbered the invoice (committed) or
// still holds it. Nothing of this press stayed in the database.
QString motivoFalhaBanco(IBTransaction &transacao, int codPedidos, const DbError &erro)
{
    if (!conflitoEntreEstacoes(erro))
        return erro.message();
    QString numero;
    try {
        IBQuery q(transacao);
        q.setSQL(u"select NUM_NF from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS");
        q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
        q.Open();
        if (!q.Eof())
            numero = q.FieldByName(u"NUM_NF").AsString().trimmed();
        q.Close();
    } catch (const DbError &) {
        // Unread, the number is left out: the message below names no number.
    }
    const QString motivo =
        numero.isEmpty()
            ? QStringLiteral("Outra estação está gerando ou transmitindo esta nota agora: nada foi gravado por esta "
                             "estação. Aguarde a outra terminar e confira a nota na lista antes de tentar de novo.")
            : QStringLiteral("A nota foi numerada por outra estação (Nº %1) enquanto esta a gerava: nada foi gravado "
                             "por esta estação. Confira a nota na lista antes de tentar de novo.")
                  .arg(numero);
    return juntarDetalhe(motivo, erro.detail());
}

struct Identidade {
    QString chave;
    QString codigoNumerico;
    QString digito;
};

// The key of the invoice as it stands now, with the numeric code it already
// has (or a new one): a stored key whose fields still match comes out
// unchanged.
Identidade montarIdentidade(const Registro &p, const QString &documento, const QString &serie, const QString &numero)
{
    Identidade id;
    const QString chaveGuardada = p.texto(col("CHAVE_NFE")).trimmed();
    qint64 codigo = -1;
    if (!chaveGuardada.isEmpty()) {
        if (!p.vazio(col("COD_NF")))
            codigo = p.inteiro(col("COD_NF"));
        else if (chaveGuardada.size() == 44)
            codigo = chaveGuardada.mid(35, 8).toLongLong();
    }
    if (codigo < 0 || codigo >= LimiteCodigoNumerico)
        codigo = NumeroAleatorio(LimiteCodigoNumerico);
    id.codigoNumerico = QString::number(codigo);
    id.chave = MontarChaveAcesso({.codigoUf = PreencherZerosEsquerda(p.texto(col("COD_UF_EMITENTE")).trimmed(), 2),
                                  .anoMes = p.dataHora(col("DATAHORA_EMISSAO")).toString(QStringLiteral("yyMM")),
                                  .cnpj = PreencherZerosEsquerda(documento, 14),
                                  .modelo = PreencherZerosEsquerda(p.texto(col("MODELO_NF")).trimmed(), 2),
                                  .serie = PreencherZerosEsquerda(serie, 3),
                                  .numero = PreencherZerosEsquerda(numero, 9),
                                  .tipoEmissao = p.texto(col("TIPO_EMIS_NFE")).trimmed(),
                                  .codigoNumerico = PreencherZerosEsquerda(id.codigoNumerico, 8)},
                                 true);
    const bool quarentaEQuatro = id.chave.size() == 44 && std::all_of(id.chave.begin(), id.chave.end(),
                                                                      [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!quarentaEQuatro)
        throw ErroGeracao(QStringLiteral("A chave de acesso montada \"%1\" não tem 44 dígitos: confira a UF, o CNPJ, "
                                         "o modelo, a série, o número e o tipo de emissão da nota.")
                              .arg(id.chave));
    id.digito = CalcularDigitoChave(id.chave.left(43));
    return id;
}

constexpr char16_t SqlGravarIdentidade[] = u"update PEDIDOS set COD_DV = :COD_DV, CHAVE_NFE = :CHAVE_NFE, "
                                           u"COD_NF = :COD_NF where COD_PEDIDOS = :COD_PEDIDOS";
// A new number with its key and the environment the number belongs to, in
// one statement and one commit.
constexpr char16_t SqlGravarNumeroEIdentidade[] =
    u"update PEDIDOS set NUM_NF = :NUM_NF, TP_AMB = :TP_AMB, COD_DV = :COD_DV, CHAVE_NFE = :CHAVE_NFE, "
    u"COD_NF = :COD_NF where COD_PEDIDOS = :COD_PEDIDOS";

// The invoice's key, and its number when `numero` is above 0 with the
// environment `tpAmb` (1 production, 2 homologation) it was taken in.
void gravarIdentidade(IBTransaction &transacao, int codPedidos, const Identidade &id, qint64 numero = 0, int tpAmb = 0)
{
    IBQuery q(transacao);
    q.setSQL(numero > 0 ? QStringView(SqlGravarNumeroEIdentidade) : QStringView(SqlGravarIdentidade));
    if (numero > 0) {
        q.ParamByName(u"NUM_NF").AsInteger(numero);
        q.ParamByName(u"TP_AMB").AsInteger(tpAmb);
    }
    q.ParamByName(u"COD_DV").AsString(id.digito);
    q.ParamByName(u"CHAVE_NFE").AsString(id.chave);
    q.ParamByName(u"COD_NF").AsInteger(id.codigoNumerico.toLongLong());
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.ExecSQL();
    if (q.RowsAffected() != 1)
        throw ErroGeracao(QStringLiteral("A nota de código %1 não existe no banco de dados.").arg(codPedidos));
}

// The number a document is measured with before the invoice has one: the longest.
const QString NumeroProvisorio = QStringLiteral("999999999");

// What the signature will add when the certificate is not known without
// asking the user: a 4,096-bit key and a certificate of 4 KB, more than the
// ICP-Brasil A1 certificates take.
constexpr qsizetype AssinaturaPresumida = 1024 + 4 * ((512 + 2) / 3) + 4 * ((4096 + 2) / 3);

// Refuses (ErroGeracao) a document (`bytes` as SaveToXML gives them) whose
// authorisation message, once signed, would pass the authorities' limit. The
// certificate is looked for only when the allowance could make the difference.
void conferirTamanhoMensagem(IXMLTNFe &nfe, const QByteArray &bytes, const QString &versaoXml)
{
    MedidaNFe medida = medirNFe(bytes, AssinaturaPresumida);
    if (tamanhoMensagemAutorizacao(medida.bytesNFe, versaoXml) <= limiteMensagemAutorizacao())
        return;
    if (const std::optional<CertMaterial> certificado = certificadoSemPerguntar()) {
        const qsizetype t = XmlSigner::signatureSize(QLatin1Char('#') + nfe.Get_infNFe()->Get_Id(), *certificado);
        if (t > 0)
            medida.bytesNFe += t - AssinaturaPresumida;
    }
    const QString recusa =
        recusaTamanhoMensagem(tamanhoMensagemAutorizacao(medida.bytesNFe, versaoXml), medida.bytesItens, medida.itens);
    if (!recusa.isEmpty())
        throw ErroGeracao(recusa);
}

// `bytes` with the identity that escreverIdentidade wrote over `provisoria`
// (the bill's number with it, when it is the invoice's)
// in place of the provisional one, as SaveToXML would now give them; false
// when a field is not where it is expected (the caller serialises again).
bool trocarIdentidade(QByteArray &bytes, const ContextoMontagem &provisoria, const ContextoMontagem &final)
{
    const qsizetype infNFe = bytes.indexOf("<infNFe ");
    if (infNFe < 0)
        return false;
    const auto trocar = [&](const QByteArray &antes, const QByteArray &depois) {
        const qsizetype p = bytes.indexOf(antes, infNFe);
        if (p < 0)
            return false;
        bytes.replace(p, antes.size(), depois);
        return true;
    };
    const auto elemento = [](const char *nome, const QString &valor) {
        return "<" + QByteArray(nome) + ">" + valor.toUtf8() + "</" + QByteArray(nome) + ">";
    };
    const QString faturaProvisoria = numeroFaturaPelaNota(provisoria);
    return trocar(" Id=\"NFe" + provisoria.chave.toUtf8() + "\"", " Id=\"NFe" + final.chave.toUtf8() + "\"") &&
           trocar(elemento("cNF", codigoNumericoDoc(provisoria)), elemento("cNF", codigoNumericoDoc(final))) &&
           trocar(elemento("nNF", numeroNotaDoc(provisoria)), elemento("nNF", numeroNotaDoc(final))) &&
           trocar(elemento("cDV", digitoDoc(provisoria)), elemento("cDV", digitoDoc(final))) &&
           (faturaProvisoria.isEmpty() ||
            trocar(elemento("nFat", faturaProvisoria), elemento("nFat", numeroFaturaPelaNota(final))));
}

// The context of a document built before the invoice takes its number, so
// that one the authority would refuse for its size never takes one: its
// identity (number, key, numeric code, check digit) is written with its final
// lengths, the number at its longest when there is none yet, and filled in
// once the invoice has it (escreverIdentidade).
ContextoMontagem contextoProvisorio(const NotaGeracao &nota, int ambiente)
{
    const Registro &p = nota.pedido;
    QString serie = Tratamento::numero(p.texto(col("SERIE_NF")), 3);
    if (serie.isEmpty())
        serie = QStringLiteral("0");
    return ContextoMontagem{nota,
                            QString(44, QLatin1Char('0')),
                            QStringLiteral("0"),
                            QStringLiteral("0"),
                            p.vazio(col("NUM_NF")) ? NumeroProvisorio : p.texto(col("NUM_NF")).trimmed(),
                            serie,
                            documentoLimpo(p.texto(col("CNPJ_EMITENTE")).trimmed()),
                            ambiente + 1};
}

// The whole document of the context, measured (conferirTamanhoMensagem); its
// bytes in `bytes`.
std::shared_ptr<IXMLTNFe> montarDocumento(const ContextoMontagem &contexto, const QString &versaoXml, QByteArray &bytes)
{
    auto nfe = CriarDocumentoNFe();
    nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    auto infNFe = nfe->Get_infNFe();
    infNFe->Set_versao(versaoXml);
    infNFe->Set_Id(QStringLiteral("NFe") + contexto.chave);
    montarCabecalho(*infNFe, contexto);
    const SomaItens itens = montarItens(*infNFe, contexto);
    montarFechamento(*infNFe, contexto, itens);
    bytes = nfe->OwnerDocument()->SaveToXML();
    conferirTamanhoMensagem(*nfe, bytes, versaoXml);
    return nfe;
}

_xmlDoc *documentoLibxml(IXMLTNFe &nfe)
{
    const auto documento = std::dynamic_pointer_cast<TXMLDocument>(nfe.OwnerDocument());
    if (!documento)
        throw XmlError(QStringLiteral("O documento da NF-e não está em memória."));
    return documento->LibxmlDocument();
}

QString nomeAmbiente(qint64 tpAmb)
{
    return tpAmb == 1 ? QStringLiteral("produção") : QStringLiteral("homologação");
}

// An invoice not yet authorised goes out as things stand when it is
// generated: in the environment of the settings (`ambiente`, 0 production, 1
// homologation), with a number of that environment's numbering, and with the
// issuer's data of the register. `p` is brought to that (a number of the
// other environment is dropped, so that the invoice takes a new one with its
// key); the issuer's data are written and committed at once. Returns what the
// user is told, empty when nothing changed.
QString ajustarAoAtual(IBTransaction &transacao, Registro &p, int ambiente)
{
    QStringList avisos;
    const qint64 tpAmb = ambiente + 1;
    const qint64 salvo = p.vazio(col("TP_AMB")) ? 0 : p.inteiro(col("TP_AMB"));
    if ((salvo == 1 || salvo == 2) && salvo != tpAmb) {
        const QString numero = p.texto(col("NUM_NF")).trimmed();
        QString aviso = QStringLiteral("A nota%1 foi salva em %2 e será emitida em %3, o ambiente de destino "
                                       "das configurações.")
                            .arg(numero.isEmpty() ? QString() : QStringLiteral(" Nº ") + numero, nomeAmbiente(salvo),
                                 nomeAmbiente(tpAmb));
        if (!numero.isEmpty()) {
            aviso += QStringLiteral(" O número %1 é da numeração de %2: a nota recebe um novo número de %3.")
                         .arg(numero, nomeAmbiente(salvo), nomeAmbiente(tpAmb));
            if (salvo == 1)
                aviso += QStringLiteral(" O número %1 de produção fica sem uso e deve ser inutilizado.").arg(numero);
            p.definir(col("NUM_NF"), SqlValue{});
        }
        avisos << aviso;
    }
    p.definir(col("TP_AMB"), tpAmb);

    QStringList campos;
    try {
        campos = AtualizarEmitenteDaNota(transacao, p);
    } catch (...) {
        transacao.RollbackRetaining();
        throw;
    }
    if (!campos.isEmpty()) {
        transacao.CommitRetaining();
        avisos << QStringLiteral("A nota foi gerada com os dados atuais do cadastro do emitente (alterados desde que "
                                 "ela foi salva): %1.")
                      .arg(campos.join(QStringLiteral(", ")));
    }
    return avisos.join(QStringLiteral("\n\n"));
}

} // namespace

NFeGerada GerarNFe(IBTransaction &transacao, int codPedidos, const QString &versaoXml, const QString &pastaMes,
                   QString &numeroNotaAtual)
{
    const int ambiente = Config::lerInteiro(IniFile(CreateIniFile()), Config::NFe, "AmbieteDestino");
    if (ambiente != 0 && ambiente != 1) {
        avisar(falhaGerar(), QStringLiteral("O ambiente de destino das configurações ([NFe] AmbieteDestino = %1) "
                                            "deve ser 0 (produção) ou 1 (homologação).")
                                 .arg(ambiente));
        return {};
    }
    NFeGerada gerada;
    // Made by the first file written into it (GravarNFeGerada).
    gerada.pastaAssinar = QDir(pastaMes).filePath(QStringLiteral("1. Assinar"));

    std::shared_ptr<IXMLTNFe> nfe;
    IdentidadeDocumento identidade;
    try {
        NotaGeracao nota = LerNotaGeracao(transacao, codPedidos);
        Registro &p = nota.pedido;
        if (const QString aviso = ajustarAoAtual(transacao, p, ambiente); !aviso.isEmpty())
            dialogs().showMessage(aviso);
        verificarCodigosTributarios(nota);
        ConferirAntesDoNumero(nota, versaoXml);

        const bool numerada = !p.vazio(col("NUM_NF"));
        if (numerada)
            numeroNotaAtual = p.texto(col("NUM_NF")).trimmed();
        ContextoMontagem contexto = contextoProvisorio(nota, ambiente);
        const QString &documento = contexto.documentoEmitente;
        const QString &serie = contexto.serie;
        nfe = montarDocumento(contexto, versaoXml, gerada.bytes);
        // What the authority would refuse never takes a number.
        ConferirDocumentoAntesDoNumero(nota, documentoLibxml(*nfe));
        // Signed and sent with the issuer's certificate only: another
        // company's is refused while nothing has been numbered.
        if (const QString recusa = RecusaCertificadoEmitente(documento); !recusa.isEmpty())
            throw ErroGeracao(recusa);
        const ContextoMontagem provisoria = contexto;
        auto infNFe = nfe->Get_infNFe();

        // A new number and its key are written and committed together: a
        // failure in between leaves neither (the production counter goes
        // back with them).
        std::optional<RetainingGuard> comando;
        qint64 numeroNovo = 0;
        if (!numerada) {
            comando.emplace(transacao);
            numeroNovo =
                ReservarProximoNumero(transacao, documento, codPedidos, int(p.inteiro(col("COD_EMITENTE"))), ambiente);
            p.definir(col("NUM_NF"), QString::number(numeroNovo));
        }
        const QString numero = numerada ? numeroNotaAtual : QString::number(numeroNovo);
        const Identidade id = montarIdentidade(p, documento, serie, numero);
        // A row that holds this identity already is not written again.
        if (!numerada || p.texto(col("CHAVE_NFE")).trimmed() != id.chave ||
            p.texto(col("COD_NF")) != id.codigoNumerico || p.texto(col("COD_DV")).trimmed() != id.digito) {
            if (!comando)
                comando.emplace(transacao);
            gravarIdentidade(transacao, codPedidos, id, numeroNovo, ambiente + 1);
            comando->Commit();
        }
        numeroNotaAtual = numero;
        identidade.chave = id.chave;
        contexto.chave = id.chave;
        contexto.codigoNumerico = id.codigoNumerico;
        contexto.digito = id.digito;
        contexto.numeroNota = numeroNotaAtual;
        escreverIdentidade(*infNFe, contexto);
        if (!trocarIdentidade(gerada.bytes, provisoria, contexto))
            gerada.bytes = nfe->OwnerDocument()->SaveToXML();
    } catch (const ErroGeracao &e) {
        avisar(falhaGerar(), e.motivo());
        NFeGerada recusada;
        recusada.recusa = e.faltas();
        return recusada;
    } catch (const ConflitoEstacao &e) {
        avisar(falhaGerar(), e.mensagem());
        return {};
    } catch (const DbError &e) {
        avisar(falhaGerar(), motivoFalhaBanco(transacao, codPedidos, e));
        return {};
    } catch (const XmlError &e) {
        avisar(falhaGerar(), e.message());
        return {};
    } catch (const std::exception &e) {
        avisar(falhaGerar(), QString::fromUtf8(e.what()));
        return {};
    }

    // Named after the document: its key and the environment it is issued in.
    identidade.ambiente = nfe->Get_infNFe()->Get_ide()->Get_tpAmb() == QLatin1String("2") ? 2 : 1;
    gerada.nome = NomeArquivoNFe(numeroNotaAtual, agora().date(), identidade);
    gerada.nfe = std::move(nfe);
    return gerada;
}

bool GravarNFeGerada(const NFeGerada &gerada, const QByteArray *bytes)
{
    const QString caminho = QDir(gerada.pastaAssinar).filePath(gerada.nome);
    QString motivo;
    const auto gravar = [&] {
        try {
            if (!bytes) {
                gerada.nfe->OwnerDocument()->SaveToFile(caminho);
                return true;
            }
            QString erro;
            if (writeFileAtomically(caminho, *bytes, &erro))
                return true;
            motivo = QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, erro);
            return false;
        } catch (const std::exception &e) {
            motivo = QString::fromUtf8(e.what());
            return false;
        }
    };
    // The month's folders are made by its first file; the files after it
    // find them, so a press does not look for them first.
    if (gravar() || (!QFileInfo::exists(gerada.pastaAssinar) && QDir().mkpath(gerada.pastaAssinar) && gravar()))
        return true;
    avisar(QStringLiteral(" - Erro ao Salvar Nota Fiscal Eletrônica!"), motivo);
    return false;
}

QString GerarXmlNFe(IBTransaction &transacao, int codPedidos, const QString &versaoXml, const QString &pastaMes,
                    QString &numeroNotaAtual)
{
    const NFeGerada gerada = GerarNFe(transacao, codPedidos, versaoXml, pastaMes, numeroNotaAtual);
    if (gerada.nome.isEmpty() || !GravarNFeGerada(gerada))
        return {};
    return gerada.nome;
}
