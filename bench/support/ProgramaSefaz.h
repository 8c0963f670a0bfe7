#pragma once

// A program folder for a benchmark that posts to the tax-authority double:
// the folder, a certificate store holding the test company's certificate as
// the default choice, optional settings, and the double started and
// installed for the folder. VO_SEFAZ_PKI must be set before preparar().

#include "platform/system/ProgramFolder.h"
#include "platform/system/TextFile.h"
#include "support/sefaz/SefazDouble.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

class ProgramaSefaz {
public:
    // `config`: the text of the settings file (none written when empty).
    // False, with erro(), when the folder or the double could not be made.
    bool preparar(const QByteArray &config = {})
    {
        setProgramFolder(m_pasta.path());
        qputenv("VO_CERT_DIR", QFile::encodeName(m_loja.path()));
        QFile::copy(SefazDouble::clientP12Dir() + QStringLiteral("/empresa-a.pfx"),
                    m_loja.filePath(QStringLiteral("empresa-a.pfx")));
        if (!writeFileAtomically(arquivo(QStringLiteral("DefCertificado.res")), "0\r\n", &m_erro))
            return false;
        if (!config.isEmpty() && !writeFileAtomically(arquivo(QStringLiteral("QmNFeConfig.ini")), config, &m_erro))
            return false;
        m_sefaz.emplace(3600);
        if (!m_sefaz->started()) {
            m_erro = m_sefaz->error();
            return false;
        }
        m_sefaz->installFor(m_pasta.path());
        return true;
    }
    QString arquivo(const QString &nome) const { return m_pasta.filePath(nome); }
    QString erro() const { return m_erro; }

private:
    QTemporaryDir m_pasta, m_loja;
    std::optional<SefazDouble> m_sefaz;
    QString m_erro;
};
