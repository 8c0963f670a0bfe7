#pragma once

#include "ControleJanela.h"
#include "core/startup/TDM1.h"
#include "ui/main/TForm2.h"

#include <QString>
#include <QtTest>
#include <map>
#include <memory>
#include <vector>

class IBQuery;

// The main window of a window test and the data module under it, with the
// controls reached by object name. A fixture that owns what the window uses
// (program folder, dialogs, database) derives from it and closes the window
// first in its destructor (w.reset()).
class JanelaTeste {
public:
    JanelaTeste() = default;
    ~JanelaTeste();
    JanelaTeste(const JanelaTeste &) = delete;
    JanelaTeste &operator=(const JanelaTeste &) = delete;

    // Connects the data module to a database file as the program's start does.
    void conectar(const QString &arquivo);
    // Opens the data module on a scenario's database and starts the window's transaction.
    void abrirBanco(const QString &arquivo);
    // A new window, shown.
    void mostrar();
    // Waits for the end of the window's first activation.
    bool ativada();
    // Both: a new window, shown, and the end of its first activation (not
    // waiting for it to be exposed: an update at activation closes it first).
    bool mostrarAtivada();
    // Waits for the window to be exposed, activated once and active.
    bool pronta();

    // The control, or null with a warning.
    template <typename T = QWidget> T *c(const char *nome) const
    {
        T *o = w->findChild<T *>(QLatin1String(nome));
        if (!o)
            qWarning("no control %s", nome);
        return o;
    }
    // The control; the test process stops when it is missing.
    template <typename T = QWidget> T *x(const char *nome) const
    {
        T *o = w->findChild<T *>(QLatin1String(nome));
        if (!o)
            qFatal("no control %s", nome);
        return o;
    }
    // Clicks a button that is there and enabled; false with a warning otherwise.
    bool clicar(const char *nome);
    // The same, for a button the user can see.
    bool clicarVisivel(const char *nome);
    // Types into an edit as a user does: its key filters apply.
    void digitar(const char *nome, const QString &t);
    // The text of an edit.
    QString texto(const char *nome) const;
    // Sets an edit's text and ends its editing, as leaving the field does.
    void texto(const char *nome, const QString &t);
    // Sets a lookup's key; the key must be among its entries.
    void chave(const char *nome, const QString &k);
    // Chooses the entry with this key, as the user does with the mouse.
    void escolher(const char *nome, int k);
    // Picks the grid's row with Enter, as the user does.
    void escolherNaGrade(const char *grade, int linha = 0);
    // Every row of a query, opened here, each column under its name in capitals.
    using Linha = std::map<QString, QString>;
    static std::vector<Linha> registros(IBQuery &q);
    // The first column of the first row, read by another transaction ("<nenhuma>" for no row).
    QString valor(const QString &sql);

    TDM1 dm;
    std::unique_ptr<TForm2> w;
};
