// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vgettexttranslator.h"

#include "vlocalizedstring.h"

#include <QByteArray>

class VGettextTranslatorPrivate
{
public:
    QByteArray domain;
};

VGettextTranslator::VGettextTranslator(const char *domain, QObject *parent)
    : QTranslator(parent)
    , d(new VGettextTranslatorPrivate{QByteArray(domain)})
{
}

VGettextTranslator::~VGettextTranslator() = default;

QString VGettextTranslator::translate(const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    Q_UNUSED(disambiguation)
    Q_UNUSED(n)
    if (!sourceText || !*sourceText) {
        return QString();
    }
    // The catalogue answers the text itself when it has no translation: that is left to
    // the other translators, which a null result lets Qt ask.
    const QString original = QString::fromUtf8(sourceText);
    if (context && *context) {
        const QString translated = vi18ndc(d->domain.constData(), context, sourceText).toString();
        if (translated != original) {
            return translated;
        }
    }
    const QString translated = vi18nd(d->domain.constData(), sourceText).toString();
    return translated != original ? translated : QString();
}

bool VGettextTranslator::isEmpty() const
{
    return false;
}
