// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vlocalizedstring.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QVector>

#include <dlfcn.h>
#include <libintl.h>

#include <algorithm>

namespace
{
Q_LOGGING_CATEGORY(LUMO_I18N, "lumo.i18n", QtInfoMsg)

// gettext's key of a message with context: context, this separator, message.
const char s_contextSeparator = '\004';
const char s_catalogueCodeset[] = "UTF-8";

struct Argument {
    QString text;
    int fieldWidth;
    QChar fillChar;
};

struct Placeholder {
    int position;
    int length;
    int number;
};

/**
 * The locale directory beside this library, which holds in the build tree as well as in an
 * installation, moved or not; else the configured install directory.
 */
QString localeDirectory()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&localeDirectory), &info) && info.dli_fname) {
        const QString libraryDir = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
        const QString dir = QDir::cleanPath(libraryDir + QLatin1Char('/') + QStringLiteral(LUMO_I18N_RELATIVE_LOCALE_DIR));
        if (QFileInfo(dir).isDir()) {
            return dir;
        }
    }
    return QStringLiteral(LUMO_I18N_INSTALL_LOCALE_DIR);
}

/** Points gettext at our catalogues of @p domain, once per domain and process. */
void bindDomain(const QByteArray &domain)
{
    static QMutex mutex;
    static QSet<QByteArray> boundDomains;
    const QMutexLocker locker(&mutex);
    if (boundDomains.contains(domain)) {
        return;
    }
    static const QByteArray directory = QFile::encodeName(localeDirectory());
    if (!bindtextdomain(domain.constData(), directory.constData())
        || !bind_textdomain_codeset(domain.constData(), s_catalogueCodeset)) {
        qCWarning(LUMO_I18N) << "Could not bind the translation domain" << domain << "to" << directory;
        return;
    }
    boundDomains.insert(domain);
}

QString translate(const QByteArray &domain, const QByteArray &context, const QByteArray &text)
{
    // gettext answers the empty message with the catalogue's header.
    if (text.isEmpty() || domain.isEmpty()) {
        return QString::fromUtf8(text);
    }
    bindDomain(domain);
    if (context.isNull()) {
        return QString::fromUtf8(dgettext(domain.constData(), text.constData()));
    }
    const QByteArray key = context + s_contextSeparator + text;
    const char *translation = dgettext(domain.constData(), key.constData());
    // An untranslated message comes back as the very key that was passed.
    return QString::fromUtf8(translation == key.constData() ? text.constData() : translation);
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/** The placeholders %1 to %99 of @p text, in the order they appear. */
QVector<Placeholder> findPlaceholders(const QString &text)
{
    QVector<Placeholder> placeholders;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || !isAsciiDigit(text.at(i + 1))) {
            continue;
        }
        int number = text.at(i + 1).digitValue();
        int length = 2;
        if (i + 2 < text.size() && isAsciiDigit(text.at(i + 2))) {
            number = number * 10 + text.at(i + 2).digitValue();
            length = 3;
        }
        if (number > 0) {
            placeholders.append({i, length, number});
        }
        i += length - 1;
    }
    return placeholders;
}

QString padded(const Argument &argument)
{
    const int padding = qAbs(argument.fieldWidth) - argument.text.size();
    if (padding <= 0) {
        return argument.text;
    }
    const QString fill(padding, argument.fillChar);
    return argument.fieldWidth > 0 ? QString(fill + argument.text) : QString(argument.text + fill);
}

/**
 * @p text with the k-th of @p arguments in place of the k-th lowest placeholder number, in
 * one pass, so that placeholders inside the arguments stay as they are.
 */
QString substitute(const QString &text, const QVector<Argument> &arguments)
{
    if (arguments.isEmpty()) {
        return text;
    }
    const QVector<Placeholder> placeholders = findPlaceholders(text);
    QVector<int> numbers;
    for (const Placeholder &placeholder : placeholders) {
        numbers.append(placeholder.number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (arguments.size() > numbers.size()) {
        qCWarning(LUMO_I18N) << "The message" << text << "has placeholders for" << numbers.size() << "of its"
                             << arguments.size() << "arguments";
    }

    QString result;
    result.reserve(text.size());
    int copied = 0;
    for (const Placeholder &placeholder : placeholders) {
        const int rank = int(std::lower_bound(numbers.cbegin(), numbers.cend(), placeholder.number) - numbers.cbegin());
        if (rank >= arguments.size()) {
            continue;
        }
        result += QStringView(text).mid(copied, placeholder.position - copied);
        result += padded(arguments.at(rank));
        copied = placeholder.position + placeholder.length;
    }
    result += QStringView(text).mid(copied);
    return result;
}
}

class VLocalizedStringPrivate : public QSharedData
{
public:
    QByteArray domain;
    QByteArray context;
    QByteArray text;
    QVector<Argument> arguments;
};

VLocalizedString::VLocalizedString()
    : d(new VLocalizedStringPrivate)
{
}

VLocalizedString::VLocalizedString(const char *domain, const char *context, const char *text)
    : d(new VLocalizedStringPrivate)
{
    // Copies: the caller's buffers need not outlive this message.
    d->domain = QByteArray(domain);
    d->context = QByteArray(context);
    d->text = QByteArray(text);
}

VLocalizedString::VLocalizedString(const VLocalizedString &other) = default;
VLocalizedString &VLocalizedString::operator=(const VLocalizedString &other) = default;
VLocalizedString::~VLocalizedString() = default;

VLocalizedString VLocalizedString::subs(const QString &argument, int fieldWidth, QChar fillChar) const
{
    VLocalizedString substituted(*this);
    substituted.d->arguments.append({argument, fieldWidth, fillChar});
    return substituted;
}

QString VLocalizedString::toString() const
{
    return substitute(translate(d->domain, d->context, d->text), d->arguments);
}

VLocalizedString vi18nd(const char *domain, const char *text)
{
    return VLocalizedString(domain, nullptr, text);
}

VLocalizedString vi18ndc(const char *domain, const char *context, const char *text)
{
    return VLocalizedString(domain, context, text);
}
