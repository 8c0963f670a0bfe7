/*
 * Copies rows out of a forward-walking query into memory and serves them to a Qt view, so drawing
 * and lookups never move the query. recarregar empties the copy and reads the first page; the view
 * then asks for more through canFetchMore and fetchMore, which append with lerAte. The query's
 * cursor is shared between reading and selection, so m_posicao records the row it stands on and
 * posicionar walks it from there. The column tables at the top follow the order of the Coluna
 * enum, which lets a view column index a stored row directly.
 */
#include "ui/notas/ModeloListaNotas.h"

#include "core/notas/SituacaoNota.h"
#include "platform/db/IBQuery.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace {

// The grid's columns, then what the drawing and the command rule read.
const char *const Lidas[] = {"COD_PEDIDOS",
                             "NUM_NF",
                             "SERIE_NF",
                             "TP_AMB",
                             "TP_NF",
                             "STATUS",
                             "DATAHORA_EMISSAO",
                             "NOME_EMITENTE",
                             "NOME_DESTINATARIO",
                             "CNPJ_DESTINATARIO",
                             "UF_DESTINATARIO",
                             "DATAHORA_AUTORIZACAO",
                             "NUM_REC",
                             "NUM_PROT",
                             "DHRECBTO_ENVNFE",
                             "COD_EMITENTE",
                             "SITUACAO_NF",
                             "NSEQEVENTO",
                             "COD_CLI_DESTINATARIO"};
// The first QuantidadeColunas names must keep the order of the Coluna enum, because data() indexes
// a row by view column. Names that are only read, such as SITUACAO_NF at 16, go after them.
constexpr int QuantidadeLidas = int(std::size(Lidas));

// Ignores ASCII case; -1 means the column isn't among those read, which valor turns into an empty
// value.
int indiceLido(const char *coluna)
{
    for (int i = 0; i < QuantidadeLidas; ++i)
        if (qstricmp(Lidas[i], coluna) == 0)
            return i;
    return -1;
}

// Rounds to no decimals before taking the units, so the result is the number itself and not a
// scaled one.
int comoInteiro(const SqlValue &v)
{
    const auto d = SqlText::toDecimal(v);
    return d ? int(d->rounded(0).units()) : 0;
}

QString textoAmbiente(int tpAmb)
{
    switch (tpAmb) {
    case 1:
        return QStringLiteral("Produção");
    case 2:
        return QStringLiteral("Homologação");
    default:
        return {};
    }
}

QColor cor(unsigned rgb)
{
    // The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

} // namespace

const char *ModeloListaNotas::campo(int c)
{
    return c >= 0 && c < QuantidadeColunas ? Lidas[c] : "";
}

QString ModeloListaNotas::titulo(int c)
{
    static const char *const t[] = {"",
                                    "Número NF",
                                    "Série",
                                    "Ambiente",
                                    "Tipo Documento",
                                    "Situação",
                                    "Data/Hora Emissão ",
                                    "Emitente",
                                    "Destinatário",
                                    "CNPJ Destinatário",
                                    "UF Dest.",
                                    "Data/Hora Autorização",
                                    "Nº Recibo",
                                    "Nº Protocolo",
                                    "Data/Hora Recibo",
                                    ""};
    // The titles hold accented letters, hence the UTF-8 conversion. This table and the widths
    // below need one entry per Coluna value.
    return c >= 0 && c < QuantidadeColunas ? QString::fromUtf8(t[c]) : QString();
}

int ModeloListaNotas::largura(int c)
{
    static const int l[] = {0, 70, 50, 85, 85, 150, 110, 250, 250, 100, 50, 130, 100, 110, 130, 0};
    return c >= 0 && c < QuantidadeColunas ? l[c] : 0;
}

ModeloListaNotas::ModeloListaNotas(IBQuery &QryPedidos, QObject *parent)
    : QAbstractTableModel(parent), m_consulta(QryPedidos)
{
}

// Leaves the query on the last row read, not on the first, so a caller that needs a certain row
// must call posicionar afterwards.
void ModeloListaNotas::recarregar()
{
    beginResetModel();
    m_linhas.clear();
    m_indices.clear();
    m_posicao = -1;
    // Stays true when the query is closed, so the list is empty and the view has nothing to fetch.
    m_fim = true;
    if (m_consulta.Active()) {
        for (const char *nome : Lidas) {
            const IBField *f = m_consulta.FindField(QLatin1String(nome));
            // Finds the field's position by comparing addresses, so that reading rows needs no
            // search by name. A column the query lacks gets -1 and its cells stay empty.
            m_indices.push_back(f ? [&] {
                for (int i = 0; i < m_consulta.FieldCount(); ++i)
                    if (&m_consulta.Fields(i) == f)
                        return i;
                return -1;
            }()
                                  : -1);
        }
        m_consulta.First();
        m_fim = m_consulta.Eof();
        lerAte(Pagina);
    }
    endResetModel();
}

