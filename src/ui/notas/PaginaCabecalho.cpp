/*
 * Fills, reads, checks and saves the header of an invoice: its own data, issuer, customer,
 * carrier, totals and additional texts. A table of column and control pairs drives both
 * directions, so lerCabecalho and mostrarCabecalho stay mirror images of each other. Typing in a
 * name edit runs a register search, and a pick from its list fills that party's fields and keeps
 * the code that the save needs. Entry goes from NovoNfe or HabilitaNovoNFE to gravar, which runs
 * the checks before one transaction and then returns the page to browsing. The flag m_carregando
 * is shared by these paths: while it is set, texts written by code start no search.
 */
#include "ui/notas/PaginaCabecalho.h"

#include "core/cadastros/Cliente.h"
#include "core/cadastros/Conferencia.h"
#include "core/cadastros/Emitente.h"
#include "core/cadastros/Municipios.h"
#include "core/helpers/Documentos.h"
#include "core/notas/CalculoImpostos.h"
#include "core/notas/PartesNota.h"
#include "core/notas/PesquisasNota.h"
#include "core/settings/Configuracoes.h"
#include "core/startup/ConsultasJanela.h"
#include "core/startup/EstadoPrincipal.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "transmission/geracao/NumeroAleatorio.h"
#include "ui/cadastros/ComumCadastros.h"
#include "ui/cadastros/ListaResultados.h"
#include "ui/cadastros/ListasReferencia.h"
#include "ui/configuracoes/PaginaConfiguracoes.h"
#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/Guarda.h"
#include "ui/main/TForm2.h"
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaCobranca.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaCobranca.h"
#include "ui/notas/PaginaItens.h"
#include "ui/notas/PaginaNFe.h"
#include "ui/widgets/CurrencyEdit.h"
#include "ui/widgets/LookupComboBox.h"
#include "ui/widgets/Tag.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <tuple>

using namespace NomesPaginaCabecalho;

