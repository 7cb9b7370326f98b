// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VGETTEXTTRANSLATOR_H
#define LUMO_VGETTEXTTRANSLATOR_H

#include <LumoI18n/lumoi18n_export.h>

#include <QScopedPointer>
#include <QTranslator>

class VGettextTranslatorPrivate;

/**
 * Serves QObject::tr() and QML's qsTr() from a gettext translation domain, so that an
 * application's own texts come from the same catalogues as its libraries' messages.
 *
 * A text is looked up with its translation context (the class, or the QML file's base
 * name) as the gettext context, then without context; a text that neither finds is left
 * to the other translators and then shown as written. Install it with
 * QCoreApplication::installTranslator().
 */
class LUMOI18N_EXPORT VGettextTranslator : public QTranslator
{
    Q_OBJECT
public:
    /** A translator of the gettext domain @p domain, which it copies. */
    explicit VGettextTranslator(const char *domain, QObject *parent = nullptr);
    ~VGettextTranslator() override;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    const QScopedPointer<VGettextTranslatorPrivate> d;
};

#endif
