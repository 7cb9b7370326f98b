// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_QTCOMPAT_H
#define LUMO_QTCOMPAT_H

#include <QtGlobal>
#include <QVariant>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#endif

/** The behaviour of Qt 5 where Qt 6 changed it, for code that builds against both. */
namespace QtCompat
{
/**
 * Whether @p value holds nothing or a null value: a null string, byte array, date or
 * image counts as no value in the contacts' properties. Qt 5's QVariant::isNull() says
 * so; Qt 6's is true only for a variant that holds nothing.
 */
inline bool isNull(const QVariant &value)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return value.isNull();
#else
    switch (value.userType()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(value.constData())->isNull();
    case QMetaType::QImage:
        return static_cast<const QImage *>(value.constData())->isNull();
    default:
        return value.isNull();
    }
#endif
}

/** Converts @p value to the type of id @p typeId; false when it cannot. Qt 6 takes the type, not its id. */
inline bool convert(QVariant *value, int typeId)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return value->convert(typeId);
#else
    return value->convert(QMetaType(typeId));
#endif
}
}

#endif
