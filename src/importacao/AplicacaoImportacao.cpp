#include "importacao/ImportacaoNFe.h"

#include "core/cadastros/BuscaCadastro.h"
#include "core/cadastros/Conferencia.h"
#include "core/cadastros/GravacaoCadastro.h"
#include "core/notas/CalculoImpostos.h"
#include "core/notas/ListasNota.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// A stored document with its punctuation taken away, as SQL: the expressions
// of the indexes IX_SINTEGRA_INFO_DOCUMENTO and IX_CADASTRO_DOCUMENTO of the
// schema. A lookup must spell them exactly so, or it reads the whole register.
const char DigitosCgc[] = "replace(replace(replace(replace(coalesce(CGC, ''), '.', ''), '-', ''), '/', ''), ' ', '')";
const char DigitosCgcCpf[] =
    "replace(replace(replace(replace(coalesce(CGCCPF, ''), '.', ''), '-', ''), '/', ''), ' ', '')";

// The smallest key (other than 0) among the rows of a one-column query;
// 0 when there is none. The lowest key is taken here rather than by min() in
// the query, which could walk the whole primary key instead of the index the
// condition names.
int menorChave(IBTransaction &t, const QString &sql, const QHash<QString, QString> &parametros)
{
    IBQuery q(t);
    q.setSQL(sql);
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        q.ParamByName(it.key()).AsString(it.value());
    int menor = 0;
    for (q.Open(); !q.Eof(); q.Next())
        if (const int chave = q.Fields(0).AsInteger(); chave != 0 && (menor == 0 || chave < menor))
            menor = chave;
    return menor;
}

int localizarEmitente(IBTransaction &t, const QString &digitos)
{
    return menorChave(
        t, QStringLiteral("select COD_SINTEGRA_INFO from SINTEGRA_INFO where %1 = :D").arg(QLatin1String(DigitosCgc)),
        {{QStringLiteral("D"), digitos}});
}

// A customer or carrier by its document; one without a document (a foreign
// recipient) by its exact name among those without a document.
int localizarCadastro(IBTransaction &t, const QString &tipo, const QString &digitos, const QString &nome)
{
    if (digitos.isEmpty())
        return menorChave(t,
                          QStringLiteral("select CODCLI from CADASTRO where %1 = '' and TIPO = :T and NOME = :N")
                              .arg(QLatin1String(DigitosCgcCpf)),
                          {{QStringLiteral("T"), tipo}, {QStringLiteral("N"), nome}});
    return menorChave(
        t, QStringLiteral("select CODCLI from CADASTRO where %1 = :D and TIPO = :T").arg(QLatin1String(DigitosCgcCpf)),
        {{QStringLiteral("T"), tipo}, {QStringLiteral("D"), digitos}});
}

// How many characters the register's product reference holds: a longer
// reference of the file is in no row, and is not asked for.
int larguraReferencia(IBTransaction &t)
{
    IBQuery q(t);
    q.setSQL(QStringLiteral("select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                            "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                            "where r.RDB$RELATION_NAME = 'PRODUTOS' and r.RDB$FIELD_NAME = 'REFERENCIA'"));
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
}

