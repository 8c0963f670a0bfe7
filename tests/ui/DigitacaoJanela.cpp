/*
 * Types an invoice through the window's own controls, from an empty form to a saved row.
 * `novaNota` picks issuer, customer and place and stops on the items tab; the test adds its items
 * there, and `pagarESalvar` then pays the total shown and saves. Each step relies on the tab and
 * data left by the one before. The database and the recorded dialogs belong to `cenario`, which
 * the window uses throughout.
 */
#include "DigitacaoJanela.h"

#include "core/startup/EstadoPrincipal.h"
#include "support/certs/TestCerts.h"
#include "ui/main/NomesJanela.h"
#include "ui/notas/NomesPaginaCabecalho.h"
#include "ui/notas/NomesPaginaCobranca.h"
#include "ui/notas/NomesPaginaItens.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/notas/PaginaItens.h"
#include "ui/widgets/CurrencyEdit.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

DigitacaoJanela::DigitacaoJanela(const QString &registros)
{
    // The rows go in before the window exists, so the registers it loads on showing already
    // include them.
    cenario.banco.executar(registros);
    abrirBanco(cenario.banco.arquivo.path());
    mostrarAtivada();
    cenario.dialogos.d.clear();
}

DigitacaoJanela::~DigitacaoJanela()
{
    w.reset();
}

PaginaItens *DigitacaoJanela::p() const
{
    return w->paginaItens();
}

QTreeWidget *DigitacaoJanela::itens() const
{
    return c<QTreeWidget>(NomesPaginaNFe::listas::Itens);
}

bool DigitacaoJanela::visivel(const char *painel) const
{
    return c(painel)->isVisible();
}

QStringList DigitacaoJanela::mensagens() const
{
    return cenario.mensagens();
}

void DigitacaoJanela::aba(int i)
{
    c<QTabWidget>(NomesPaginaNFe::abas::SubPaginas)->setCurrentIndex(i);
}

QString DigitacaoJanela::umValor(const QString &sql)
{
    return cenario.banco.valor(sql);
}

void DigitacaoJanela::novaNota(const QString &natureza)
{
    // A failed QVERIFY returns from this method only; the calling test goes on unless it checks
    // for the failure itself.
    QVERIFY(pronta());
    QVERIFY(clicar(NomesJanela::lateral::NFe));
    QVERIFY(clicar(NomesJanela::barra::Novo));
    aba(1);
    digitar(NomesPaginaNFe::buscas::Emitente, QStringLiteral("padaria"));
    // The results panel appears some time after the typing, and a row can be picked only once it
    // is there.
    QTRY_VERIFY(visivel(NomesPaginaCabecalho::emitente::Resultados));
    escolherNaGrade(NomesPaginaCabecalho::emitente::GradeResultados);
    aba(2);
    digitar(NomesPaginaNFe::buscas::Cliente, QStringLiteral("bom preco"));
    QTRY_VERIFY(visivel(NomesPaginaCabecalho::cliente::Resultados));
    escolherNaGrade(NomesPaginaCabecalho::cliente::GradeResultados);
    aba(0);
    escolher(NomesPaginaCabecalho::nota::Uf, 35);
    escolher(NomesPaginaCabecalho::nota::MunicipioOcorrencia, 3550308);
    if (!natureza.isEmpty())
        c<QComboBox>(NomesPaginaCabecalho::nota::Natureza)->setCurrentText(natureza);
    aba(3);
}

QString DigitacaoJanela::pagarESalvar()
{
    const Decimal total = c<CurrencyEdit>(NomesPaginaItens::totais::Nota)->value();
    aba(5);
    auto *forma = c<QComboBox>(NomesPaginaCobranca::pagamento::Forma);
    forma->setCurrentIndex(0);
    // `setCurrentIndex` does not emit `activated`, the signal of a user's choice, so it is emitted
    // by hand here and for the next box.
    emit forma->activated(0);
    auto *meio = c<QComboBox>(NomesPaginaCobranca::pagamento::Meio);
    meio->setCurrentIndex(1);
    emit meio->activated(1);
    texto(NomesPaginaCobranca::pagamento::Valor, total.toBrazilian(2));
    if (!clicar(NomesPaginaCobranca::pagamento::Adicionar))
        return {};
    // Cleared so that a message found after "Salvar" comes from the save.
    cenario.dialogos.d.clear();
    if (!clicar(NomesJanela::barra::Salvar) || !mensagens().isEmpty() || w->modo() != TForm2::Modo::Browse)
        return {};
    // Takes the highest key as the new invoice, which holds while no row added beforehand has a
    // higher one.
    return umValor(QStringLiteral("select max(COD_PEDIDOS) from PEDIDOS"));
}

QString assinar(const QString &arquivo)
{
    QString erro;
    return signWithFirstCertificate(arquivo, &erro) ? QString() : erro;
}
