/*
 * Keeps the message as UTF-8, which message() decodes back into a QString.
 */
#include "platform/xml/XmlNode.h"

XmlError::XmlError(const QString &message) : std::runtime_error(message.toStdString()) {}
