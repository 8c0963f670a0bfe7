#pragma once

#include <QWidget>

class QTimer;

// The splash window shown while the program starts: borderless, 700 x 300,
// centred on the screen. The main window closes it when it is first shown.
class TFSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFSplash(QWidget *parent = nullptr);
    ~TFSplash() override;

private:
    // Runs once, 7 seconds after creation, and only switches itself off.
    QTimer *Timer1;
};

// The splash window of this start (null when there is none).
extern TFSplash *FSplash;
