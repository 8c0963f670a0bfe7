#include "ui/cadastros/PaginaCadastros.h"

#include "ui/cadastros/NomesPaginaCadastros.h"
#include "ui/cadastros/PaginaCliente.h"
#include "ui/cadastros/PaginaEmitente.h"
#include "ui/cadastros/PaginaProduto.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/Tag.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace NomesPaginaCadastros;

PaginaCadastros::PaginaCadastros(TForm2 *janela, QTabWidget *sPageControl2) : QObject(janela)
{
    sTabEmitente = nomear(new QWidget, abas::Emitente, 0);
    emitente = new PaginaEmitente(janela, sTabEmitente);
    sPageControl2->addTab(sTabEmitente, QStringLiteral("Emitente"));

    sTabCliente = nomear(new QWidget, abas::Cliente, 1);
    cliente = new PaginaCliente(janela, sTabCliente);
    sPageControl2->addTab(sTabCliente, QStringLiteral("Cliente"));

    sTabProduto = nomear(new QWidget, abas::Produto, 2);
    produto = new PaginaProduto(janela, sTabProduto);
    sPageControl2->addTab(sTabProduto, QStringLiteral("Produto"));

    sEdit1 = emitente->sEdit1;
    sBitBtn12 = emitente->sBitBtn12;
    sGroupBox4 = cliente->sGroupBox4;
    sComboBox8 = cliente->sComboBox8;
    sEdit14 = cliente->sEdit14;
    sEdit28 = produto->sEdit28;
    sEdit26 = produto->sEdit26;
    connect(emitente, &PaginaEmitente::estadoComandosAlterado, this, &PaginaCadastros::estadoComandosAlterado);
    connect(cliente, &PaginaCliente::estadoComandosAlterado, this, &PaginaCadastros::estadoComandosAlterado);
    connect(produto, &PaginaProduto::estadoComandosAlterado, this, &PaginaCadastros::estadoComandosAlterado);
}

void PaginaCadastros::limparBuscaEmitente()
{
    sEdit1->clear();
}

void PaginaCadastros::escolherTipoCliente(TipoCliente tipo)
{
    sComboBox8->setCurrentIndex(tipo);
}

void PaginaCadastros::abrirCadastroCliente(TipoCliente tipo)
{
    sComboBox8->setCurrentIndex(tipo);
    sGroupBox4->setTitle(tipo == Cliente ? QStringLiteral("Cadastro de Clientes")
                                         : QStringLiteral("Cadastro de Transportadora"));
    sEdit14->clear();
}

void PaginaCadastros::habilitarPastaEmitente(bool habilitar)
{
    sBitBtn12->setEnabled(habilitar);
}

void PaginaCadastros::definirLogoEmitente(const QString &arquivo)
{
    emitente->sEdit77->setText(arquivo);
}

void PaginaCadastros::definirPastaEmitente(const QString &pasta)
{
    emitente->sEdit118->setText(pasta + emitente->sEdit2->text());
}