namespace {

QString t(const char *texto)
{
    return QString::fromUtf8(texto);
}

// How a column travels between the record and its control.
enum class Tipo {
    Texto,      // QLineEdit text, as typed
    Inteiro,    // QLineEdit text as a whole number: empty is `vazio` (0 or null)
    Moeda,      // CurrencyEdit value
    Posicao,    // QComboBox item index, turned into the column's code
    TextoLista, // QComboBox text
    Chave,      // LookupComboBox key
    TextoChave, // LookupComboBox shown text
    Memo,       // QPlainTextEdit text
};

// Serves the columns whose stored code is the list position itself: position 2 is saved as 2 and
// shown again as position 2.
int identidade(int v)
{
    return v;
}

// One row ties a database column to the control that shows it. The type decides which widget class
// the control is cast to, without a check at run time, so a row whose type does not match the real
// widget is undefined behaviour.
struct Ligacao {
    const char *coluna;
    const char *controle;
    Tipo tipo;
    // The two functions must undo each other, or an invoice that is opened and saved again without
    // a change would store another code than it had.
    int (*codigo)(int) = identidade;  // Posicao: position -> code
    int (*posicao)(int) = identidade; // Posicao: code -> position
    bool vazioNulo = false;           // Inteiro: an empty text is null (else 0)
};

// Every column of the header the pages show, but the two date-times.
const std::vector<Ligacao> &ligacoes()
{
    using namespace Notas;
    // Built once, on first use. The order is also the order of writing in mostrarCabecalho. A
    // place's municipality, state and country each have two rows for one control, the shown text
    // and the key; both are saved, but only the key is written back.
    static const std::vector<Ligacao> l = {
        {"MODELO_NF", nota::Modelo, Tipo::Texto},
        {"SERIE_NF", nota::Serie, Tipo::Texto},
        {"NUM_NF", nota::Numero, Tipo::Texto},
        {"TP_NF", nota::TipoDocumento, Tipo::Posicao},
        {"TIPO_EMIS_NFE", nota::FormaEmissao, Tipo::Posicao, codigoFormaEmissao, posicaoFormaEmissao},
        {"FIN_NFE", nota::Finalidade, Tipo::Posicao},
        {"IDDEST", nota::Destino, Tipo::Posicao},
        {"INDFINAL", nota::ConsumidorFinal, Tipo::Posicao},
        {"INDPRESS", nota::Atendimento, Tipo::Posicao, codigoPresenca, posicaoPresenca},
        {"NATUREZA_OP", nota::Natureza, Tipo::TextoLista},
        {"UF_EMITENTE_NFE", nota::Uf, Tipo::Chave},
        {"COD_MUNFG", nota::MunicipioOcorrencia, Tipo::Chave},
        {"AUTXML_CNPJCPF", nota::AutorizadoDownload, Tipo::Texto},
        {"NOME_EMITENTE", NomesPaginaNFe::buscas::Emitente, Tipo::Texto},
        {"NOME_FANTASIA_EMITENTE", emitente::Fantasia, Tipo::Texto},
        {"CNPJ_EMITENTE", emitente::Cnpj, Tipo::Texto},
        {"IE_EMITENTE", emitente::InscricaoEstadual, Tipo::Texto},
        {"IM_EMITENTE", emitente::InscricaoMunicipal, Tipo::Texto},
        {"CNAE_EMITENTE", emitente::Cnae, Tipo::Texto},
        {"FONE_EMITENTE", emitente::Telefone, Tipo::Texto},
        {"EMAIL_EMITENTE", emitente::Email, Tipo::Texto},
        {"CRT_EMITENTE", emitente::Regime, Tipo::Posicao},
        {"NOME_DESTINATARIO", NomesPaginaNFe::buscas::Cliente, Tipo::Texto},
        {"CNPJ_DESTINATARIO", cliente::Documento, Tipo::Texto},
        {"IE_DESTINATARIO", cliente::InscricaoEstadual, Tipo::Texto},
        {"FONE_DESTINATARIO", cliente::Telefone, Tipo::Texto},
        {"EMAIL_DESTINATARIO", cliente::Email, Tipo::Texto},
        {"INDIE_DESTINATARIO", cliente::IndicadorIE, Tipo::Posicao, codigoIndicadorIE, posicaoIndicadorIE},
        {"TRANSP_FRETE_CONTA", nota::Frete, Tipo::Posicao, codigoFrete, posicaoFrete},
        {"TRANSP_NOME", NomesPaginaNFe::buscas::Transportadora, Tipo::Texto},
        {"TRANSP_CNPJ_CPF", transportadora::Documento, Tipo::Texto},
        {"TRANSP_IE", transportadora::InscricaoEstadual, Tipo::Texto},
        {"TRANSP_ENDER", transportadora::Endereco, Tipo::Texto},
        {"TRANSP_MUNICIPIO", transportadora::Municipio, Tipo::Texto},
        {"TRANSP_UF", transportadora::Uf, Tipo::TextoLista},
        {"TRANSP_PLACA_VEICULO", transportadora::Placa, Tipo::Texto},
        {"TRANSP_UF_VEICULO", transportadora::UfPlaca, Tipo::TextoLista},
        {"TRANSP_REBOQUE_P1", transportadora::Reboque1, Tipo::Texto},
        {"TRANSP_UF_P1", transportadora::UfReboque1, Tipo::TextoLista},
        {"TRANSP_REBOQUE_P2", transportadora::Reboque2, Tipo::Texto},
        {"TRANSP_UF_P2", transportadora::UfReboque2, Tipo::TextoLista},
        {"TRANSP_QNT", transportadora::Quantidade, Tipo::Inteiro, identidade, identidade, true},
        {"TRANSP_ESPECIE", transportadora::Especie, Tipo::Texto},
        {"TRANSP_MARCA", transportadora::Marca, Tipo::Texto},
        {"TRANSP_NRO", transportadora::NumeroVolumes, Tipo::Texto},
        {"TRANSP_PESO_B", transportadora::PesoBruto, Tipo::Moeda},
        {"TRANSP_PESO_L", transportadora::PesoLiquido, Tipo::Moeda},
        {"BASE_ICMS", "sCurrencyEdit20", Tipo::Moeda},
        {"VALOR_ICMS", "sCurrencyEdit18", Tipo::Moeda},
        {"BASE_ICMS_SUBST", "sCurrencyEdit24", Tipo::Moeda},
        {"VALOR_ICMS_SUBST", "sCurrencyEdit19", Tipo::Moeda},
        {"VALOR_ISENTO_ICMS", "sCurrencyEdit21", Tipo::Moeda},
        {"VALOR_ICMS_DESONERADO", "sCurrencyEdit43", Tipo::Moeda},
        {"VFCP", "sCurrencyEdit40", Tipo::Moeda},
        {"VFCPUFDEST", "sCurrencyEdit41", Tipo::Moeda},
        {"VICMSUFDEST", "sCurrencyEdit42", Tipo::Moeda},
        {"ICMSUFREMET", "sCurrencyEdit44", Tipo::Moeda},
        {"VFCPST", "sCurrencyEdit45", Tipo::Moeda},
        {"VFCPSTRET", "sCurrencyEdit46", Tipo::Moeda},
        {"VIPIDEVOL", "sCurrencyEdit47", Tipo::Moeda},
        {"BASE_IPI", "sCurrencyEdit31", Tipo::Moeda},
        {"VALOR_IPI", "sCurrencyEdit28", Tipo::Moeda},
        {"VALOR_ISENTO_IPI", "sCurrencyEdit17", Tipo::Moeda},
        {"VALOR_TOTAL_II", "sCurrencyEdit7", Tipo::Moeda},
        {"VALOR_PIS", "sCurrencyEdit5", Tipo::Moeda},
        {"VALOR_COFINS", "sCurrencyEdit6", Tipo::Moeda},
        {"VALOR_FRETE", "sCurrencyEdit29", Tipo::Moeda},
        {"DESCONTO", "sCurrencyEdit8", Tipo::Moeda},
        {"VALOR_TOTAL_OUTROS", "sCurrencyEdit48", Tipo::Moeda},
        {"VALOR_TOTALPRODUTO", "sCurrencyEdit11", Tipo::Moeda},
        {"VALOR_TOTALNF", "sCurrencyEdit12", Tipo::Moeda},
        {"VTOTTRIB", "sCurrencyEdit23", Tipo::Moeda},
        {"VALOR_TROCO", pagamento::Troco, Tipo::Moeda},
        {"NUMERO_FATURA", fatura::Numero, Tipo::Texto},
        {"VALOR_ORIGINAL_FATURA", fatura::ValorOriginal, Tipo::Moeda},
        {"VALOR_DESCONTO_FATURA", fatura::Desconto, Tipo::Moeda},
        {"VALOR_LIQUIDO_FATURA", fatura::ValorLiquido, Tipo::Moeda},
        {"INFADFISCO", adicionais::Fisco, Tipo::Memo},
        {"INFO_COMPLEMENTAR", adicionais::Contribuinte, Tipo::Memo},
        // The pick-up place: the issuer page's address group.
        {"CPFCNPJ_RETIRADA", retirada::Documento, Tipo::Texto},
        {"LOGRADOURO_RETIRADA", retirada::Logradouro, Tipo::Texto},
        {"NUMERO_RETIRADA", retirada::Numero, Tipo::Texto},
        {"COMPLEMENTO_RETIRADA", retirada::Complemento, Tipo::Texto},
        {"BAIRRO_RETIRADA", retirada::Bairro, Tipo::Texto},
        {"CEP_RETIRADA", retirada::Cep, Tipo::Texto},
        {"MUN_RETIRADA", retirada::Municipio, Tipo::TextoChave},
        {"COD_MUN_RETIRADA", retirada::Municipio, Tipo::Chave},
        {"UF_RETIRADA", retirada::Uf, Tipo::TextoChave},
        {"COD_UF_RETIRADA", retirada::Uf, Tipo::Chave},
        {"PAIS_RETIRADA", retirada::Pais, Tipo::TextoChave},
        {"COD_PAIS_RETIRADA", retirada::Pais, Tipo::Chave},
        // The delivery place: the customer page's address group.
        {"CPFCNPJ_ENTREGA", entrega::Documento, Tipo::Texto},
        {"LOGRADOURO_ENTREGA", entrega::Logradouro, Tipo::Texto},
        {"NUMERO_ENTREGA", entrega::Numero, Tipo::Texto},
        {"COMPLEMENTO_ENTREGA", entrega::Complemento, Tipo::Texto},
        {"BAIRRO_ENTREGA", entrega::Bairro, Tipo::Texto},
        {"CEP_ENTREGA", entrega::Cep, Tipo::Texto},
        {"MUN_ENTREGA", entrega::Municipio, Tipo::TextoChave},
        {"COD_MUN_ENTREGA", entrega::Municipio, Tipo::Chave},
        {"UF_ENTREGA", entrega::Uf, Tipo::TextoChave},
        {"COD_UF_ENTREGA", entrega::Uf, Tipo::Chave},
        {"PAIS_ENTREGA", entrega::Pais, Tipo::TextoChave},
        {"COD_PAIS_ENTREGA", entrega::Pais, Tipo::Chave},
    };
    return l;
}

// A moment that is one column in the record and two edits on the page, which is why it cannot be a
// row of the table above.
struct DataHora {
    const char *coluna, *data, *hora;
};
const DataHora DatasHoras[] = {{"DATAHORA_EMISSAO", nota::DataEmissao, nota::HoraEmissao},
                               {"DATAHORA_SAIDAENTRADA", nota::DataSaida, nota::HoraSaida}};

// Gives no value for null and for text that is no number, so the callers choose their own
// fallback: 0 for the boxes, no selection for lists and keys. A decimal column is rounded to a
// whole number first, so 2.00 gives 2.
std::optional<int> inteiro(const SqlValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    const auto d = SqlText::toDecimal(v);
    if (!d)
        return std::nullopt;
    return int(d->rounded(0).units());
}

// An edit whose mask was never filled reads as empty.
bool vazio(const QLineEdit *e)
{
    // A date mask leaves its separators in the text, so isEmpty() would call an untouched date
    // filled. One letter or digit is enough to count as filled; whether the date is valid is left
    // to conferir.
    for (const QChar c : e->text())
        if (c.isLetterOrNumber())
            return false;
    return true;
}

} // namespace

