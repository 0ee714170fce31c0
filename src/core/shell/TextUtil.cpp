#include "TextUtil.h"

QString ToWide(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

std::string ToUtf8(const QString& wide)
{
    return wide.toStdString();
}
