#include "support/ScriptedDialogs.h"

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

void ScriptedDialogs::clear()
{
    m_buttons.clear();
    m_texts.clear();
    m_passwords.clear();
    m_shown.clear();
    m_unexpected.clear();
}

Dialogs::Button ScriptedDialogs::messageBox(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                                            Button defaultButton)
{
    m_shown.push_back({QStringLiteral("messageBox"), caption, text, icon, buttons, defaultButton});
    // A box with only OK needs no scripted answer.
    if (buttons == Buttons(Ok) || buttons == Buttons())
        return Ok;
    if (m_buttons.empty()) {
        m_unexpected << QStringLiteral("messageBox: ") + text;
        return (buttons & Cancel) ? Cancel : No;
    }
    const Button b = m_buttons.front();
    m_buttons.pop_front();
    return b;
}

void ScriptedDialogs::showMessage(const QString &text)
{
    m_shown.push_back({QStringLiteral("showMessage"), QString(), text, Icon::None, Ok, Ok});
}

void ScriptedDialogs::showList(const QString &caption, const QString &heading, const QStringList &lines, Icon icon)
{
    m_shown.push_back({QStringLiteral("showList"), caption, heading + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')),
                       icon, Ok, Ok});
}

QString ScriptedDialogs::nextText(const QString &kind, const QString &caption, const QString &folder,
                                  const QString &filter)
{
    m_shown.push_back({kind, caption, QString(), Icon::None, {}, NoButton, folder, filter});
    if (m_texts.empty()) {
        m_unexpected << kind + QStringLiteral(": ") + caption;
        return {};
    }
    QString t = m_texts.front();
    m_texts.pop_front();
    return t;
}

QString ScriptedDialogs::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return nextText(QStringLiteral("chooseOpenFile"), caption, folder, filter);
}

QString ScriptedDialogs::chooseSaveFile(const QString &caption, const QString &folder, const QString &filter)
{
    return nextText(QStringLiteral("chooseSaveFile"), caption, folder, filter);
}

QString ScriptedDialogs::chooseFolder(const QString &caption, const QString &folder)
{
    return nextText(QStringLiteral("chooseFolder"), caption, folder);
}

std::optional<QString> ScriptedDialogs::askPassword(const QString &caption, const QString &prompt)
{
    m_shown.push_back({QStringLiteral("askPassword"), caption, prompt, Icon::None, {}, NoButton});
    if (m_passwords.empty()) {
        m_unexpected << QStringLiteral("askPassword: ") + prompt;
        return std::nullopt;
    }
    const auto [given, text] = m_passwords.front();
    m_passwords.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}
