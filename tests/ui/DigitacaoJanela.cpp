#include "DigitacaoJanela.h"

#include "core/startup/EstadoPrincipal.h"
#include "support/certs/TestCerts.h"
#include "ui/notas/PaginaItens.h"
#include "ui/widgets/CurrencyEdit.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

DigitacaoJanela::DigitacaoJanela(const QString &registros)
{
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
    return c<QTreeWidget>("sListView1");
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
    c<QTabWidget>("sPageControl3")->setCurrentIndex(i);
}

QString DigitacaoJanela::umValor(const QString &sql)
{
    return cenario.banco.valor(sql);
}

void DigitacaoJanela::novaNota(const QString &natureza)
{
    QVERIFY(pronta());
    QVERIFY(clicar("sbtnNFe"));
    QVERIFY(clicar("btnNovo"));
    aba(1);
    digitar("sEdit35", QStringLiteral("padaria"));
    QTRY_VERIFY(visivel("sPanel8"));
    escolherNaGrade("DBGrid3");
    aba(2);
    digitar("sEdit49", QStringLiteral("bom preco"));
    QTRY_VERIFY(visivel("sPanel10"));
    escolherNaGrade("DBGrid4");
    aba(0);
    escolher("sDBLookupComboBox1", 35);
    escolher("sDBLookupComboBox12", 3550308);
    if (!natureza.isEmpty())
        c<QComboBox>("sComboBox7")->setCurrentText(natureza);
    aba(3);
}

QString DigitacaoJanela::pagarESalvar()
{
    const Decimal total = p()->sCurrencyEdit12->value();
    aba(5);
    auto *forma = c<QComboBox>("sComboBox29");
    forma->setCurrentIndex(0);
    emit forma->activated(0);
    auto *meio = c<QComboBox>("sComboBox12");
    meio->setCurrentIndex(1);
    emit meio->activated(1);
    texto("sCurrencyEdit38", total.toBrazilian(2));
    if (!clicar("sBitBtn15"))
        return {};
    cenario.dialogos.d.clear();
    if (!clicar("btnSalvar") || !mensagens().isEmpty() || w->modo() != TForm2::Modo::Browse)
        return {};
    return umValor(QStringLiteral("select max(COD_PEDIDOS) from PEDIDOS"));
}

QString assinar(const QString &arquivo)
{
    QString erro;
    return signWithFirstCertificate(arquivo, &erro) ? QString() : erro;
}
