#include "ui/forms/TFSplash.h"

#include "ui/forms/NomesFormularios.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace NomesFormularios;

TFSplash *FSplash = nullptr;

TFSplash::~TFSplash()
{
    if (FSplash == this)
        FSplash = nullptr;
}

TFSplash::TFSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QLatin1String(splash::Janela));
    setFixedSize(700, 300);
    auto *painel = new QFrame(this);
    painel->setObjectName(QLatin1String(Painel));
    painel->setFrameShape(QFrame::Box);
    auto *fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(painel);

    auto *layout = new QHBoxLayout(painel);
    // The picture: the program's initials on a red disc.
    auto *imagem = new QLabel(QStringLiteral("NF-e"), painel);
    imagem->setObjectName(QLatin1String(splash::Imagem));
    imagem->setFixedSize(160, 160);
    imagem->setAlignment(Qt::AlignCenter);
    imagem->setStyleSheet(QStringLiteral("background: #c00000; color: white; border-radius: 80px;"
                                         "font: bold 36px 'Tahoma';"));
    layout->addWidget(imagem);

    auto *textos = new QVBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("NFe - QMS Software"), painel);
    titulo->setObjectName(QLatin1String(splash::Titulo));
    QFont f1(QStringLiteral("Tahoma"));
    f1.setPixelSize(48);
    f1.setBold(true);
    titulo->setFont(f1);
    titulo->setStyleSheet(QStringLiteral("color: red;"));
    auto *subtitulo = new QLabel(QStringLiteral("Aplicativo para Emissão de Nota Fiscal Eletrônica"), painel);
    subtitulo->setObjectName(QLatin1String(splash::Subtitulo));
    QFont f2(QStringLiteral("Tahoma"));
    f2.setPixelSize(18);
    subtitulo->setFont(f2);
    textos->addStretch();
    textos->addWidget(titulo);
    textos->addWidget(subtitulo);
    textos->addStretch();
    layout->addLayout(textos);

    if (QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QLatin1String(splash::Timer));
    Timer1->setSingleShot(true);
    Timer1->setInterval(7000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1->stop(); });
    Timer1->start();
}