// Builds the controls before the result lists and the lists before the connections, since each
// step uses the pointers of the one before. The NF-e page must already have its sub-pages and
// search edits, because everything here is placed on them.
PaginaCabecalho::PaginaCabecalho(TForm2 *janela, PaginaNFe *nfe, ConsultasJanela &consultas)
    : QObject(janela), m_janela(janela), m_nfe(nfe), m_consultas(consultas)
{
    setObjectName(QStringLiteral("PaginaCabecalho"));
    sEdit35 = nfe->sEdit35;
    sEdit49 = nfe->sEdit49;
    sEdit89 = nfe->sEdit89;
    // These three edits belong to the NF-e page, so no build step here registers them. Without
    // this, controle() would not find them by name and the names of issuer, customer and carrier
    // would be missing from the record.
    for (QLineEdit *e : {sEdit35, sEdit49, sEdit89})
        m_controles.insert(e->objectName(), e);
    montarDadosNFe(nfe->subPagina(0));
    montarEmitente(nfe->subPagina(1));
    montarCliente(nfe->subPagina(2));
    montarTransportadora(nfe->subPagina(4));
    montarOutros(nfe);

    listaEmitente = new ListaResultados(nfe->subPagina(1), emitente::Resultados, emitente::GradeResultados,
                                        QStringLiteral("Emitente"),
                                        {{"NOME_CONTRIBUINTE", t("Nome/Razão Social"), 430},
                                         {"UF", QStringLiteral("UF"), 50},
                                         {"CGC", QStringLiteral("CNPJ"), 200}},
                                        "COD_SINTEGRA_INFO");
    listaCliente =
        new ListaResultados(nfe->subPagina(2), cliente::Resultados, cliente::GradeResultados, QStringLiteral("Cliente"),
                            {{"NOME", t("Nome/Razão Social"), 250},
                             {"UF", QStringLiteral("UF"), 50},
                             {"CGCCPF", QStringLiteral("CPF/CNPJ"), 150}},
                            "CODCLI");
    listaTransportadora = new ListaResultados(nfe->subPagina(4), transportadora::Resultados,
                                              transportadora::GradeResultados, QStringLiteral("Transportadora"),
                                              {{"NOME", t("Nome/Razão Social"), 150},
                                               {"UF", QStringLiteral("UF"), 50},
                                               {"CGCCPF", QStringLiteral("CPF/CNPJ"), 150}},
                                              "CODCLI");

    // textChanged also fires when code calls setText, unlike textEdited. Code that fills these
    // edits therefore sets m_carregando first, and buscar returns at once while it is set.
    connect(sEdit35, &QLineEdit::textChanged, this, [this] { protegido([&] { sEdit35Change(); }); });
    connect(sEdit49, &QLineEdit::textChanged, this, [this] { protegido([&] { sEdit49Change(); }); });
    connect(sEdit89, &QLineEdit::textChanged, this, [this] { protegido([&] { sEdit89Change(); }); });
    for (QLineEdit *e : {sEdit35, sEdit49, sEdit89})
        e->installEventFilter(this);
    connect(listaEmitente, &ListaResultados::escolhida, this, [this] { protegido([&] { DBGrid3DblClick(); }); });
    listaEmitente->aoReabrir([this] { protegido([&] { sEdit35Change(); }); });
    listaCliente->aoReabrir([this] { protegido([&] { sEdit49Change(); }); });
    listaTransportadora->aoReabrir([this] { protegido([&] { sEdit89Change(); }); });
    connect(listaCliente, &ListaResultados::escolhida, this, [this] { protegido([&] { DBGrid4DblClick(); }); });
    connect(listaTransportadora, &ListaResultados::escolhida, this, [this] { protegido([&] { DBGrid7DblClick(); }); });
    connect(listaEmitente, &ListaResultados::cancelada, this, [this] { listaEmitente->desistirPara(sEdit35); });
    connect(listaCliente, &ListaResultados::cancelada, this, [this] { listaCliente->desistirPara(sEdit49); });
    connect(listaTransportadora, &ListaResultados::cancelada, this,
            [this] { listaTransportadora->desistirPara(sEdit89); });
    // While an invoice is loading, mostrarCabecalho lists the municipalities itself right after
    // setting the state, so the signal is ignored then to avoid running the same query twice.
    connect(sDBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_carregando)
            protegido([&] { municipiosDaOcorrencia(); });
    });
    // toggled fires only when the state really changes. Code that needs the address groups
    // refreshed with the box unchanged, as HabilitaNovoNFE does, has to call abrirEndereco itself.
    connect(sCheckBox3, &QCheckBox::toggled, this, [this] { abrirEndereco(true); });
    connect(sCheckBox4, &QCheckBox::toggled, this, [this] { abrirEndereco(false); });

    // The window's commands reach this page only through these four callbacks. A new invoice and
    // an edited one are saved by different entries, which both end in gravar.
    TForm2::AcoesPagina acoes;
    acoes.novo = [this] { NovoNfe(); };
    acoes.editar = [this] { HabilitaNovoNFE(); };
    acoes.salvarNovo = [this] { SalvarNFe(); };
    acoes.salvarEdicao = [this] { EditarNFe(); };
    janela->definirAcoesPagina(TForm2::PaginaNFe_, acoes);
}

// ------------------------------------------------------------------ the page as a record

QWidget *PaginaCabecalho::controle(const char *nome) const
{
    // Looks among this page's own controls first and then among the item page's totals. The result
    // can be null, and the callers that walk the table skip such a row.
    if (QWidget *w = m_controles.value(QLatin1String(nome)))
        return w;
    // The totals of "Cálculo do Imposto" are the item page's.
    return m_janela->paginaItens()->campoTotal(QLatin1String(nome));
}

// Turns the page into a record keyed by column name, without judging the values. A column whose
// control is not found is left out, while a control with nothing chosen puts its column in as
// null; the two cases differ for whoever reads the record.
CamposNota PaginaCabecalho::lerCabecalho() const
{
    CamposNota c;
    for (const Ligacao &l : ligacoes()) {
        QWidget *w = controle(l.controle);
        if (!w)
            continue;
        const QString coluna = QLatin1String(l.coluna);
        SqlValue v;
        switch (l.tipo) {
        case Tipo::Texto:
            v = static_cast<QLineEdit *>(w)->text();
            break;
        // Blanks around the number are ignored, so " 12 " gives 12. An empty edit gives null for
        // TRANSP_QNT, whose row asks for it, and would give 0 for a row that does not.
        case Tipo::Inteiro: {
            const QString texto = static_cast<QLineEdit *>(w)->text().trimmed();
            bool ok = false;
            const qint64 n = texto.toLongLong(&ok);
            if (texto.isEmpty())
                v = l.vazioNulo ? SqlValue() : SqlValue(qint64(0));
            else
                v = ok ? SqlValue(n) : SqlValue(texto); // the database refuses what is no number
            break;
        }
        case Tipo::Moeda:
            v = static_cast<CurrencyEdit *>(w)->value();
            break;
        case Tipo::Posicao: {
            // With nothing selected the position is -1, which is never passed to the code
            // function; the column goes into the record as null.
            const int p = static_cast<QComboBox *>(w)->currentIndex();
            if (p >= 0)
                v = qint64(l.codigo(p));
            break;
        }
        case Tipo::TextoLista:
            v = static_cast<QComboBox *>(w)->currentText();
            break;
        case Tipo::Chave: {
            const QVariant k = static_cast<LookupComboBox *>(w)->keyValue();
            if (!k.isNull())
                v = qint64(k.toLongLong());
            break;
        }
        case Tipo::TextoChave: {
            // The text counts only together with a key. What is shown without a chosen row is
            // saved as empty, so the name column cannot hold a place that the code column beside
            // it does not have.
            auto *lk = static_cast<LookupComboBox *>(w);
            v = lk->isNull() ? QString() : lk->currentText();
            break;
        }
        case Tipo::Memo:
            v = static_cast<QPlainTextEdit *>(w)->toPlainText();
            break;
        }
        c.insert(coluna, v);
    }
    for (const DataHora &d : DatasHoras) {
        const auto *data = static_cast<QLineEdit *>(controle(d.data));
        const auto *hora = static_cast<QLineEdit *>(controle(d.hora));
        // The two texts are joined without a separator, as dd/MM/yyyyHH:mm:ss. mostrarCabecalho
        // splits such a text after its tenth character, so both places must keep the same layout.
        c.insert(QLatin1String(d.coluna), data->text() + hora->text());
    }
    c.insert(QStringLiteral("END_RETIRADA_DIF"), qint64(sCheckBox3->isChecked() ? 1 : 0));
    c.insert(QStringLiteral("END_ENTREGA_DIF"), qint64(sCheckBox4->isChecked() ? 1 : 0));
    return c;
}

