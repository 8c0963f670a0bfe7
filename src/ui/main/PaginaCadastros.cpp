#include "ui/main/PaginaCadastros.h"

#include "ui/main/ConvencoesEntrada.h"
#include "ui/main/TForm2.h"
#include "ui/widgets/Tag.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

PaginaCadastros::PaginaCadastros(TForm2 *janela, QTabWidget *sPageControl2)
    : QObject(janela)
{
    // The name edits double as search boxes: no group operation touches them.
    sTabEmitente = nomear(new QWidget, "sTabEmitente", 0);
    auto *emitente = new QFormLayout(sTabEmitente);
    sEdit1 = nomear(new QLineEdit(sTabEmitente), "sEdit1", -1);
    emitente->addRow(Entrada::rotuloObrigatorio(QStringLiteral("Nome/Razão Social"), sTabEmitente), sEdit1);
    auto *pasta = new QHBoxLayout;
    sBitBtn12 = nomear(new QPushButton(QStringLiteral("..."), sTabEmitente), "sBitBtn12", 12);
    sBitBtn12->setEnabled(false);
    pasta->addWidget(sBitBtn12);
    pasta->addStretch();
    emitente->addRow(QStringLiteral("Pasta NFe"), pasta);
    sPageControl2->addTab(sTabEmitente, QStringLiteral("Emitente"));

    sTabCliente = nomear(new QWidget, "sTabCliente", 1);
    auto *cliente = new QVBoxLayout(sTabCliente);
    sGroupBox4 = nomear(new QGroupBox(QStringLiteral("Cadastro de Clientes"), sTabCliente), "sGroupBox4", 1);
    auto *formCliente = new QFormLayout(sGroupBox4);
    sComboBox8 = nomear(new QComboBox(sGroupBox4), "sComboBox8", -1);
    sComboBox8->addItems({QStringLiteral("C"), QStringLiteral("T")});
    formCliente->addRow(QStringLiteral("Tipo"), sComboBox8);
    sEdit14 = nomear(new QLineEdit(sGroupBox4), "sEdit14", -1);
    formCliente->addRow(QStringLiteral("Nome"), sEdit14);
    cliente->addWidget(sGroupBox4);
    cliente->addStretch();
    sPageControl2->addTab(sTabCliente, QStringLiteral("Cliente"));

    sTabProduto = nomear(new QWidget, "sTabProduto", 2);
    auto *produto = new QFormLayout(sTabProduto);
    sEdit28 = nomear(new QLineEdit(sTabProduto), "sEdit28", -1);
    sEdit26 = nomear(new QLineEdit(sTabProduto), "sEdit26", -1);
    produto->addRow(QStringLiteral("Nome"), sEdit28);
    produto->addRow(QStringLiteral("Referência"), sEdit26);
    sPageControl2->addTab(sTabProduto, QStringLiteral("Produto"));

    for (QWidget *w : std::initializer_list<QWidget *>{sEdit1, sEdit14, sEdit28, sEdit26})
        Entrada::padrao(w);
}
