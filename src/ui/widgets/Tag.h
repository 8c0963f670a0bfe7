#pragma once

#include <QObject>
#include <QVariant>

// Every control of the main window carries a small integer, its group: the
// tab sheet of a page names the group of controls that belongs to it, and the
// window's group operations (ui/main/GruposTag) act on that group. A control
// that was never given one is in group 0.
inline int tagDe(const QObject *o)
{
    return o->property("Tag").toInt();
}

inline void setTag(QObject *o, int tag)
{
    o->setProperty("Tag", tag);
}

// A group no group operation touches (search boxes, the settings controls).
inline constexpr int ForaDosGrupos = -1;

// Gives a new control its name (the component name the program knows it by)
// and its group.
template <typename W> W *nomear(W *w, const char *nome, int tag = ForaDosGrupos)
{
    w->setObjectName(QLatin1String(nome));
    setTag(w, tag);
    return w;
}