// The register's keys of the file's references, the first registered of each
// (the lowest key). Only those references are read, a batch at a time through
// the index on REFERENCIA. The database compares texts ignoring trailing
// blanks and the import does not: a row counts only for its exact reference.
QHash<QString, int> produtosDasReferencias(IBTransaction &t, const std::vector<ItemImportado> &itens)
{
    const int largura = larguraReferencia(t);
    QSet<QString> pedidas;
    QStringList referencias;
    for (const ItemImportado &i : itens) {
        const QString &ref = i.item.referencia;
        if (!ref.isEmpty() && ref.size() <= largura && !pedidas.contains(ref)) {
            pedidas.insert(ref);
            referencias << ref;
        }
    }
    QHash<QString, int> chaves;
    if (referencias.isEmpty())
        return chaves;
    constexpr int Lote = 64;
    const int porConsulta = int(std::min<qsizetype>(Lote, referencias.size()));
    QStringList marcadores;
    for (int k = 0; k < porConsulta; ++k)
        marcadores << QStringLiteral(":R%1").arg(k);
    IBQuery q(t);
    q.setSQL(QStringLiteral("select REFERENCIA, COD_PRODUTOS from PRODUTOS where REFERENCIA in (%1)")
                 .arg(marcadores.join(QStringLiteral(", "))));
    std::vector<IBParam *> parametros;
    for (const QString &m : std::as_const(marcadores))
        parametros.push_back(&q.ParamByName(QStringView(m).mid(1)));
    for (qsizetype inicio = 0; inicio < referencias.size(); inicio += porConsulta) {
        // The last batch repeats no reference: its spare places are NULL, which matches nothing.
        for (int k = 0; k < porConsulta; ++k) {
            if (inicio + k < referencias.size())
                parametros[size_t(k)]->AsString(referencias[inicio + k]);
            else
                parametros[size_t(k)]->Clear();
        }
        for (q.Open(); !q.Eof(); q.Next()) {
            const QString ref = q.Fields(0).AsString();
            const int chave = q.Fields(1).AsInteger();
            if (chave == 0 || !pedidas.contains(ref))
                continue;
            if (const auto it = chaves.constFind(ref); it == chaves.constEnd() || chave < it.value())
                chaves.insert(ref, chave);
        }
        q.Close();
    }
    return chaves;
}

// Executes the insert a GravarNovo* routine set up on `q` and returns the key
// the database gave the new row (the insert returns it).
int gravarComChave(IBQuery &q, const char *chave)
{
    const int codigo = executarComChave(q, chave);
    if (codigo == 0)
        throw ErroImportacao(QStringLiteral("O registro acabado de gravar não recebeu código: nada foi importado."));
    return codigo;
}

void conferir(const QString &quem, const QString &problema)
{
    if (!problema.isEmpty())
        throw ErroImportacao(QStringLiteral("%1 do arquivo não pode ser cadastrado: %2").arg(quem, problema));
}

void definirTotais(CamposNota &c, const std::vector<ItemPedido> &itens, const Decimal &frete, const Decimal &seguro)
{
    std::vector<CalculoImpostos::ValoresItem> valores;
    valores.reserve(itens.size());
    for (const ItemPedido &i : itens) {
        CalculoImpostos::ValoresItem v = CalculoImpostos::valoresDoItem(i);
        // A simple-national credit (CSOSN 101) sits in the ICMS columns but is
        // no ICMS of the invoice: the NF-e's totals leave it out.
        if (i.sitIcms.trimmed() == QLatin1String("101")) {
            v.baseIcms = Decimal();
            v.valorIcms = Decimal();
        }
        valores.push_back(v);
    }
    const CalculoImpostos::TotaisNota t =
        CalculoImpostos::calcularTotais(valores, CalculoImpostos::ValoresDaNota{frete, seguro, {}, {}, {}});
    c.insert(QStringLiteral("VALOR_FRETE"), frete);
    c.insert(QStringLiteral("VALOR_TOTALPRODUTO"), t.valorTotalProdutos);
    c.insert(QStringLiteral("DESCONTO"), t.valorTotalDesconto);
    c.insert(QStringLiteral("BASE_ICMS"), t.baseIcms);
    c.insert(QStringLiteral("VALOR_ICMS"), t.totalIcms);
    c.insert(QStringLiteral("BASE_ICMS_SUBST"), t.baseIcmsSt);
    c.insert(QStringLiteral("VALOR_ICMS_SUBST"), t.totalIcmsSt);
    c.insert(QStringLiteral("BASE_IPI"), t.baseIpi);
    c.insert(QStringLiteral("VALOR_IPI"), t.totalIpi);
    c.insert(QStringLiteral("VALOR_PIS"), t.totalPis);
    c.insert(QStringLiteral("VALOR_COFINS"), t.totalCofins);
    c.insert(QStringLiteral("VALOR_TOTAL_II"), t.totalII);
    c.insert(QStringLiteral("VTOTTRIB"), t.totalTributos);
    c.insert(QStringLiteral("VALOR_TOTAL_OUTROS"), t.outrasDespesas);
    c.insert(QStringLiteral("VALOR_TOTALNF"), t.valorTotalNota);
}

