#pragma once

#include "platform/db/SqlValue.h"

#include <QHash>
#include <QString>
#include <QStringList>

class IBQuery;
class IBTransaction;

// The header of one invoice (its PEDIDOS row) as the invoice pages hold it.
//
// Values travel by column name (upper case): texts as typed, list positions
// already turned into their codes, lookup keys as integers (null when nothing
// is chosen), amounts as Decimal, the two date-times as the date edit's text
// joined directly with the time picker's ("dd/mm/yyyyhh:nn:ss"), which the
// database layer reads or refuses. Conversions happen when the statement
// runs, so a wrong date or a number with letters fails the save as a whole.
using CamposNota = QHash<QString, SqlValue>;

namespace Notas {

// The columns the pages give for a save, in the statement's order: header,
// issuer and recipient copies (those shown on the pages), transport, totals,
// billing summary, additional information. The address columns of the issuer
// and recipient come from the registers (read by key inside the save), the
// pick-up and delivery places from ColunasRetirada/ColunasEntrega.
const QStringList &colunasDaPagina();
// The pick-up and delivery places: what the page's address groups hold when
// their box is ticked (the document, street, number, complement, district,
// postcode, and the lookups' texts and keys).
const QStringList &colunasRetirada();
const QStringList &colunasEntrega();

// The columns a load reads, in the order of its statement.
const QStringList &colunasCarregadas();

// Codes of the list positions whose code is not their position.
int codigoPresenca(int posicao); // INDPRESS: position 4 is 9
int posicaoPresenca(int codigo);
int codigoIndicadorIE(int posicao); // INDIE_DESTINATARIO: position 3 is 9
int posicaoIndicadorIE(int codigo);
int codigoFrete(int posicao); // TRANSP_FRETE_CONTA: position 5 is 9
int posicaoFrete(int codigo);
// TIPO_EMIS_NFE is the layout's emission type: positions 1 and 2 ("Normal",
// "Contingência FS-IA") are 1 and 2, the later ones ("via EPEC" ...
// "SVC-RS") 4 to 7; position 0 (the empty item) is 0.
int codigoFormaEmissao(int posicao);
int posicaoFormaEmissao(int codigo); // -1 for a code no item shows (3)

// The date edit's "dd/mm/yyyy" and the time edit's "hh:nn:ss" of one
// date-time field: empty when they name a real date and time, else the
// message naming the field (`rotulo`) and the text typed.
QString conferirDataHora(const QString &rotulo, const QString &data, const QString &hora);

// What a save needs besides the pages.
struct Gravacao {
    bool nova = true;               // insert (new invoice) or update (edited one)
    int codPedidos = 0;             // the edited invoice (update only)
    int codigoEmitente = 0;         // CodigoEmitenteAtual
    int codigoCliente = 0;          // CodigoClienteAtual
    bool retiradaDiferente = false; // sCheckBox3
    bool entregaDiferente = false;  // sCheckBox4
    int ambienteDestino = 1;        // [NFe] AmbieteDestino; TP_AMB is one more
    CamposNota pagina;              // colunasDaPagina(), and the places when ticked
};

// Writes the header row in `transacao` (which the caller's guard owns):
// INSERT ... RETURNING COD_PEDIDOS for a new invoice, UPDATE of the edited
// one otherwise; returns its key. The issuer's and customer's address copies
// are read from their register rows by key in the same transaction; a key
// that names no register row stops the save (ErroNota). SITNFE is written 0
// and SITUACAO_NF "N"; STATUS is left alone.
int gravarCabecalho(IBTransaction &transacao, const Gravacao &g);
// The two saves by themselves: the insert of a new invoice (`g.nova` taken
// as true) and the update of the edited one `g.codPedidos` (taken as false).
int GravarNovaNota(IBTransaction &transacao, Gravacao g);
int GravarAlteracaoNota(IBTransaction &transacao, Gravacao g);

// Reads the invoice `codPedidos` into `SqlPesqPedidos` (left open on the row,
// as the printing and mail routines expect) and returns the page values:
// every column of colunasCarregadas(), plus the issuer and customer address
// groups as the pages show them (the pick-up or delivery place when it is
// set, else the party's own copy, under the colunasRetirada()/colunasEntrega()
// names, their lookups from the place's own codes). Throws ErroNota when
// there is no such invoice.
CamposNota carregarCabecalho(IBQuery &SqlPesqPedidos, int codPedidos);

// PATH_ARQUIVOS of the invoice's issuer: its register row by key, or (an
// invoice whose issuer row is gone or was never keyed) the row whose CGC is
// `cnpj`; empty when neither exists.
QString pastaArquivosDoEmitente(IBTransaction &transacao, int codEmitente, const QString &cnpj);

} // namespace Notas

// A refusal of the invoice routines, with the text to show.
class ErroNota : public std::exception {
public:
    explicit ErroNota(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toUtf8()) {}
    const QString &mensagem() const { return m_mensagem; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};