// Writes only the columns that the record contains; controls of absent columns keep what they
// show. The previous value of m_carregando is restored at the end instead of false, so a caller
// that has already set the flag keeps its own protection.
void PaginaCabecalho::mostrarCabecalho(const CamposNota &c)
{
    const bool antes = m_carregando;
    m_carregando = true;
    // The lookups need their rows before the keys are set further down, since a key is shown by
    // the text of its row.
    encherListas();
    const auto tem = [&](const char *coluna) { return c.contains(QLatin1String(coluna)); };
    const auto valor = [&](const char *coluna) { return c.value(QLatin1String(coluna)); };

    // The boxes first: they open or close their address groups.
    if (tem("END_RETIRADA_DIF"))
        sCheckBox3->setChecked(inteiro(valor("END_RETIRADA_DIF")).value_or(0) == 1);
    if (tem("END_ENTREGA_DIF"))
        sCheckBox4->setChecked(inteiro(valor("END_ENTREGA_DIF")).value_or(0) == 1);
    // The state of occurrence lists its municipalities before the municipality is chosen.
    if (tem("UF_EMITENTE_NFE")) {
        // The change signal does nothing here because m_carregando is set, hence the direct call
        // that lists this state's municipalities. It must come before the table loop, which sets
        // COD_MUNFG on that list.
        const auto uf = inteiro(valor("UF_EMITENTE_NFE"));
        sDBLookupComboBox1->setKeyValue(uf ? QVariant(*uf) : QVariant());
        municipiosDaOcorrencia();
    }

    for (const Ligacao &l : ligacoes()) {
        // These texts belong to controls that another row sets by key, so the shown name follows
        // from the code and is not written on its own.
        if (!tem(l.coluna) || l.tipo == Tipo::TextoChave)
            continue;
        QWidget *w = controle(l.controle);
        if (!w)
            continue;
        const SqlValue v = valor(l.coluna);
        switch (l.tipo) {
        case Tipo::Texto:
        case Tipo::Inteiro:
            static_cast<QLineEdit *>(w)->setText(SqlText::toText(v));
            break;
        case Tipo::Moeda:
            // Null and unreadable amounts are shown as zero, so a total that was never stored
            // looks the same as one stored as 0.
            static_cast<CurrencyEdit *>(w)->setValue(SqlText::toDecimal(v).value_or(Decimal()));
            break;
        case Tipo::Posicao: {
            auto *combo = static_cast<QComboBox *>(w);
            const auto codigo = inteiro(v);
            // A code without a position, or one whose position lies beyond the list, clears the
            // selection. For example, position 7 in a list of 5 items becomes -1, so an unknown
            // code is not shown as a neighbouring option.
            const int p = codigo ? l.posicao(*codigo) : -1;
            combo->setCurrentIndex(p >= 0 && p < combo->count() ? p : -1);
            break;
        }
        case Tipo::TextoLista: {
            auto *combo = static_cast<QComboBox *>(w);
            const QString texto = SqlText::toText(v);
            // An editable list, such as one for free descriptions, can show a text that is not
            // among its items. A fixed list can only select, and findText gives -1 for a text it
            // does not hold, which leaves nothing selected.
            if (combo->isEditable())
                combo->setCurrentText(texto);
            else
                combo->setCurrentIndex(combo->findText(texto));
            break;
        }
        case Tipo::Chave: {
            // The state of occurrence was set before this loop together with its municipalities,
            // so it is not touched a second time.
            if (w == sDBLookupComboBox1)
                break;
            const auto k = inteiro(v);
            // A stored 0 means that no place was chosen. It is turned into a null key, which is
            // what isNull() tests when the required fields are checked.
            static_cast<LookupComboBox *>(w)->setKeyValue(k && *k != 0 ? QVariant(*k) : QVariant());
            break;
        }
        case Tipo::Memo:
            static_cast<QPlainTextEdit *>(w)->setPlainText(SqlText::toText(v));
            break;
        case Tipo::TextoChave:
            break;
        }
    }
    for (const DataHora &d : DatasHoras) {
        if (!tem(d.coluna))
            continue;
        const SqlValue v = valor(d.coluna);
        QString data, hora;
        // A value that can be read as a date and time is formatted to the same widths the page is
        // typed in, so reading the page back gives the text that conferir expects.
        if (const auto dt = SqlText::toDateTime(v)) {
            data = dt->date().toString(QStringLiteral("dd/MM/yyyy"));
            hora = dt->time().toString(QStringLiteral("HH:mm:ss"));
        } else {
            // A joined text that is no date (as typed): date and time as they stand.
            const QString texto = SqlText::toText(v);
            // Ten characters is the width of dd/MM/yyyy. The time is trimmed because a text from
            // elsewhere may have a blank between the two parts, while the one joined by
            // lerCabecalho has none.
            data = texto.left(10);
            hora = texto.mid(10).trimmed();
        }
        static_cast<QLineEdit *>(controle(d.data))->setText(data);
        static_cast<QLineEdit *>(controle(d.hora))->setText(hora);
    }
    m_carregando = antes;
}

// Gives the list position, which is -1 when nothing is selected. The required-field check accepts
// only positions from 1 up, so callers during entry can still meet -1 or 0.
int PaginaCabecalho::regimeTributario() const
{
    return sComboBox6->currentIndex();
}

void PaginaCabecalho::mostrarNaturezaOperacao(const QString &texto)
{
    sComboBox7->setCurrentText(texto);
}

// ------------------------------------------------------------------ lists of the lookups

void PaginaCabecalho::encherListas()
{
    // Safe to call again and again: a list that has rows is left alone, and one whose query is not
    // open yet stays empty until a later call finds it open. That is why loading, picking and
    // starting an invoice can each call it without caring who came first.
    ConsultasJanela &c = m_consultas;
    const auto encher = [](LookupComboBox *l, IBQuery &q, const char *chave, const char *texto) {
        if (l->count() == 0 && q.Active())
            encherLookup(l, q, chave, texto);
    };
    encher(sDBLookupComboBox1, c.QryUFNfe, "COD_UF_IBGE", "DESC_UF");
    encher(sDBLookupComboBox7, c.qryUF, "COD_UF_IBGE", "DESC_UF");
    encher(sDBLookupComboBox11, c.qryUF, "COD_UF_IBGE", "DESC_UF");
    encher(sDBLookupComboBox6, c.qryPais, "COD_PAIS_BACEN", "DESC_PAIS");
    encher(sDBLookupComboBox10, c.qryPais, "COD_PAIS_BACEN", "DESC_PAIS");
    const auto encherMun = [](LookupComboBox *l, IBQuery &q) {
        if (l->count() == 0 && q.Active())
            encherMunicipios(l, q);
    };
    // Issuer and customer addresses have a municipality query each, apart from the one for the
    // place of occurrence, so filtering that one by state does not disturb these lists.
    encherMun(sDBLookupComboBox8, c.QryMun_Emi_Nota);
    encherMun(sDBLookupComboBox9, c.QryMun_Cli_Nota);
}

void PaginaCabecalho::municipiosDaOcorrencia()
{
    // Keeps the list of municipalities in step with the state of occurrence. Without a transaction
    // the query cannot run and the list stays as it is; without a state the list is emptied, so
    // that no municipality of an earlier state can remain chosen.
    IBQuery &q = m_consultas.qryMun_Nota;
    if (!q.Transaction())
        return;
    if (sDBLookupComboBox1->isNull()) {
        sDBLookupComboBox12->clear();
        return;
    }
    FiltrarMunicipiosPorUf(q, sDBLookupComboBox1->keyValue().toInt());
    encherMunicipios(sDBLookupComboBox12, q);
}

// ------------------------------------------------------------------ searches and picks

// One of the three searches, as its edit changes: the register's rows for the
// typed name, in the list under the edit while the edit's sub-page is open.
void PaginaCabecalho::buscar(QLineEdit *edit, ListaResultados *lista, BuscaCadastro &busca, const QString &tipo,
                             int subPagina, int largura)
{
    // Two conditions silence the search: texts being written by code, and the page not being in
    // entry. The searches are switched on at the end of HabilitaNovoNFE and off again in
    // voltarParaVisualizacao.
    if (m_carregando || !m_janela->buscasNotaLigadas())
        return;
    if (edit->text().isEmpty()) {
        lista->esconder();
        lista->soltar();
    } else {
        lista->soltar();
        // Until the names are held the list waits; the search runs again
        // then, if the edit still holds the same text.
        const QString texto = edit->text();
        // The callback may run much later, so it carries the text searched for and compares it
        // with the edit: if "MAR" was searched and the edit now says "MARIA", the late answer is
        // dropped, since the newer text has had its own search. The search object is captured by
        // reference and must outlive the callback.
        const ResultadoBusca r =
            busca.pesquisar(texto, tipo, [this, edit, lista, &busca, tipo, subPagina, largura, texto] {
                if (edit->text() == texto)
                    protegido([&] { buscar(edit, lista, busca, tipo, subPagina, largura); });
            });
        lista->carregar(r);
        // The sub-page is checked because the text can change, or a late answer arrive, while
        // another sub-page is open; the rows are loaded all the same, but the list stays hidden.
        if (!r.vazio() && m_nfe->indiceSubPagina() == subPagina)
            lista->mostrar();
        else
            lista->esconder();
    }
    // Done even when the list is hidden, so that it is already in place under its edit when it is
    // next shown.
    lista->posicionar(edit, largura);
}