// Where the issuer is: the state's and the municipality's IBGE codes.
struct LugarEmitente {
    int codUf = 0, codMunicipio = 0;
};

// The issuer block of the invoice from the issuer's register row, so that
// the invoice never mixes the register with the file. Returns where the issuer is.
LugarEmitente emitenteDoCadastro(IBTransaction &t, int codEmitente, CamposNota &pagina)
{
    IBQuery q(t);
    q.setSQL(QStringLiteral("select NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, INSC_MUNICIPAL, CNAE, TELEFONE, "
                            "CRT, EMAIL, COD_UF, COD_MUNICIPIO from SINTEGRA_INFO where COD_SINTEGRA_INFO = :C"));
    q.ParamByName("C").AsInteger(codEmitente);
    q.Open();
    if (q.IsEmpty())
        throw ErroImportacao(QStringLiteral("O emitente da nota não foi encontrado no cadastro: nada foi importado."));
    const char *const colunas[][2] = {
        {"NOME_EMITENTE", "NOME_CONTRIBUINTE"},
        {"NOME_FANTASIA_EMITENTE", "NOME_FANTASIA"},
        {"CNPJ_EMITENTE", "CGC"},
        {"IE_EMITENTE", "INSC_EST"},
        {"IM_EMITENTE", "INSC_MUNICIPAL"},
        {"CNAE_EMITENTE", "CNAE"},
        {"FONE_EMITENTE", "TELEFONE"},
        {"EMAIL_EMITENTE", "EMAIL"},
    };
    for (const auto &[nota, cadastro] : colunas)
        pagina.insert(QLatin1String(nota), q.FieldByName(QLatin1String(cadastro)).AsString());
    // As the issuer page shows it: the digits of the document.
    pagina.insert(QStringLiteral("CNPJ_EMITENTE"), DocumentoSoDigitos(q.FieldByName(QStringLiteral("CGC")).AsString()));
    pagina.insert(QStringLiteral("CRT_EMITENTE"), qint64(q.FieldByName(QStringLiteral("CRT")).AsInteger()));
    return {q.FieldByName(QStringLiteral("COD_UF")).AsInteger(),
            q.FieldByName(QStringLiteral("COD_MUNICIPIO")).AsInteger()};
}

// The place of the taxable event is in the issuer's state: a file's place in
// another state (an issuer registered elsewhere than the file says) gives way
// to the issuer's municipality. Returns the notice, empty when it stays.
QString fatoGeradorDoEmitente(int municipioArquivo, const LugarEmitente &emitente, CamposNota &pagina)
{
    if (emitente.codUf <= 0 || emitente.codMunicipio <= 0 || municipioArquivo / 100000 == emitente.codUf)
        return {};
    pagina.insert(QStringLiteral("COD_MUNFG"), qint64(emitente.codMunicipio));
    return QStringLiteral("O município do fato gerador do arquivo (NFe/infNFe/ide/cMunFG %1) é de outro estado que o "
                          "do emitente; a nota leva o município do emitente (%2).")
        .arg(municipioArquivo)
        .arg(emitente.codMunicipio);
}

bool nomeDeHomologacao(const QString &nome)
{
    return nome.trimmed().compare(QLatin1String(NomeDestinatarioHomologacao), Qt::CaseInsensitive) == 0;
}

