#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QComboBox;
class QScrollArea;
class QTabWidget;
class QWidget;

// The program runs on screens as small as 1366 x 768 with a taskbar: windows
// are sized against the screen's free area, pages scroll, and what appears on
// a scrolled page is brought into view.

// The free area (without taskbars) of the screen `w` is on; the primary
// screen's when `w` is null or not placed yet.
QRect areaDisponivel(const QWidget *w = nullptr);

// The frame the window system adds around a window's client area: the real
// one once `janela` has been shown with a frame, else the main window's, else
// a title bar and borders as a desktop draws them.
QMargins margensMoldura(const QWidget *janela = nullptr);

// `desejado` (a client size) made small enough that the window, frame
// included, fits the free area of the screen of `referencia`.
QSize limitarATela(QSize desejado, const QWidget *referencia = nullptr);

// Moves a top-level window (already sized) so that its frame lies within the
// free area of its screen; `ancora` is where its top-left corner is wanted.
void manterNaTela(QWidget *janela, QPoint ancora);

// Shows the top-left of the scroll area's content.
void rolarParaTopo(QScrollArea *area);

// Brings `w` into view in every scroll area it lies in, the innermost first.
// Layouts waiting to run are run first, so a control just shown is found at
// its new place. With `parte` (in w's coordinates), only that part of it.
void mostrarNaRolagem(QWidget *w);
void mostrarNaRolagem(QWidget *w, const QRect &parte);

// The part of a control that must be seen when it has the focus: the whole
// control, but for a list or grid its current row (its first rows when it has
// none), which is where the keys act.
QRect parteEmFoco(const QWidget *w);

// The tab widget takes the size of its current page only (by default it is as
// large as its largest page, so every page would scroll as far as the
// tallest one).
void tamanhoPelaPaginaAtual(QTabWidget *abas);

// The lists (combo boxes) of `raiz` as narrow as their place allows: by
// default a list is as wide as its longest entry, and one long entry pushes
// the page wider than the screen. The opened list still shows every entry in
// full, also for the entries added later.
void listasEncolhiveis(QWidget *raiz);
