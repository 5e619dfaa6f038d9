/*
 * Joins the arguments into the version text, then picks version, usage or unknown option; a text
 * with the shape of a build version wins over both others.
 */
#include "cinder/updraft/updater/UpdaterCommandLine.h"

#include <QRegularExpression>
#include <QString>

namespace ZEL {

UpdaterCommandLine ReadUpdaterCommandLine(const std::vector<std::string>& arguments)
{
    UpdaterCommandLine read;
    QString text;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QString::fromLocal8Bit(arguments[i].c_str());
    }
    read.version = text.toStdU16String();
    // The launcher checks its server's version against the same shape before it starts us.
    static const QRegularExpression buildVersion(QStringLiteral("^\\w*-\\d*-\\d*-\\w-\\d*$"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    // "-203-3-C-821189" matches as well, because its first part is empty, so its leading "-" is
    // not taken for an option.
    if (buildVersion.match(text).hasMatch())
        return read;
    for (const std::string& argument : arguments) {
        // This is checked before options, so "--help -x" prints the usage.
        if (argument == "--help") {
            read.kind = UpdaterCommandLine::Kind::kUsage;
            return read;
        }
    }
    for (const std::string& argument : arguments) {
        // A lone "-" is not an option and stays part of the version.
        if (argument.size() > 1 && argument[0] == '-') {
            read.kind = UpdaterCommandLine::Kind::kUnknownOption;
            read.option = argument;
            return read;
        }
    }
    return read;
}

}  // namespace ZEL