// The recipient block of the invoice from the customer's register row, when
// the recipient was found there: the address comes from the row (through
// the header's save), and so do the name, document, registration, phone and
// e-mail, so that the invoice never mixes the register with the file. A
// register row named with the homologation placeholder leaves the name empty.
void clienteDoCadastro(IBTransaction &t, int codCliente, CamposNota &pagina)
{
    IBQuery q(t);
    q.setSQL(
        QStringLiteral("select NOME, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE from CADASTRO where CODCLI = :C"));
    q.ParamByName("C").AsInteger(codCliente);
    q.Open();
    if (q.IsEmpty())
        throw ErroImportacao(
            QStringLiteral("O destinatário da nota não foi encontrado no cadastro: nada foi importado."));
    const char *const colunas[][2] = {
        {"NOME_DESTINATARIO", "NOME"},
        {"IE_DESTINATARIO", "INSCEST"},
        {"FONE_DESTINATARIO", "FONE"},
        {"EMAIL_DESTINATARIO", "EMAIL"},
    };
    for (const auto &[nota, cadastro] : colunas)
        pagina.insert(QLatin1String(nota), q.FieldByName(QLatin1String(cadastro)).AsString());
    if (nomeDeHomologacao(q.FieldByName(QStringLiteral("NOME")).AsString()))
        pagina.insert(QStringLiteral("NOME_DESTINATARIO"), QString());
    // As the customer page shows them: the digits of the document, the indicator's code.
    pagina.insert(QStringLiteral("CNPJ_DESTINATARIO"),
                  DocumentoSoDigitos(q.FieldByName(QStringLiteral("CGCCPF")).AsString()));
    pagina.insert(
        QStringLiteral("INDIE_DESTINATARIO"),
        qint64(CodigoIndicadorIE(PosicaoIndicadorIE(q.FieldByName(QStringLiteral("INDIE_CLIENTE")).AsInteger()))));
}

// Asks once whether to register the products of `itens`, naming the first
// ones; true on Yes.
bool cadastrarProdutos(const std::vector<ItemImportado *> &itens)
{
    constexpr size_t Nomeados = 10;
    QStringList nomes;
    for (size_t k = 0; k < itens.size() && k < Nomeados; ++k)
        nomes << NomeItemImportado(*itens[k]);
    if (itens.size() > Nomeados)
        nomes << QStringLiteral("... e mais %1.").arg(itens.size() - Nomeados);
    const QString pergunta =
        itens.size() == 1
            ? QStringLiteral("Produto não cadastrado, gostaria de cadastrar automaticamente?")
            : QStringLiteral("Produtos não cadastrados, gostaria de cadastrar automaticamente os %1 produtos?")
                  .arg(itens.size());
    return dialogs().messageBox(nomes.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + pergunta,
                                QStringLiteral("Atenção!"), Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                                Dialogs::Yes) == Dialogs::Yes;
}

// A new issuer's files folder, made when everything else is written and
// taken away again (with the folders made for it) unless the import is kept.
class PastaNovoEmitente {
public:
    PastaNovoEmitente() = default;
    PastaNovoEmitente(const PastaNovoEmitente &) = delete;
    PastaNovoEmitente &operator=(const PastaNovoEmitente &) = delete;
    ~PastaNovoEmitente()
    {
        for (const QString &p : m_criadas)
            QDir().rmdir(p); // only when empty: nothing but what this import made
    }
    void criar(const Emitente &e)
    {
        for (QString p = QDir::cleanPath(e.PATH_ARQUIVOS); !p.isEmpty() && !QFileInfo::exists(p);
             p = QFileInfo(p).path())
            m_criadas << p; // deepest first
        if (const QString problema = PrepararArquivosEmitente(e); !problema.isEmpty())
            throw ErroImportacao(problema);
    }
    void manter() { m_criadas.clear(); }

private:
    QStringList m_criadas;
};

} // namespace

QString AvisoImportacao(const ResultadoImportacao &r)
{
    QStringList partes;
    if (r.emitenteDoCadastro)
        partes << QStringLiteral("O emitente \"%1\" já está cadastrado: a nota usa os dados do cadastro (nome, "
                                 "documentos, endereço, telefone e inscrições), não os do arquivo.")
                      .arg(r.nomeEmitente);
    if (r.clienteDoCadastro)
        partes << QStringLiteral("O destinatário \"%1\" já está cadastrado: a nota usa os dados do cadastro (nome, "
                                 "documento, endereço, telefone, inscrição e e-mail), não os do arquivo.")
                      .arg(r.nomeCliente);
    if (!r.recusados.isEmpty() || !r.naoLevados.isEmpty())
        partes << QStringLiteral("A NF-e gerada desta nota será diferente do arquivo: a nota não leva os itens e "
                                 "valores abaixo.");
    if (!r.avisos.isEmpty())
        partes << QStringLiteral("Confira e corrija na nota, antes de emiti-la, o que está marcado \"Corrigir\" "
                                 "abaixo.");
    return partes.join(QStringLiteral("\n\n"));
}

