// The "Sobre" sub-page of the settings page: version, automatic update and the maker.
#include "ui/configuracoes/PaginaConfiguracoes.h"

#include "ui/configuracoes/NomesPaginaConfiguracoes.h"
#include "ui/widgets/Tag.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char *const EnderecoFabricante = "https://www.qms.example";

} // namespace

using namespace NomesPaginaConfiguracoes;

QWidget *PaginaConfiguracoes::montarSobre()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);

    auto *nome = new QLabel(QStringLiteral("QMS Software"), pagina);
    QFont f = nome->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    nome->setFont(f);
    layout->addWidget(nome);
    layout->addWidget(new QLabel(QString::fromUtf8("Aplicativo para Emissão de Nota Fiscal Eletrônica"), pagina));
    layout->addWidget(new QLabel(QStringLiteral("E-Mail : suporte@qms.example"), pagina));

    auto *linhaVersao = new QHBoxLayout;
    linhaVersao->addWidget(new QLabel(QString::fromUtf8("Versão do aplicativo:"), pagina));
    sLabel37 = new QLabel(pagina);
    sLabel37->setObjectName(QLatin1String(sobre::Versao));
    linhaVersao->addWidget(sLabel37);
    linhaVersao->addStretch();
    layout->addLayout(linhaVersao);

    LinkLabel1 = new QLabel(pagina);
    LinkLabel1->setObjectName(QLatin1String(sobre::Endereco));
    const QString endereco = QLatin1String(EnderecoFabricante);
    LinkLabel1->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(endereco));
    LinkLabel1->setTextFormat(Qt::RichText);
    LinkLabel1->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(LinkLabel1, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    layout->addWidget(LinkLabel1);

    // The update controls belong to no record group: "Novo" or "Cancelar" on
    // another page never disables them.
    sCheckBox5 = new QCheckBox(QStringLiteral("Atualizar Automaticamente"), pagina);
    sCheckBox5->setObjectName(QLatin1String(sobre::AtualizarAutomaticamente));
    setTag(sCheckBox5, ForaDosGrupos);
    layout->addWidget(sCheckBox5);
    sBitBtn13 = new QPushButton(QStringLiteral("Atualizar"), pagina);
    sBitBtn13->setObjectName(QLatin1String(sobre::Atualizar));
    setTag(sBitBtn13, ForaDosGrupos);
    auto *linhaBotoes = new QHBoxLayout;
    linhaBotoes->addWidget(sBitBtn13);
    // Support tools, never shown.
    sBitBtn14 = new QPushButton(QStringLiteral("Teste Excep."), pagina);
    sBitBtn14->setObjectName(QLatin1String(sobre::TesteExcecao));
    sBitBtn14->setVisible(false);
    setTag(sBitBtn14, ForaDosGrupos);
    sBitBtn17 = new QPushButton(QStringLiteral("Teste Atuali."), pagina);
    sBitBtn17->setObjectName(QLatin1String(sobre::TesteAtualizacao));
    sBitBtn17->setVisible(false);
    setTag(sBitBtn17, ForaDosGrupos);
    linhaBotoes->addWidget(sBitBtn14);
    linhaBotoes->addWidget(sBitBtn17);
    linhaBotoes->addStretch();
    layout->addLayout(linhaBotoes);
    layout->addStretch();
    return pagina;
}