void PaginaCabecalho::sEdit35Change()
{
    // The number 1 is the issuer sub-page, the same index the constructor used to place this list.
    // If the sub-pages are reordered, both must change together, as for the two searches below.
    buscar(sEdit35, listaEmitente, m_consultas.buscas->emitentes, QString(), 1, sEdit35->width() + 200);
}

int PaginaCabecalho::larguraClientes() const
{
    // As wide as the name edit, and never so narrow that the CPF/CNPJ is cut.
    return std::max(sEdit49->width(), listaCliente->larguraColunas());
}

void PaginaCabecalho::sEdit49Change()
{
    // Customers and carriers share one register search, and the letter passed here tells them
    // apart: "C" for customers, "T" for carriers in sEdit89Change.
    buscar(sEdit49, listaCliente, m_consultas.buscas->clientes, QStringLiteral("C"), 2, larguraClientes());
}

void PaginaCabecalho::sEdit89Change()
{
    buscar(sEdit89, listaTransportadora, m_consultas.buscas->clientes, QStringLiteral("T"), 4, 500);
}

// Tells the event filter whether the result list used the key. False lets the key go on to the
// edit, which is what happens with ordinary typing and whenever the searches are off.
bool PaginaCabecalho::teclaDeBusca(QObject *edit, int tecla)
{
    if (!m_janela->buscasNotaLigadas())
        return false;
    if (!ListaResultados::teclaDaLista(tecla))
        return false;
    // Any object other than the first two edits is taken to be the carrier's, which holds because
    // eventFilter calls this for those three edits only.
    ListaResultados *l = edit == sEdit35 ? listaEmitente : edit == sEdit49 ? listaCliente : listaTransportadora;
    l->posicionar(static_cast<QWidget *>(edit), edit == sEdit35   ? sEdit35->width() + 200
                                                : edit == sEdit49 ? larguraClientes()
                                                                  : 0);
    return l->teclaNoEdit(tecla);
}

bool PaginaCabecalho::eventFilter(QObject *objeto, QEvent *evento)
{
    if ((objeto == sEdit35 || objeto == sEdit49 || objeto == sEdit89) && evento->type() == QEvent::KeyPress) {
        // Returning true from an event filter keeps the key from the edit. The variable starts as
        // false, so a key is swallowed only when teclaDeBusca reports it as used.
        bool tratado = false;
        protegido([&] { tratado = teclaDeBusca(objeto, static_cast<QKeyEvent *>(evento)->key()); });
        return tratado;
    }
    return QObject::eventFilter(objeto, evento);
}

// The row picked in a search's list: the list closes and, when the register
// has the row, the party fills its fields and its edit takes the focus.
void PaginaCabecalho::escolherDaLista(ListaResultados *lista, QLineEdit *edit, bool (PaginaCabecalho::*escolher)(int))
{
    // Key 0 stands for no current row, so a double click on an empty list leaves both the list and
    // the page as they are. The key is read before the list is released, since it is needed after
    // that.
    const int chave = lista->chaveAtual();
    if (chave == 0)
        return;
    lista->esconder();
    lista->soltar();
    if ((this->*escolher)(chave))
        edit->setFocus();
}

void PaginaCabecalho::DBGrid3DblClick()
{
    escolherDaLista(listaEmitente, sEdit35, &PaginaCabecalho::escolherEmitente);
}

void PaginaCabecalho::DBGrid4DblClick()
{
    escolherDaLista(listaCliente, sEdit49, &PaginaCabecalho::escolherCliente);
}

void PaginaCabecalho::DBGrid7DblClick()
{
    escolherDaLista(listaTransportadora, sEdit89, &PaginaCabecalho::escolherTransportadora);
}

// Copies an issuer of the register into the page and tells whether the row was found. When it
// returns false no field has changed, although the query has already been moved to the asked code.
bool PaginaCabecalho::escolherEmitente(int cod)
{
    IBQuery &q = m_consultas.qryEmiNfe;
    Notas::posicionarEmitente(q, cod);
    if (cod == 0 || q.IsEmpty())
        return false;
    const Emitente e = CarregarEmitenteFormulario(q);
    encherListas();
    const bool antes = m_carregando;
    // Without the flag, writing the name below would count as typing and open the result list
    // again right after the pick.
    m_carregando = true;
    sEdit35->setText(e.NOME_CONTRIBUINTE);
    sEdit41->setText(e.CGC);
    sEdit37->setText(e.INSC_EST);
    sEdit36->setText(e.NOME_FANTASIA);
    sEdit40->setText(e.CNAE);
    sEdit38->setText(e.INSC_MUNICIPAL);
    sEdit47->setText(e.TELEFONE);
    // Series and model come with the issuer and replace what the page had, including the "55" that
    // NovoNfe puts in as a start.
    sEdit61->setText(e.SERIE_NF);
    sEdit60->setText(e.MODELO_NF);
    sEdit73->setText(e.EMAIL);
    // A value outside the list selects nothing instead of being forced to the nearest option. The
    // required-field check then marks the field before the invoice can be saved.
    sComboBox6->setCurrentIndex(e.CRT >= 0 && e.CRT < sComboBox6->count() ? e.CRT : -1);
    // A pick-up place typed apart stays as typed.
    if (!sCheckBox3->isChecked()) {
        sEdit42->setText(e.LOGRADOURO);
        sEdit44->setText(e.NRO);
        sEdit43->setText(e.COMPLEMENTO);
        sEdit45->setText(e.BAIRRO);
        sEdit46->setText(e.CEP);
        // A code of 0 in the register means no place, so it becomes a null key here as well, in
        // line with mostrarCabecalho.
        sDBLookupComboBox6->setKeyValue(e.COD_PAIS ? QVariant(e.COD_PAIS) : QVariant());
        sDBLookupComboBox7->setKeyValue(e.COD_UF ? QVariant(e.COD_UF) : QVariant());
        sDBLookupComboBox8->setKeyValue(e.COD_MUNICIPIO ? QVariant(e.COD_MUNICIPIO) : QVariant());
    }
    m_carregando = antes;
    // gravar sends this code and not the name, so it changes only after a successful pick.
    CodigoEmitenteAtual = e.COD_SINTEGRA_INFO;
    return true;
}

bool PaginaCabecalho::escolherCliente(int cod)
{
    IBQuery &q = m_consultas.qryCliNfe;
    Notas::posicionarCliente(q, cod);
    if (cod == 0 || q.IsEmpty())
        return false;
    const Cliente c = CarregarClienteFormulario(q);
    encherListas();
    const bool antes = m_carregando;
    m_carregando = true;
    sEdit49->setText(c.NOME);
    sEdit48->setText(c.CGCCPF);
    sEdit51->setText(c.INSCEST);
    sEdit52->setText(c.FONE);
    sEdit50->setText(c.EMAIL);
    sComboBox22->setCurrentIndex(c.INDIE_CLIENTE >= 0 && c.INDIE_CLIENTE < sComboBox22->count() ? c.INDIE_CLIENTE : -1);
    // With the box ticked the group holds a separate delivery place, which belongs to the invoice
    // and must survive the choice of another customer.
    if (!sCheckBox4->isChecked()) {
        sEdit53->setText(c.ENDERECO);
        sEdit55->setText(c.REFERENCIA);
        sEdit56->setText(c.BAIRRO);
        sEdit57->setText(c.CEP);
        sEdit54->setText(c.NRO);
        sDBLookupComboBox10->setKeyValue(c.COD_PAIS ? QVariant(c.COD_PAIS) : QVariant());
        sDBLookupComboBox11->setKeyValue(c.COD_UF ? QVariant(c.COD_UF) : QVariant());
        sDBLookupComboBox9->setKeyValue(c.COD_CIDADE ? QVariant(c.COD_CIDADE) : QVariant());
    }
    m_carregando = antes;
    CodigoClienteAtual = c.CODCLI;
    // Taken back from the edit and not from the register, because an edit may alter what it is
    // given, for example by cutting it to its maximum length. conferirClienteEscolhido later
    // compares against the edit's own text.
    m_clienteEscolhido = sEdit49->text();
    return true;
}

