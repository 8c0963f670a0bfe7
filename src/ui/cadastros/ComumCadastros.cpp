#include "ui/cadastros/ComumCadastros.h"

#include "platform/db/DbError.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "ui/main/ConvencoesEntrada.h"

#include <QGridLayout>
#include <QLabel>

namespace Cadastros {

QLabel *colocar(QGridLayout *grade, const CampoGrade &c)
{
    QWidget *pai = grade->parentWidget();
    QLabel *rotulo = c.obrigatorio ? Entrada::rotuloObrigatorio(c.texto, pai) : new QLabel(c.texto, pai);
    rotulo->setBuddy(c.campo);
    grade->addWidget(rotulo, c.linha, c.coluna * 2, Qt::AlignRight | Qt::AlignVCenter);
    grade->addWidget(c.campo, c.linha, c.coluna * 2 + 1, 1, c.extensao * 2 - 1);
    return rotulo;
}

QLabel *adicionar(QGridLayout *grade, Rotulos &rotulos, const CampoGrade &c)
{
    QLabel *rotulo = colocar(grade, c);
    rotulos.insert(c.texto, rotulo);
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