QStringList ItensAvisoImportacao(const ResultadoImportacao &r)
{
    QStringList linhas;
    for (const QString &i : r.recusados)
        linhas << QStringLiteral("Item não importado: ") + i;
    for (const QString &v : r.naoLevados)
        linhas << QStringLiteral("Valor não levado: ") + v;
    for (const QString &a : r.avisos)
        linhas << QStringLiteral("Corrigir: ") + a;
    return linhas;
}

QString PastaArquivosImportada(const QString &pastaBase, const Emitente &emitente)
{
    QString nome;
    for (const QChar ch : emitente.NOME_CONTRIBUINTE) {
        if (ch.isLetterOrNumber() || ch == QLatin1Char('-') || ch == QLatin1Char('_'))
            nome += ch;
        else if (ch.isSpace() && !nome.isEmpty() && !nome.endsWith(QLatin1Char(' ')))
            nome += QLatin1Char(' ');
    }
    nome = nome.trimmed().left(60).trimmed();
    if (nome.isEmpty())
        nome = DocumentoSoDigitos(emitente.CGC);
    if (nome.isEmpty())
        nome = QStringLiteral("Emitente");
    QString base = pastaBase;
    while (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\')))
        base.chop(1);
    return base + QLatin1Char('/') + nome + QLatin1Char('/');
}

ResultadoImportacao AplicarImportacaoNFe(IBDatabase &banco, ImportacaoNFe dados, const QString &pastaBase,
                                         int ambienteDestino)
{
    ResultadoImportacao r;
    r.recusados = dados.recusados;
    r.naoLevados = dados.naoLevados;
    r.avisos = dados.avisos;

    IBTransaction t(&banco);
    TransactionGuard guarda(t);

    // Parties: by their documents' digits; only the missing ones are registered.
    const QString cnpjEmitente = DocumentoSoDigitos(dados.emitente.CGC);
    r.codEmitente = localizarEmitente(t, cnpjEmitente);
    const bool emitenteNovo = r.codEmitente == 0;
    if (emitenteNovo) {
        if (pastaBase.trimmed().isEmpty())
            throw ErroImportacao(QStringLiteral("A pasta de arquivos da NF-e não está configurada: o emitente do "
                                                "arquivo não pode ser cadastrado e nada foi importado."));
        dados.emitente.PATH_ARQUIVOS = PastaArquivosImportada(pastaBase, dados.emitente);
        conferir(QStringLiteral("O emitente"), ConferirEmitente(dados.emitente));
    }
    const QString docCliente = DocumentoSoDigitos(dados.destinatario.CGCCPF);
    // A recipient with neither document nor name is no one to look up.
    if (!docCliente.isEmpty() || !dados.destinatario.NOME.isEmpty())
        r.codCliente = localizarCadastro(t, QStringLiteral("C"), docCliente, dados.destinatario.NOME);
    if (r.codCliente == 0)
        conferir(QStringLiteral("O destinatário"), ConferirCliente(dados.destinatario));
    const QString docTransp = DocumentoSoDigitos(dados.transportadora.CGCCPF);
    const bool transportadoraNova =
        dados.temTransportadora && localizarCadastro(t, QStringLiteral("T"), docTransp, QString()) == 0;
    if (transportadoraNova)
        conferir(QStringLiteral("A transportadora"), ConferirCliente(dados.transportadora));

    // Products: the register's keys of the file's references (the first registered wins).
    const QHash<QString, int> produtos = produtosDasReferencias(t, dados.itens);
    // The situation codes the item form offers (those the NF-e generation writes).
    QHash<QString, QSet<QString>> situacoes;
    {
        IBQuery q(t);
        q.setSQL(QStringLiteral("select COD_ST, ICMS, IPI, PIS, COFINS from SITUACAO_TRIBUTARIA where ENABLED = 1"));
        q.Open();
        for (; !q.Eof(); q.Next())
            for (int k = 1; k <= 4; ++k)
                if (q.Fields(k).AsInteger() == 1)
                    situacoes[q.Fields(k).FieldName().toUpper()].insert(q.Fields(0).AsString().trimmed());
    }
    const auto situacaoRecusada = [&](const ItemPedido &i) -> QString {
        const std::pair<const char *, const QString *> codigos[] = {
            {"ICMS", &i.sitIcms}, {"IPI", &i.sitIpi}, {"PIS", &i.sitPis}, {"COFINS", &i.sitCofins}};
        for (const auto &[imposto, codigo] : codigos)
            if (!codigo->isEmpty() && !situacoes.value(QLatin1String(imposto)).contains(*codigo))
                return QStringLiteral("a situação tributária %1 do %2 não é emitida por este programa")
                    .arg(*codigo, QLatin1String(imposto));
        return {};
    };

    std::vector<ItemImportado *> aCadastrar;
    std::vector<ItemPedido> itens;
    itens.reserve(dados.itens.size());
    std::vector<ItemImportado *> aceitos;
    for (ItemImportado &i : dados.itens) {
        if (const QString motivo = situacaoRecusada(i.item); !motivo.isEmpty()) {
            r.recusados << QStringLiteral("%1: %2.").arg(NomeItemImportado(i), motivo);
            continue;
        }
        if (const auto it = produtos.constFind(i.item.referencia); it != produtos.constEnd()) {
            i.item.codProduto = it.value();
            aceitos.push_back(&i);
            continue;
        }
        conferir(NomeItemImportado(i), ConferirProduto(i.produto));
        aCadastrar.push_back(&i);
        aceitos.push_back(&i);
    }
    // One question for all the products the register does not have.
    if (!aCadastrar.empty() && !cadastrarProdutos(aCadastrar)) {
        for (ItemImportado *i : aCadastrar)
            r.recusados
                << QStringLiteral("%1: produto não cadastrado; o item não foi importado.").arg(NomeItemImportado(*i));
        std::erase_if(aceitos, [&](ItemImportado *i) {
            return std::find(aCadastrar.begin(), aCadastrar.end(), i) != aCadastrar.end();
        });
        aCadastrar.clear();
    }
    if (aceitos.empty())
        throw ErroImportacao(QStringLiteral("Nenhum item do arquivo pôde ser importado: nada foi gravado.\n\n") +
                             r.recusados.join(QLatin1Char('\n')));

    // Everything checked: write.
    if (emitenteNovo) {
        IBQuery q(t);
        GravarNovoEmitente(q, dados.emitente);
        r.codEmitente = gravarComChave(q, "COD_SINTEGRA_INFO");
        r.emitentesNovos = 1;
    }
    IBQuery insercaoCadastro(t);
    const auto gravarCadastro = [&](const Cliente &c) {
        GravarNovoCliente(insercaoCadastro, c);
        return gravarComChave(insercaoCadastro, "CODCLI");
    };
    const bool clienteNovo = r.codCliente == 0;
    if (clienteNovo) {
        r.codCliente = gravarCadastro(dados.destinatario);
        r.clientesNovos = 1;
    }
    if (transportadoraNova) {
        gravarCadastro(dados.transportadora);
        r.transportadorasNovas = 1;
    }
    // One insert statement for every new product, prepared once.
    IBQuery insercaoProduto(t);
    for (ItemImportado *i : aCadastrar) {
        GravarNovoProduto(insercaoProduto, i->produto);
        i->item.codProduto = gravarComChave(insercaoProduto, "COD_PRODUTOS");
        ++r.produtosNovos;
    }

    // The invoice: items in file order.
    for (ItemImportado *i : aceitos)
        itens.push_back(i->item);
    Notas::Gravacao g;
    g.nova = true;
    g.codigoEmitente = r.codEmitente;
    g.codigoCliente = r.codCliente;
    g.ambienteDestino = ambienteDestino;
    g.pagina = dados.cabecalho;
    const LugarEmitente lugar = emitenteDoCadastro(t, r.codEmitente, g.pagina);
    r.emitenteDoCadastro = !emitenteNovo;
    r.nomeEmitente = SqlText::toText(g.pagina.value(QStringLiteral("NOME_EMITENTE")));
    if (const QString aviso = fatoGeradorDoEmitente(dados.municipioFatoGerador, lugar, g.pagina); !aviso.isEmpty())
        r.avisos << aviso;
    if (!clienteNovo) {
        clienteDoCadastro(t, r.codCliente, g.pagina);
        r.clienteDoCadastro = true;
        r.nomeCliente = SqlText::toText(g.pagina.value(QStringLiteral("NOME_DESTINATARIO")));
    }
    if (SqlText::toText(g.pagina.value(QStringLiteral("NOME_DESTINATARIO"))).isEmpty())
        r.avisos << (dados.nomeDeHomologacao
                         ? QStringLiteral("O destinatário do arquivo tem o nome de uma NF-e de homologação (\"%1\"), "
                                          "que não é o nome de um cliente: preencha o nome do destinatário na nota e "
                                          "no cadastro de clientes.")
                               .arg(QLatin1String(NomeDestinatarioHomologacao))
                         : QStringLiteral("O destinatário da nota está sem nome: preencha-o na nota e no cadastro de "
                                          "clientes."));
    definirTotais(g.pagina, itens, dados.frete, dados.seguro);

    // Payments and installments were the file's total's: with items left out
    // (or a file that did not add up) the invoice keeps them as they are, and
    // the clerk makes them agree with its total before it is issued.
    const auto numero = [&](const char *coluna) {
        return SqlText::toDecimal(g.pagina.value(QLatin1String(coluna))).value_or(Decimal());
    };
    const Decimal total = numero("VALOR_TOTALNF");
    Decimal pagos, parcelas;
    bool semPagamento = false;
    for (const Pagamento &p : dados.pagamentos) {
        pagos = pagos + p.valor;
        semPagamento = semPagamento || p.codPagamento == QLatin1String("90");
    }
    const Decimal finalidade = numero("FIN_NFE");
    semPagamento = semPagamento || finalidade == Decimal::fromInt(3) || finalidade == Decimal::fromInt(4);
    if (const QString d = CalculoImpostos::divergenciaPagamentos(pagos, numero("VALOR_TROCO"), total, semPagamento);
        !d.isEmpty())
        r.avisos << QStringLiteral("Na aba Pagamento, %1: corrija os pagamentos antes de emitir a nota.").arg(d);
    for (const Duplicata &d : dados.duplicatas)
        parcelas = parcelas + d.valor;
    if (const QString d = CalculoImpostos::divergenciaParcelas(parcelas, total); !d.isEmpty())
        r.avisos << QStringLiteral("Na cobrança, %1: corrija as parcelas e a fatura antes de emitir a nota.").arg(d);
    r.codPedidos = Notas::gravarCabecalho(t, g);
    {
        // What the invoice pages do not hold: the DANFE's layout and the insurance.
        IBQuery q(t);
        q.setSQL(QStringLiteral("update PEDIDOS set TIPO_IMP_DANFE = :T, VALOR_SEGURO = :S where COD_PEDIDOS = :C"));
        q.ParamByName("T").AsInteger(dados.tipoImpressao);
        q.ParamByName("S").AsDecimal(dados.seguro);
        q.ParamByName("C").AsInteger(r.codPedidos);
        q.ExecSQL();
    }
    SalvarPedidosItens(t, r.codPedidos, itens);
    SalvarPagamento(t, r.codPedidos, dados.pagamentos);
    SalvarCobranca(t, r.codPedidos, dados.duplicatas);
    SalvarReferenciada(t, r.codPedidos, dados.referenciadas);
    PastaNovoEmitente pasta;
    if (emitenteNovo)
        pasta.criar(dados.emitente);
    guarda.Commit();
    pasta.manter();
    // Counted once committed, so the searches load the registers anew.
    if (r.emitentesNovos)
        contarMudanca(banco, "SINTEGRA_INFO");
    if (r.clientesNovos || r.transportadorasNovas)
        contarMudanca(banco, "CADASTRO");
    if (r.produtosNovos)
        contarMudanca(banco, "PRODUTOS");
    r.itensImportados = int(itens.size());
    return r;
}