// Unlike issuer and customer, no code of the carrier is kept: the invoice stores the texts
// themselves, which can still be corrected by hand after the pick.
bool PaginaCabecalho::escolherTransportadora(int cod)
{
    IBQuery &q = m_consultas.qryTransportadoraNFE;
    Notas::posicionarTransportadora(q, cod);
    if (cod == 0 || q.IsEmpty())
        return false;
    const Transportadora tr = CarregarTransportadoraFormulario(q);
    const bool antes = m_carregando;
    m_carregando = true;
    sEdit89->setText(tr.NOME);
    sEdit93->setText(tr.ENDERECO);
    sEdit102->setText(tr.CGCCPF);
    sEdit101->setText(tr.INSCEST);
    sEdit98->setText(tr.CIDADE);
    sComboBox4->setCurrentIndex(sComboBox4->findText(tr.UF));
    m_carregando = antes;
    return true;
}

// ------------------------------------------------------------------ new invoice and entry

void PaginaCabecalho::abrirEndereco(bool retirada)
{
    // An address group is open only when a record is being entered and its box is ticked. Showing
    // a stored invoice ticks the boxes too and so comes through here, and the first condition
    // keeps the fields closed then.
    const bool aberto = m_janela->editandoRegistro();
    const bool marcado = (retirada ? sCheckBox3 : sCheckBox4)->isChecked();
    const std::initializer_list<QWidget *> emitente = {
        sEdit42, sEdit43, sEdit44, sEdit45, sEdit46, sDBLookupComboBox6, sDBLookupComboBox7, sDBLookupComboBox8,
        sEdit125};
    const std::initializer_list<QWidget *> cliente = {
        sEdit53, sEdit54, sEdit55, sEdit56, sEdit57, sDBLookupComboBox9, sDBLookupComboBox10, sDBLookupComboBox11,
        sEdit124};
    for (QWidget *w : retirada ? emitente : cliente)
        w->setEnabled(aberto && marcado);
}

// Opens the page for entry, for a new invoice and for a stored one. The order matters: everything
// is enabled at once and the exceptions are closed afterwards, so moving the mass enabling further
// down would open the register fields again.
void PaginaCabecalho::HabilitaNovoNFE()
{
    QWidget *grupo = m_nfe->subPagina(0);
    m_janela->ControlarComponentesDeUmTab(grupo, true);
    // What comes from the registers stays closed: the pick fills it.
    for (QWidget *w : std::initializer_list<QWidget *>{sEdit36, sEdit41, sEdit37, sEdit38, sEdit40, sEdit47, sEdit73,
                                                       sComboBox6, sEdit48, sEdit50, sEdit51, sEdit52, sComboBox22})
        w->setEnabled(false);
    // The mass enabling above ignored the boxes, and no toggled signal comes to correct it, so
    // both groups are set again by hand.
    abrirEndereco(true);
    abrirEndereco(false);
    // A stored invoice keeps its issuer once it has a number (the number
    // belongs to the issuer's series); before that another can be chosen.
    sEdit35->setEnabled(m_janela->modo() != TForm2::Modo::Editar || sEdit62->text().trimmed().isEmpty());
    // The item form's searches and buttons, and the lists of items, payments,
    // billing and referenced documents, whose rows are corrected or removed there.
    m_nfe->abrirEdicao();
    m_janela->paginaCobranca()->abrirEdicao();
    m_janela->ligarBuscasNota(true);
}

void PaginaCabecalho::desmarcar()
{
    // Only labels flagged as required are reset, so the look of the other captions is not touched.
    // It runs before each check, otherwise a field filled in since the last attempt would still be
    // shown as missing.
    for (QLabel *l : std::as_const(m_rotulos))
        if (l->property("obrigatorio").toBool())
            CamposPreenchidos(l);
    if (m_grupoPagamento)
        CamposPreenchidos(m_grupoPagamento);
}

void PaginaCabecalho::NovoNfe()
{
    const IniFile ini(CreateIniFile());
    const QString autorizado = Config::lerTexto(ini, Config::NFe, "CPFCNPJ_Autorizacao");
    m_nfe->mostrarAba(9, false);
    m_nfe->mostrarAba(10, false);

    // Held until the end of the method, because clearing and presetting the edits and lists below
    // would otherwise start searches and reload the municipalities.
    m_carregando = true;
    // The item form is dropped first, so that a half-typed product of the previous entry does not
    // count as one still to be added when this invoice is saved.
    if (PaginaItens *itens = m_janela->paginaItens())
        itens->descartarFormulario();
    QWidget *grupo = m_nfe->subPagina(0);
    m_janela->ControlarComponentesDeUmTab(grupo, false);
    m_janela->LimparComponentesDeUmTab(grupo);
    // Unticked before HabilitaNovoNFE, which reads the boxes to decide whether the address groups
    // are open.
    sCheckBox3->setChecked(false);
    sCheckBox4->setChecked(false);
    HabilitaNovoNFE();
    m_janela->RetornaIndex(grupo);
    desmarcar();

    // The clock is read once for both moments. Separate readings could give two different seconds,
    // or around midnight a date and a time of different days.
    const QDateTime agoraMesmo = agora();
    for (QLineEdit *e : {sDateEdit1, sDateEdit2})
        e->setText(agoraMesmo.date().toString(QStringLiteral("dd/MM/yyyy")));
    for (QLineEdit *e : {sTimePicker1, sTimePicker2})
        e->setText(agoraMesmo.time().toString(QStringLiteral("HH:mm:ss")));
    for (QLineEdit *e : {sEdit35, sEdit49, sEdit89, sEdit62, sEdit61})
        e->clear();
    m_nfe->limparBuscasProduto();
    sComboBox2->setCurrentIndex(0);
    sComboBox3->setCurrentIndex(0);
    sComboBox4->setCurrentIndex(0);
    // The invoice list stays locked during entry; voltarParaVisualizacao unlocks it once the
    // invoice is saved.
    m_nfe->travarLista(true);
    for (ListaResultados *l : {listaEmitente, listaCliente, listaTransportadora}) {
        l->esconder();
        l->soltar();
    }

    // Only a starting value: choosing an issuer replaces it with that issuer's model.
    sEdit60->setText(QStringLiteral("55"));
    for (QComboBox *c : {sComboBox11, sComboBox13, sComboBox14, sComboBox17, sComboBox16, sComboBox18})
        c->setCurrentIndex(1);
    sComboBox7->setCurrentText(QString());
    encherListas();
    // Only the digits: a punctuated CPF or CNPJ would not fit the field's 14 characters.
    sEdit66->setText(SomenteDigitos(autorizado));
    sMemo2->setPlainText(Config::lerTexto(ini, Config::NFe, "Complementares"));
    sMemo1->setPlainText(Config::lerTexto(ini, Config::NFe, "Fisco"));
    // Code 0 stands for an invoice that is not stored yet. All the codes are reset here, or the
    // new invoice would be saved with the issuer and customer codes of the one shown before.
    m_codPedidos = 0;
    m_janela->definirCodigoPedidoAtual(0);
    CodigoEmitenteAtual = 0;
    CodigoClienteAtual = 0;
    m_clienteEscolhido.clear();
    m_carregando = false;
}

