#include "ui/main/ComandosPendentes.h"

#include "ui/configuracoes/NomesPaginaConfiguracoes.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

namespace {

// Puts a listed button back to disabled whenever something enables it.
class ManterDesabilitado final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() == QEvent::EnabledChange)
            if (auto *botao = qobject_cast<QWidget *>(alvo); botao && botao->isEnabled())
                botao->setEnabled(false);
        return false;
    }
};

} // namespace

const QStringList &botoesSemComando()
{
    static const QStringList botoes{
        QLatin1String(NomesPaginaConfiguracoes::sobre::TesteExcecao), // "Teste Excep." (a support tool, never shown)
    };
    return botoes;
}

void desabilitarBotoesSemComando(QWidget *janela)
{
    auto *filtro = new ManterDesabilitado(janela);
    for (const QString &nome : botoesSemComando()) {
        auto *botao = janela->findChild<QAbstractButton *>(nome);
        if (!botao)
            continue;
        botao->setEnabled(false);
        botao->setToolTip(QStringLiteral("Comando ainda não disponível nesta versão."));
        botao->installEventFilter(filtro);
    }
}
