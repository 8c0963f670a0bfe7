/*
 * Builds the three register sheets, puts them in the window's tab control and passes the window's
 * requests on to the register page concerned. In the other direction, what the three pages report
 * about the toolbar leaves through a single signal of this class, so a listener needs one
 * connection. No record data is kept here.
 */
#include "ui/cadastros/PaginaCadastros.h"

#include "ui/cadastros/NomesPaginaCadastros.h"
#include "ui/cadastros/PaginaCliente.h"
#include "ui/cadastros/PaginaEmitente.h"
#include "ui/cadastros/PaginaProduto.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/Tag.h"

#include <QTabWidget>

using namespace NomesPaginaCadastros;

PaginaCadastros::PaginaCadastros(TForm2 *janela, ConsultasJanela &consultas, QTabWidget *sPageControl2)
    : QObject(janela)
{
    // The group number given to nomear, 0 to 2, follows the order of the addTab calls. A sheet
    // moved or inserted here has to keep the two in step.
    sTabEmitente = nomear(new QWidget, abas::Emitente, 0);
    emitente = new PaginaEmitente(janela, consultas, sTabEmitente);
    sPageControl2->addTab(sTabEmitente, QStringLiteral("Emitente"));

    sTabCliente = nomear(new QWidget, abas::Cliente, 1);
    cliente = new PaginaCliente(janela, consultas, sTabCliente);
    sPageControl2->addTab(sTabCliente, QStringLiteral("Cliente"));

    sTabProduto = nomear(new QWidget, abas::Produto, 2);
    produto = new PaginaProduto(janela, consultas, sTabProduto);
    sPageControl2->addTab(sTabProduto, QStringLiteral("Produto"));

    connect(emitente, &PaginaEmitente::estadoComandosAlterado, this, &PaginaCadastros::estadoComandosAlterado);
    connect(cliente, &PaginaCliente::estadoComandosAlterado, this, &PaginaCadastros::estadoComandosAlterado);
    connect(produto, &PaginaProduto::estadoComandosAlterado, this, &PaginaCadastros::estadoComandosAlterado);
}

namespace {

// The two enums are matched by name and not cast, so their positions may differ. Anything other
// than Cliente becomes Transportadora.
PaginaCliente::TipoCadastro tipoCadastro(PaginaCadastros::TipoCliente tipo)
{
    return tipo == PaginaCadastros::Cliente ? PaginaCliente::TipoCadastro::Cliente
                                            : PaginaCliente::TipoCadastro::Transportadora;
}

} // namespace

void PaginaCadastros::limparBuscaEmitente()
{
    emitente->limparBusca();
}

void PaginaCadastros::escolherTipoCliente(TipoCliente tipo)
{
    cliente->escolherTipo(tipoCadastro(tipo));
}

void PaginaCadastros::abrirCadastroCliente(TipoCliente tipo)
{
    cliente->abrirCadastro(tipoCadastro(tipo));
}

void PaginaCadastros::habilitarPastaEmitente(bool habilitar)
{
    emitente->habilitarPasta(habilitar);
}

void PaginaCadastros::definirLogoEmitente(const QString &arquivo)
{
    emitente->definirLogo(arquivo);
}

void PaginaCadastros::definirPastaEmitente(const QString &pasta)
{
    emitente->definirPasta(pasta);
}
