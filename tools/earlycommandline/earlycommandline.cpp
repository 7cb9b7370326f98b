// SPDX-License-Identifier: LGPL-2.1-or-later
#include "earlycommandline.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>

namespace
{
// The options of QCommandLineParser::addHelpOption() and addVersionOption().
const QStringList s_textOptions = {QStringLiteral("help"), QStringLiteral("help-all"), QStringLiteral("version")};
}

// Parses the raw arguments without an application object and tells from the parser's state whether
// text is all that is wanted.
bool EarlyCommandLine::asksForTextOnly(QCommandLineParser &parser, int argc, char **argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        // As QCoreApplication decodes them.
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const bool parsed = parser.parse(arguments);
    // With no unknown names, the failure comes from an option's value.
    if (!parsed && parser.unknownOptionNames().isEmpty()) {
        return true;
    }
    // Reached after unknown options too, so "--help" beside "-platform" still counts as text.
    return std::any_of(s_textOptions.cbegin(), s_textOptions.cend(), [&parser](const QString &option) {
        return parser.isSet(option);
    });
}