// `quantidade` is the total wanted, not the number to add: with 100 rows held, 200 reads up to 100
// more.
void ModeloListaNotas::lerAte(int quantidade)
{
    // The query stands on the last row read (or on none yet).
    while (!m_fim && int(m_linhas.size()) < quantidade) {
        // The first row is already under the cursor after First(); calling Next() here would skip
        // it.
        if (!m_linhas.empty()) {
            m_consulta.Next();
            if (m_consulta.Eof()) {
                m_fim = true;
                break;
            }
        }
        std::vector<SqlValue> linha(QuantidadeLidas);
        for (int i = 0; i < QuantidadeLidas; ++i)
            if (m_indices[size_t(i)] >= 0)
                linha[size_t(i)] = m_consulta.Fields(m_indices[size_t(i)]).Value();
        // Stored only once all its values are read, so an exception midway leaves no partial row.
        m_linhas.push_back(std::move(linha));
        m_posicao = int(m_linhas.size()) - 1;
    }
}

SqlValue ModeloListaNotas::valor(int linha, const char *coluna) const
{
    const int i = indiceLido(coluna);
    if (linha < 0 || linha >= int(m_linhas.size()) || i < 0)
        return {};
    return m_linhas[size_t(linha)][size_t(i)];
}

int ModeloListaNotas::inteiro(int linha, const char *coluna) const
{
    return comoInteiro(valor(linha, coluna));
}

int ModeloListaNotas::codPedidos(int linha) const
{
    return inteiro(linha, "COD_PEDIDOS");
}

void ModeloListaNotas::posicionar(int linha)
{
    if (linha < 0 || linha >= int(m_linhas.size()) || !m_consulta.Active())
        return;
    // -1 means the cursor's place is unknown, so counting starts from the first row.
    if (m_posicao < 0) {
        m_consulta.First();
        m_posicao = 0;
    }
    while (m_posicao < linha) {
        m_consulta.Next();
        ++m_posicao;
    }
    while (m_posicao > linha) {
        m_consulta.Prior();
        --m_posicao;
    }
    // The query reopened behind the list stands on its first row: walk again from there.
    const IBField *chave = m_consulta.FindField(u"COD_PEDIDOS");
    // The count alone can't be relied on, so the key is compared with the stored row. Eof matters
    // too: when reading ran off a list of three rows, m_posicao is still 2, and asking for row 2
    // walks again from the first with two steps.
    if (chave && (m_consulta.Eof() || chave->AsInteger() != codPedidos(linha))) {
        m_consulta.First();
        for (m_posicao = 0; m_posicao < linha && !m_consulta.Eof(); ++m_posicao)
            m_consulta.Next();
    }
}

int ModeloListaNotas::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloListaNotas::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : QuantidadeColunas;
}

bool ModeloListaNotas::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_fim;
}

void ModeloListaNotas::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_fim)
        return;
    const int antes = int(m_linhas.size());
    // Taken before reading, which moves the cursor to the last row read.
    const int posicao = m_posicao;
    // Reading goes on from the last row read; the selection's row is restored after.
    try {
        posicionar(antes - 1);
        lerAte(antes + Pagina);
    } catch (const std::exception &) {
        // The list's connection died (the next command makes a new one and
        // reads the list again): it ends at the rows it has.
        m_fim = true;
    }
    // Counted after the catch, so rows read before a failure still appear: if 100 were held and
    // reading stopped at 140, rows 100 to 139 are announced.
    const int depois = int(m_linhas.size());
    if (depois > antes) {
        // The rows are already stored; tell the views.
        beginInsertRows({}, antes, depois - 1);
        endInsertRows();
    }
    posicionar(posicao);
}

QVariant ModeloListaNotas::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_linhas.size()))
        return {};
    const auto &linha = m_linhas[size_t(index.row())];
    const int c = index.column();
    // Worked out on every call from the stored values, so text and colours always agree with the
    // row's STATUS and SITUACAO_NF.
    const AparenciaSituacao a =
        aparenciaSituacao(comoInteiro(linha[Status]), SqlText::toText(linha[indiceLido("SITUACAO_NF")]));
    switch (role) {
    case Qt::DisplayRole:
        // A state without a text of its own falls through to the stored STATUS value.
        if (c == Status && !a.texto.isEmpty())
            return a.texto;
        if (c == TpNf)
            return textoTipoDocumento(comoInteiro(linha[TpNf]));
        if (c == Ambiente)
            return textoAmbiente(comoInteiro(linha[Ambiente]));
        return SqlText::toText(linha[size_t(c)]);
    case Qt::BackgroundRole:
        if (a.fundo)
            return QBrush(cor(*a.fundo));
        return {};
    case Qt::ForegroundRole:
        // The state's font colour covers the whole row only with linhaInteira; otherwise just the
        // Status cell takes it.
        if (a.fonte && (a.linhaInteira || c == Status))
            return QBrush(cor(*a.fonte));
        // Read from the palette at each call, so the cell uses the application's current text
        // colour.
        if (a.fonteDoSistema && c == Status)
            return QGuiApplication::palette().brush(QPalette::WindowText);
        return {};
    default:
        return {};
    }
}

QVariant ModeloListaNotas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titulo(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