// Marks every missing field in one pass instead of stopping at the first, then gives a single
// notice. It looks only at presence; whether dates, amounts and text lengths are acceptable is
// decided by conferir, which gravar calls later.
bool PaginaCabecalho::TodosCamposPreenchidosNFE()
{
    desmarcar();

    bool falta = false;
    const auto marcar = [&](QWidget *w, bool faltando) {
        if (!faltando)
            return;
        // The field counts as missing even if it has no label to mark, so the save is still
        // refused.
        falta = true;
        if (QLabel *l = m_rotulos.value(w))
            CamposNaoPreenchidos(l);
    };
    const auto semTexto = [](QComboBox *c) { return c->currentText().isEmpty(); };
    marcar(sEdit60, sEdit60->text().isEmpty());
    marcar(sEdit61, sEdit61->text().isEmpty());
    marcar(sDateEdit1, vazio(sDateEdit1));
    marcar(sDateEdit2, vazio(sDateEdit2));
    for (QComboBox *c : {sComboBox11, sComboBox13, sComboBox14, sComboBox17})
        marcar(c, semTexto(c));
    marcar(sDBLookupComboBox1, sDBLookupComboBox1->isNull());
    for (QComboBox *c : {sComboBox16, sComboBox18, sComboBox7})
        marcar(c, semTexto(c));
    marcar(sDBLookupComboBox12, sDBLookupComboBox12->isNull());
    marcar(sEdit35, sEdit35->text().isEmpty());
    marcar(sEdit41, sEdit41->text().isEmpty());
    marcar(sEdit37, sEdit37->text().isEmpty());
    // Position 0 is refused as well as no selection, so the first entry of this list never
    // satisfies the check.
    marcar(sComboBox6, sComboBox6->currentIndex() <= 0);
    marcar(sEdit73, sEdit73->text().isEmpty());
    // An address group is required only when its box is ticked. Otherwise its fields are closed to
    // the user, who could not fill what the check would mark.
    if (sCheckBox3->isChecked()) {
        for (QLineEdit *e : {sEdit42, sEdit44, sEdit45, sEdit46, sEdit125})
            marcar(e, e->text().isEmpty());
        for (LookupComboBox *l : {sDBLookupComboBox6, sDBLookupComboBox7, sDBLookupComboBox8})
            marcar(l, l->isNull());
    }
    // A customer whose state is shown as "EX" is treated as foreign: the document, the
    // municipality and the IE indicator are then not demanded, while name, country and the rest of
    // a ticked address still are.
    const bool exterior = sDBLookupComboBox11->currentText() == QLatin1String("EX");
    marcar(sEdit49, sEdit49->text().isEmpty());
    marcar(sEdit48, !exterior && sEdit48->text().isEmpty());
    if (sCheckBox4->isChecked()) {
        for (QLineEdit *e : {sEdit54, sEdit56, sEdit124})
            marcar(e, e->text().isEmpty());
        marcar(sDBLookupComboBox11, sDBLookupComboBox11->currentText().isEmpty());
        marcar(sDBLookupComboBox9, !exterior && sDBLookupComboBox9->currentText().isEmpty());
        marcar(sDBLookupComboBox10, sDBLookupComboBox10->currentText().isEmpty());
    }
    marcar(sComboBox22, !exterior && sComboBox22->currentIndex() < 0);
    const PaginaConfiguracoes *config = m_janela->paginaConfiguracoes();
    // At least one payment is needed only when the configured XML version is 4.00. Without a
    // settings page the rule is skipped.
    if (config && config->versaoXml() == QLatin1String("4.00") && m_nfe->quantidadePagamentos() == 0) {
        falta = true;
        if (m_grupoPagamento)
            CamposNaoPreenchidos(m_grupoPagamento);
    }
    if (falta)
        Cadastros::aviso(t("Campo(s) obrigatório(s) não preenchido(s), verifique o preenchimento dos campos em "
                           "vermelho e as abas de Emitente/Cliente, então tente novamente..."));
    return !falta;
}

// ------------------------------------------------------------------ save

QString PaginaCabecalho::conferir() const
{
    // Returns the text of the first problem found, so the user is shown one at a time; the label
    // in each pair is what names the field in that text.
    for (const auto &[rotulo, data, hora] : {std::tuple{t("Data de Emissão"), sDateEdit1, sTimePicker1},
                                             std::tuple{t("Data de Saída/Entrada"), sDateEdit2, sTimePicker2}}) {
        if (QString p = Notas::conferirDataHora(rotulo, data->text(), hora->text()); !p.isEmpty())
            return p;
    }
    if (QString p =
            Conferencia::inteiro(QStringLiteral("Quantidade (Transportadora)"), sEdit94->text().trimmed(), true);
        !p.isEmpty())
        return p;
    // An amount that cannot be read is never stored as 0.
    for (const Ligacao &l : ligacoes()) {
        if (l.tipo != Tipo::Moeda)
            continue;
        // The cast gives null for a control that is missing or is no CurrencyEdit, and such a row
        // is passed over. The check has to come before lerCabecalho, which takes the value of each
        // amount without asking whether it was readable.
        const auto *e = qobject_cast<const CurrencyEdit *>(controle(l.controle));
        if (e && !e->legivel())
            return t("O valor de \"%1\" não é um número: \"%2\". Digite-o como 1.250,00.")
                .arg(nomeDoCampo(e), e->text().trimmed());
    }
    // The weights go into the document with three decimals, never rounded on the way.
    for (const CurrencyEdit *peso : {sCurrencyEdit9, sCurrencyEdit10}) {
        // The edit's own number of decimals is the limit: with three, 1,234 passes and 1,2345 is
        // refused, because its fourth place would be lost.
        if (peso->value().significantPlaces() > peso->casas())
            return t("\"%1\" aceita até %2 casas decimais: \"%3\".")
                .arg(nomeDoCampo(peso))
                .arg(peso->casas())
                .arg(peso->text().trimmed());
    }
    // The document's limits: 2,000 characters for the tax authority, 5,000 for the taxpayer.
    for (const auto &[memo, limite] : {std::pair{sMemo1, 2000}, std::pair{sMemo2, 5000}}) {
        // The size counts UTF-16 units, so a character outside the basic plane, such as an emoji,
        // counts as two. A text of exactly 2000 passes in the first memo and one of 2001 is
        // refused.
        const qsizetype tamanho = memo->toPlainText().size();
        if (tamanho > limite)
            return t("\"%1\" tem %2 caracteres; o limite da NF-e é %3. Encurte o texto e salve novamente.")
                .arg(nomeDoCampo(memo))
                .arg(tamanho)
                .arg(limite);
    }
    // The installments add up to the bill's net value.
    if (QString p = m_janela->paginaCobranca()->conferirDuplicatas(sCurrencyEdit13->value(), sCurrencyEdit14->value(),
                                                                   m_janela->paginaItens()->totalNota());
        !p.isEmpty())
        return p;
    // An empty text means that nothing was found wrong, and gravar goes on only in that case.
    return {};
}

// Compares the name with the one recorded at the last pick or load. The match is exact, so even an
// added blank asks for a new pick, while a name typed back to its former text passes. On a new
// invoice the recorded name is empty until a customer is picked.
bool PaginaCabecalho::conferirClienteEscolhido()
{
    // The customer's code, document and address come from the pick; a name
    // typed over them would go into the NF-e with another customer's data.
    if (sEdit49->text() == m_clienteEscolhido)
        return true;
    if (QLabel *l = m_rotulos.value(sEdit49))
        CamposNaoPreenchidos(l);
    // The sub-page is opened before the notice, so the marked label is in view behind it and the
    // edit can take the focus afterwards.
    m_nfe->mostrarSubPagina(2);
    Cadastros::aviso(t("O cliente \"%1\" não foi escolhido na lista de clientes. Em \"%2\" (aba Dados Cliente), "
                       "digite parte do nome e escolha o cliente na lista (Enter ou duplo clique); um cliente que "
                       "ainda não existe deve ser cadastrado antes na página de clientes.")
                         .arg(sEdit49->text().trimmed(), nomeDoCampo(sEdit49)));
    if (sEdit49->isEnabled())
        sEdit49->setFocus();
    return false;
}

