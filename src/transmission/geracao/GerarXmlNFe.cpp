#include "transmission/geracao/GerarXmlNFe.h"

#include "core/helpers/Texto.h"
#include "core/settings/Configuracoes.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "transmission/comum/ConflitoEstacoes.h"
#include "transmission/comum/NomesArquivos.h"
#include "transmission/geracao/ChaveAcesso.h"
#include "transmission/geracao/ConferenciaNota.h"
#include "transmission/geracao/ErroGeracao.h"
#include "transmission/geracao/MontagemNFe.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "transmission/geracao/ProximoNumero.h"
#include "transmission/geracao/Tratamentos.h"

#include <QDir>
#include <QRegularExpression>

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
    id.chave = MontarChaveAcesso(PreencherZerosEsquerda(p.texto(col("COD_UF_EMITENTE")).trimmed(), 2),
                                 p.dataHora(col("DATAHORA_EMISSAO")).toString(QStringLiteral("yyMM")),
                                 PreencherZerosEsquerda(documento, 14),
                                 PreencherZerosEsquerda(p.texto(col("MODELO_NF")).trimmed(), 2),
                                 PreencherZerosEsquerda(serie, 3), PreencherZerosEsquerda(numero, 9),
                                 p.texto(col("TIPO_EMIS_NFE")).trimmed(),
                                 PreencherZerosEsquerda(id.codigoNumerico, 8), true);
    static const QRegularExpression quarentaEQuatro(QStringLiteral("^[0-9]{44}$"));
    if (!quarentaEQuatro.match(id.chave).hasMatch())
        throw ErroGeracao(QStringLiteral("A chave de acesso montada \"%1\" não tem 44 dígitos: confira a UF, o CNPJ, "
                                         "o modelo, a série, o número e o tipo de emissão da nota.")
                              .arg(id.chave));
    id.digito = CalcularDigitoChave(id.chave.left(43));
    return id;
}

void gravarIdentidade(IBTransaction &transacao, int codPedidos, const Identidade &id)
{
    IBQuery q(transacao);
    q.setSQL(u"update PEDIDOS set COD_DV = :COD_DV, CHAVE_NFE = :CHAVE_NFE, COD_NF = :COD_NF "
             u"where COD_PEDIDOS = :COD_PEDIDOS");
    q.ParamByName(u"COD_DV").AsString(id.digito);
    q.ParamByName(u"CHAVE_NFE").AsString(id.chave);
    q.ParamByName(u"COD_NF").AsInteger(id.codigoNumerico.toLongLong());
    q.ParamByName(u"COD_PEDIDOS").AsInteger(codPedidos);
    q.ExecSQL();
}

} // namespace

QString GerarXmlNFe(IBTransaction &transacao, int codPedidos, const QString &versaoXml, const QString &pastaMes,
                    QString &numeroNotaAtual)
{
    const int ambiente = Config::lerInteiro(IniFile(CreateIniFile()), Config::NFe, "AmbieteDestino");
    if (ambiente != 0 && ambiente != 1) {
        avisar(falhaGerar(), QStringLiteral("O ambiente de destino das configurações ([NFe] AmbieteDestino = %1) "
                                            "deve ser 0 (produção) ou 1 (homologação).")
                                 .arg(ambiente));
        return {};
    }
    const QString pastaAssinar = QDir(pastaMes).filePath(QStringLiteral("1. Assinar"));
    QDir().mkpath(pastaAssinar);

    std::shared_ptr<IXMLTNFe> nfe;
    IdentidadeDocumento identidade;
    try {
        NotaGeracao nota = LerNotaGeracao(transacao, codPedidos);
        verificarCodigosTributarios(nota);
        ConferirAntesDoNumero(nota, versaoXml);
        Registro &p = nota.pedido;

        nfe = CriarDocumentoNFe();
        nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));

        const QString documento = documentoLimpo(p.texto(col("CNPJ_EMITENTE")).trimmed());
        QString serie = Tratamento::numero(p.texto(col("SERIE_NF")), 3);
        if (serie.isEmpty())
            serie = QStringLiteral("0");
        if (!p.vazio(col("NUM_NF"))) {
            numeroNotaAtual = p.texto(col("NUM_NF")).trimmed();
        } else {
            numeroNotaAtual = ObterProximoNumero(transacao, documento, codPedidos, int(p.inteiro(col("COD_EMITENTE"))));
            p.definir(col("NUM_NF"), numeroNotaAtual);
        }

        Identidade id;
        {
            RetainingGuard comando(transacao);
            id = montarIdentidade(p, documento, serie, numeroNotaAtual);
            gravarIdentidade(transacao, codPedidos, id);
            comando.Commit();
            identidade.chave = id.chave;
        }

        const ContextoMontagem contexto{nota, id.chave, id.codigoNumerico, id.digito, numeroNotaAtual, serie,
                                        documento, ambiente + 1};
        auto infNFe = nfe->Get_infNFe();
        infNFe->Set_versao(versaoXml);
        infNFe->Set_Id(QStringLiteral("NFe") + id.chave);
        montarCabecalho(*infNFe, contexto);
        const SomaItens itens = montarItens(*infNFe, contexto);
        montarFechamento(*infNFe, contexto, itens);
    } catch (const ErroGeracao &e) {
        avisar(falhaGerar(), e.motivo());
        return {};
    } catch (const ConflitoEstacao &e) {
        avisar(falhaGerar(), e.mensagem());
        return {};
    } catch (...) {
        avisar(falhaGerar());
        return {};
    }

    // Named after the document: its key and the environment it is issued in.
    identidade.ambiente = nfe->Get_infNFe()->Get_ide()->Get_tpAmb() == QLatin1String("2") ? 2 : 1;
    const QString nome = NomeArquivoNFe(numeroNotaAtual, agora().date(), identidade);
    try {
        nfe->OwnerDocument()->SaveToFile(QDir(pastaAssinar).filePath(nome));
    } catch (...) {
        avisar(QStringLiteral(" - Erro ao Salvar Nota Fiscal Eletrônica!"));
        return {};
    }
    return nome;
}
