/*
 * Implements the dialog interface without opening a window, so code under measurement never waits
 * for a user; empty strings and nullopt stand where a choice would be.
 */
#pragma once

// A Dialogs service for benchmarks: every question answered with No, every
// text kept, nothing chosen.

#include "platform/dialogs/Dialogs.h"

#include <QStringList>

class Silencio final : public Dialogs {
public:
    // Message boxes and plain messages share this list, in call order; nothing here clears it.
    QStringList textos;
    Button messageBox(const QString &t, const QString &, Icon, Buttons, Button) override
    {
        textos << t;
        return No;
    }
    void showMessage(const QString &t) override { textos << t; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> askPassword(const QString &, const QString &) override { return std::nullopt; }
};
