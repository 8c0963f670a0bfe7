#include "ui/main/TForm2.h"

TForm2::TForm2(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Vo-DUv"));
    resize(1024, 700);
}
