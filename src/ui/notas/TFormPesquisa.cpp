#include "ui/notas/TFormPesquisa.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/system/Clock.h"
#include "ui/main/Guarda.h"
#include "ui/notas/NomesPaginaNFe.h"
#include "ui/widgets/RadioGroup.h"
#include "ui/widgets/Tag.h"
#include "ui/widgets/Tela.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFormPesquisa::TFormPesquisa(Filtro filtrar)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_filtrar(std::move(filtrar))
{
    setObjectName(QStringLiteral("FormPesquisa"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(377, 126);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    sPanel41 = nomear(new QFrame(this), NomesPaginaNFe::pesquisa::Painel, 0);
    sPanel41->setFrameShape(QFrame::StyledPanel);
    raiz->addWidget(sPanel41);
    auto *layout = new QVBoxLayout(sPanel41);
    sRadioGroup3 = nomear(
        new RadioGroup(QStringLiteral("Filtros"),
                       {QString::fromUtf8("Número NF-e"), QString::fromUtf8("Destinatário"), QStringLiteral("Data")},
                       sPanel41),
        NomesPaginaNFe::pesquisa::Tipo, 0);
    // Three columns: the items side by side.
    if (auto *vertical = qobject_cast<QVBoxLayout *>(sRadioGroup3->layout()))
        vertical->setDirection(QBoxLayout::LeftToRight);
    layout->addWidget(sRadioGroup3);
    sLabel79 = nomear(new QLabel(sPanel41), NomesPaginaNFe::pesquisa::Rotulo, 0);
    layout->addWidget(sLabel79);
    sEdit111 = nomear(new QLineEdit(sPanel41), NomesPaginaNFe::pesquisa::Texto, 0);
    sEdit111->setFixedWidth(300);
    layout->addWidget(sEdit111);
    DateTimePicker1 = nomear(new QDateEdit(sPanel41), NomesPaginaNFe::pesquisa::Data, 0);
    DateTimePicker1->setFixedWidth(150);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateTimePicker1->setDate(agora().date());
    layout->addWidget(DateTimePicker1);
    for (QWidget *w : std::initializer_list<QWidget *>{sLabel79, sEdit111, DateTimePicker1})
        w->setVisible(false);

    connect(sRadioGroup3, &RadioGroup::itemIndexChanged, this, [this] { protegido([&] { sRadioGroup3Change(); }); });
    connect(sEdit111, &QLineEdit::textChanged, this, [this] { protegido([&] { sEdit111Change(); }); });
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { protegido([&] { DateTimePicker1Change(); }); });
}

void TFormPesquisa::mostrarEm(const QPoint &ponto)
{
    // At the pointer, but never out over the screen's edge.
    manterNaTela(this, ponto);
    show();
    raise();
    activateWindow();
}

void TFormPesquisa::sRadioGroup3Change()
{
    const int tipo = sRadioGroup3->itemIndex();
    static const char *const textos[] = {"Número NF-e", "Destinatário", "Data"};
    if (tipo < 0 || tipo > 2)
        return;
    sLabel79->setText(QString::fromUtf8(textos[tipo]));
    sLabel79->setVisible(true);
    const bool porData = tipo == 2;
    sEdit111->setVisible(!porData);
    DateTimePicker1->setVisible(porData);
    (porData ? static_cast<QWidget *>(DateTimePicker1) : sEdit111)->setFocus();
}

void TFormPesquisa::sEdit111Change()
{
    const int tipo = sRadioGroup3->itemIndex();
    if (tipo < 0) {
        dialogs().showMessage(QStringLiteral("Selecione um item acima para ser pesquisado."));
        sRadioGroup3->setFocus();
        return;
    }
    if (tipo == 2)
        return;
    m_filtrar(tipo, sEdit111->text(), QDate());
}

void TFormPesquisa::DateTimePicker1Change()
{
    m_filtrar(2, QString(), DateTimePicker1->date());
}
