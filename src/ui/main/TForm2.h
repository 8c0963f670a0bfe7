#pragma once

#include <QMainWindow>

// The main window: side buttons switch its pages (issuer, customer, product,
// NF-e, settings); it coordinates the page objects that do the work.
class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};
