/*
 * Opens the main window over a test database and works its controls by object name. A fixture
 * first calls `conectar` or `abrirBanco`, which point the global `DM1` at its own data module,
 * then `mostrarAtivada`; the control helpers need the window that call creates. The typing and
 * waiting helpers run the event loop, so the window's own work goes on meanwhile. `valor` reads
 * the database apart from the window's transaction.
 */
#include "JanelaTeste.h"

#include "core/cadastros/BuscaCadastro.h"
#include "core/startup/ConexaoInicio.h"
#include "core/startup/ConsultasJanela.h"
#include "platform/db/IBQuery.h"
#include "platform/db/IBTransaction.h"
#include "ui/widgets/LookupComboBox.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableView>

// A derived fixture's members are already destroyed when this runs, hence the earlier reset in its
// own destructor; after that one, this does nothing.
JanelaTeste::~JanelaTeste()
{
    w.reset();
}

void JanelaTeste::conectar(const QString &arquivo)
{
    ConexaoInicio conexao;
    conexao.caminho = arquivo;
    conexao.usuario = QStringLiteral("SYSDBA");
    conexao.senha = QStringLiteral("masterkey");
    dm.Conectar(conexao);
    DM1 = &dm;
}

void JanelaTeste::abrirBanco(const QString &arquivo)
{
    dm.IBDatabase1.setDatabaseName(arquivo);
    dm.IBDatabase1.Open();
    dm.IBTransaction1.StartTransaction();
    DM1 = &dm;
}

void JanelaTeste::mostrar()
{
    // On a second call the new window is built before the old one is destroyed, so both exist for
    // a moment.
    w = std::make_unique<TForm2>();
    w->show();
}

bool JanelaTeste::ativada()
{
    // The searches answer at once from the names held, which load on their
    // own thread as the window shows.
    if (QTest::qWaitFor([&] { return w->ativacaoConcluida() && !w->consultas().buscas->carregando(); }))
        return true;
    qWarning("the window did not finish its first display");
    return false;
}

bool JanelaTeste::mostrarAtivada()
{
    mostrar();
    return ativada();
}

bool JanelaTeste::pronta()
{
    // Exposure and activation are separate waits: the first display can still be loading names
    // when the window is already on screen.
    if (!QTest::qWaitForWindowExposed(w.get()) || !ativada())
        return false;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w.get());
}

bool JanelaTeste::clicar(const char *nome)
{
    auto *b = c<QAbstractButton>(nome);
    if (!b || !b->isEnabled()) {
        qWarning("%s is not there or not enabled", nome);
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

bool JanelaTeste::clicarVisivel(const char *nome)
{
    // A missing button passes this test on purpose and is turned down by `clicar`, with its
    // warning.
    if (auto *b = c<QAbstractButton>(nome); b && !b->isVisible()) {
        qWarning("%s is not visible", nome);
        return false;
    }
    return clicar(nome);
}

void JanelaTeste::digitar(const char *nome, const QString &t)
{
    auto *e = c<QLineEdit>(nome);
    e->setFocus();
    e->selectAll();
    // Removes the selected old text by key, so the edit reacts to the emptying as it would to a
    // user's.
    QTest::keyClick(e, Qt::Key_Delete);
    // Key events are made for ASCII text only; other letters arrive as a paste would.
    bool ascii = true;
    for (const QChar ch : t)
        ascii = ascii && ch.unicode() < 128;
    if (ascii)
        QTest::keyClicks(e, t);
    else
        e->insert(t);
    // Keys typed while a register loads again (a save here or elsewhere)
    // are answered once it is held: the list fills then, as a user sees it.
    if (QTest::qWaitFor([&] { return !w->consultas().buscas->carregando(); }))
        QCoreApplication::processEvents();
}

QString JanelaTeste::texto(const char *nome) const
{
    return c<QLineEdit>(nome)->text();
}

void JanelaTeste::texto(const char *nome, const QString &t)
{
    auto *e = c<QLineEdit>(nome);
    e->setText(t);
    // `setText` alone does not emit this signal, and code that reads the field on leaving it would
    // not run.
    emit e->editingFinished();
}

void JanelaTeste::chave(const char *nome, const QString &k)
{
    auto *l = c<LookupComboBox>(nome);
    l->setKeyValue(k);
    QVERIFY2(!l->isNull(), nome);
}

void JanelaTeste::escolher(const char *nome, int k)
{
    auto *l = c<LookupComboBox>(nome);
    const int i = l->findData(k);
    // `findData` gives -1 for an absent key, and setting that index would silently clear the
    // choice.
    QVERIFY2(i >= 0, nome);
    l->setCurrentIndex(i);
    emit l->activated(i);
}

void JanelaTeste::escolherNaGrade(const char *grade, int linha)
{
    auto *g = c<QTableView>(grade);
    g->setCurrentIndex(g->model()->index(linha, 0));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
}

std::vector<JanelaTeste::Linha> JanelaTeste::registros(IBQuery &q)
{
    std::vector<Linha> out;
    for (q.Open(); !q.Eof(); q.Next()) {
        Linha l;
        for (int i = 0; i < q.FieldCount(); ++i)
            l[q.Fields(i).FieldName().toUpper()] = q.Fields(i).AsString();
        out.push_back(l);
    }
    return out;
}

QString JanelaTeste::valor(const QString &sql)
{
    // A transaction of its own does not see what the window has changed but not committed, so the
    // value read is what was really saved.
    IBTransaction leitura(&dm.IBDatabase1);
    IBQuery q(leitura);
    q.setSQL(sql);
    q.Open();
    return q.Eof() ? QStringLiteral("<nenhuma>") : q.Fields(0).AsString();
}