// Finds the caption the user sees for a control: first the label registered for it, then any label
// of the window that has it as buddy. Without either the object name is returned, so a message
// always names something.
QString PaginaCabecalho::nomeDoCampo(const QWidget *controle) const
{
    const QLabel *rotulo = m_rotulos.value(controle);
    if (!rotulo) {
        for (const QLabel *l : m_janela->findChildren<QLabel *>())
            if (l->buddy() == controle) {
                rotulo = l;
                break;
            }
    }
    if (!rotulo)
        return controle->objectName();
    static const QRegularExpression marcacao(QStringLiteral("<[^>]*>|\\*"));
    // Captions may carry markup, the asterisk of required fields and the shortcut sign.
    // "<b>*</b>&Série" first loses the tags and the asterisk, then the "&", and is shown as
    // "Série".
    return QString(rotulo->text()).remove(marcacao).remove(QLatin1Char('&')).trimmed();
}

void PaginaCabecalho::SalvarNFe()
{
    gravar(true);
}

void PaginaCabecalho::EditarNFe()
{
    gravar(false);
}

// Runs the whole save. Each check that fails returns before anything is written, leaving the page
// open with what was typed. The presence checks come before the value checks, so conferir works on
// fields that are already known to be filled.
void PaginaCabecalho::gravar(bool nova)
{
    if (!nova) {
        m_nfe->mostrarAba(9, false);
        m_nfe->mostrarAba(10, false);
        const QString documento = sEdit102->text();
        if (!ValidarCnpj(documento) && !ValidarCpf(documento)) {
            Cadastros::aviso(t("Aviso: Número de CNPJ ") + documento + t(" inválido!\r"));
            return;
        }
    }
    // A product still in the item form is not yet in the invoice's list, so saving now would leave
    // it out without a word.
    if (m_nfe->produtoPorAdicionar()) {
        dialogs().showMessage(nova ? t("Ainda existem itens a serem adicionados, verifique a tela de produtos.")
                                   : t("Ainda existem itens a serem adicionados, verifique a tela de Produtos e/ou "
                                       "Pagamento."));
        return;
    }
    if (!TodosCamposPreenchidosNFE()) {
        m_nfe->mostrarSubPagina(0);
        return;
    }
    if (!conferirClienteEscolhido())
        return;
    if (const QString problema = conferir(); !problema.isEmpty()) {
        Cadastros::aviso(problema);
        return;
    }

    Notas::Gravacao g;
    g.nova = nova;
    // This is 0 for a new invoice and the code set by CarregarNotaFormulario for a stored one.
    g.codPedidos = m_codPedidos;
    g.codigoEmitente = CodigoEmitenteAtual;
    g.codigoCliente = CodigoClienteAtual;
    g.retiradaDiferente = sCheckBox3->isChecked();
    g.entregaDiferente = sCheckBox4->isChecked();
    {
        // The inner block ends the life of the settings file object before the transaction starts.
        const IniFile ini(CreateIniFile());
        g.ambienteDestino = Config::lerInteiro(ini, Config::NFe, "AmbieteDestino");
    }
    // Read only now, after the checks, so the record holds amounts known to be readable and the
    // customer that was really picked.
    g.pagina = lerCabecalho();

    // Set inside the transaction and used only if that succeeded. It then carries the invoice's
    // code to the list, which for a new invoice was not known before.
    int codigo = 0;
    // One transaction: the header and every part, or nothing. A refusal is
    // shown by the deferred save and keeps the page as typed, still "Novo" or "Editar".
    if (!m_janela->GravarComTSalvaNota(NumeroAleatorio(5000), [&] {
            codigo = Notas::SalvarNota(*m_consultas.banco(), g, m_janela->partesDaNota());
        }))
        return;
    voltarParaVisualizacao(codigo);
}

// Ends the entry after a successful save. The mode and the searches are switched first, so that
// what follows already sees a page that is no longer being edited; clearing the controls then
// neither searches nor opens address fields.
void PaginaCabecalho::voltarParaVisualizacao(int codigo)
{
    m_janela->definirModo(TForm2::Modo::Browse);
    m_janela->ligarBuscasNota(false);
    for (ListaResultados *l : {listaEmitente, listaCliente, listaTransportadora}) {
        l->esconder();
        l->soltar();
    }
    m_janela->Habilita();
    QWidget *grupo = m_nfe->subPagina(0);
    // Set only around the clearing, and off again before the list is reopened, since showing the
    // saved invoice sets the flag for itself.
    m_carregando = true;
    m_janela->ControlarComponentesDeUmTab(grupo, false);
    m_janela->LimparComponentesDeUmTab(grupo);
    m_janela->RetornaIndex(grupo);
    m_nfe->fecharBuscas();
    m_janela->paginaCobranca()->encerrarEdicao();
    m_carregando = false;
    m_nfe->travarLista(false);
    // The list again, on the invoice just saved, which the pages then show.
    if (reabrirLista)
        reabrirLista(codigo);
}

// ------------------------------------------------------------------ load

void PaginaCabecalho::CarregarNotaFormulario(int codPedidos)
{
    ConsultasJanela &c = m_consultas;
    // The header is read before any control is touched, so if the query fails with an exception
    // the page still shows the previous invoice.
    const CamposNota campos = Notas::carregarCabecalho(c.SqlPesqPedidos, codPedidos);
    m_carregando = true;
    for (ListaResultados *l : {listaEmitente, listaCliente, listaTransportadora})
        l->esconder();
    mostrarCabecalho(campos);
    m_carregando = false;
    // A stored customer counts as picked; otherwise saving an edit that never touched the customer
    // would be refused.
    m_clienteEscolhido = sEdit49->text();
    m_codPedidos = codPedidos;
    m_janela->definirCodigoPedidoAtual(codPedidos);
    // Columns that are absent, null or not numeric give 0, the value this page uses for no issuer
    // and no customer.
    const auto codigo = [&](const char *coluna) { return inteiro(campos.value(QLatin1String(coluna))).value_or(0); };
    CodigoEmitenteAtual = codigo("COD_EMITENTE");
    CodigoClienteAtual = codigo("COD_CLI_DESTINATARIO");
    IBTransaction &transacao = *c.SqlPesqPedidos.Transaction();
    PastaArquivos = Notas::pastaArquivosDoEmitente(transacao, CodigoEmitenteAtual,
                                                   SqlText::toText(campos.value(QStringLiteral("CNPJ_EMITENTE"))));
    // The remaining parts are loaded after the header, in the transaction that read it, and go to
    // the pages that own them.
    Notas::CarregarPartes(transacao, codPedidos, m_janela->partesDaNota());

    // The total of the invoice on the items and payment pages.
    const QString total = CalculoImpostos::rotuloTotalNota(
        SqlText::toDecimal(campos.value(QStringLiteral("VALOR_TOTALNF"))).value_or(Decimal()), QLocale());
    m_janela->paginaItens()->mostrarTotalNota(total);
}

// Leaves the page showing no invoice. Unlike NovoNfe it sets no starting values and does not open
// the fields for entry.
void PaginaCabecalho::esvaziar()
{
    m_carregando = true;
    QWidget *grupo = m_nfe->subPagina(0);
    m_janela->LimparComponentesDeUmTab(grupo);
    m_janela->RetornaIndex(grupo);
    sCheckBox3->setChecked(false);
    sCheckBox4->setChecked(false);
    for (QLineEdit *e : {sEdit35, sEdit49, sEdit89, sEdit62, sEdit61})
        e->clear();
    m_nfe->limparBuscasProduto();
    for (ListaResultados *l : {listaEmitente, listaCliente, listaTransportadora})
        l->esconder();
    m_carregando = false;
    // Forgetting the name and the code matters as much as clearing the edits, or a later step
    // would still refer to the invoice shown before.
    m_clienteEscolhido.clear();
    m_codPedidos = 0;
    m_janela->definirCodigoPedidoAtual(0);
    // Asking for the parts of code 0, which stands for no invoice here, replaces those of the last
    // one. Without a transaction nothing can be read, and this step is skipped.
    if (IBTransaction *transacao = m_consultas.QryPedidos.Transaction())
        Notas::CarregarPartes(*transacao, 0, m_janela->partesDaNota());
    // The total on the item pages is a text of its own that clearing this page does not reach, so
    // it is set to zero here.
    const QString total = CalculoImpostos::rotuloTotalNota(Decimal(), QLocale());
    m_janela->paginaItens()->mostrarTotalNota(total);
}
