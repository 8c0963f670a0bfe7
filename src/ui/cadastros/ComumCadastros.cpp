#include "ui/cadastros/ComumCadastros.h"

#include "platform/db/DbError.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "ui/main/ConvencoesEntrada.h"

#include <QGridLayout>
#include <QLabel>

namespace Cadastros {

QLabel *colocar(QGridLayout *grade, int linha, int coluna, const QString &texto, QWidget *campo, bool obrigatorio,
                int extensao)
{
    QWidget *pai = grade->parentWidget();
    QLabel *rotulo = obrigatorio ? Entrada::rotuloObrigatorio(texto, pai) : new QLabel(texto, pai);
    rotulo->setBuddy(campo);
    grade->addWidget(rotulo, linha, coluna * 2, Qt::AlignRight | Qt::AlignVCenter);
    grade->addWidget(campo, linha, coluna * 2 + 1, 1, extensao * 2 - 1);
    return rotulo;
}

QLabel *adicionar(QGridLayout *grade, Rotulos &rotulos, int linha, int coluna, const QString &texto, QWidget *campo,
                  bool obrigatorio, int extensao)
{
    QLabel *rotulo = colocar(grade, linha, coluna, texto, campo, obrigatorio, extensao);
    rotulos.insert(texto, rotulo);
    return rotulo;
}

bool marcarObrigatorios(const Rotulos &rotulos, const QStringList &testados, const QStringList &faltam,
                        const QString &mensagem)
{
    for (const QString &t : testados)
        if (QLabel *r = rotulos.value(t))
            CamposPreenchidos(r);
    for (const QString &t : faltam)
        if (QLabel *r = rotulos.value(t))
            CamposNaoPreenchidos(r);
    if (faltam.isEmpty())
        return true;
    aviso(mensagem);
    return false;
}

void aviso(const QString &texto)
{
    dialogs().messageBox(texto, QStringLiteral("Atenção!"), Dialogs::Icon::Information, Dialogs::Ok, Dialogs::Ok);
}

IBDatabase &conexao(IBQuery &consulta)
{
    IBTransaction *transacao = consulta.Transaction();
    if (!transacao || !transacao->DefaultDatabase())
        throw DbError(DbError::Kind::Usage, QStringLiteral("A consulta não tem transação."));
    return *transacao->DefaultDatabase();
}

} // namespace Cadastros
