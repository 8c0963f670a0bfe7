#pragma once

#include <QFrame>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// A control of the main window by its object name, as the user finds it on
// screen; the window keeps its own widgets private.
template <typename T = QWidget> T *controle(const QObject *janela, const char *nome)
{
    return janela->findChild<T *>(QLatin1String(nome));
}
