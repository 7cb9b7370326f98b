// SPDX-License-Identifier: LGPL-2.1-or-later
#include "newcontact.h"

#include "toolerror.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

using Orvel::AbstractContact;

namespace
{
// Turns KEY=VALUE arguments into the property map of a new contact and stops at the first one that
// does not fit. parse() gathers the raw text in m_properties; once all arguments are in and a name
// is there, convertBirthday() and convertPicture() replace their entries with the form to be
// stored. Each refusal goes through fail(), which keeps the message for errorText(). parse() does
// not empty the map first, so one object serves one list of arguments, and properties() is
// complete only after parse() returned true.
const QString s_listKeyPrefix = QStringLiteral("all-");

const QStringList s_webSchemes = {QStringLiteral("http"), QStringLiteral("https")};

// A full date, or a day of the year without one; with or without hyphens.
const QRegularExpression s_fullDate(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
const QRegularExpression s_dayOfYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
// A leap year, so that 29 February is a day of the year.
constexpr int s_anyLeapYear = 2000;
}

// parse() accepts exactly these keys and names them in this order when it refuses another.
QStringList NewContact::knownKeys()
{
    return {AbstractContact::NameProperty,
            AbstractContact::EmailProperty,
            AbstractContact::AllEmailsProperty,
            AbstractContact::PhoneNumberProperty,
            AbstractContact::AllPhoneNumbersProperty,
            AbstractContact::GroupsProperty,
            AbstractContact::OrganizationProperty,
            AbstractContact::TitleProperty,
            AbstractContact::NicknameProperty,
            AbstractContact::NoteProperty,
            AbstractContact::BirthdayProperty,
            AbstractContact::PictureProperty,
            AbstractContact::AllImppProperty};
}

bool NewContact::parse(const QStringList &assignments)
{
    const QStringList known = knownKeys();
    for (const QString &assignment : assignments) {
        const int equals = assignment.indexOf(QLatin1Char('='));
        // -1 means no equals sign, 0 an empty key as in "=Anna". Only the first sign splits, so
        // KEY=a=b has the value a=b.
        if (equals <= 0) {
            return fail(QStringLiteral("%1 is not KEY=VALUE").arg(quotedText(assignment)));
        }
        const QString key = assignment.left(equals);
        const QString value = assignment.mid(equals + 1);
        if (!known.contains(key)) {
            return fail(QStringLiteral("unknown key %1; the keys are %2").arg(quotedText(key), known.join(QStringLiteral(", "))));
        }
        if (key.startsWith(s_listKeyPrefix)) {
            // value() gives an empty list for a key not seen yet, so even a single value is stored
            // as a list, and a repeated key adds to it in the order given.
            m_properties[key] = m_properties.value(key).toStringList() << value;
        } else if (m_properties.contains(key)) {
            return fail(QStringLiteral("key %1 given twice").arg(quotedText(key)));
        } else {
            m_properties.insert(key, value);
        }
    }
    // Trimming serves the test only: a name of nothing but blanks is refused like a missing one,
    // while an accepted name keeps its outer spaces.
    if (m_properties.value(AbstractContact::NameProperty).toString().trimmed().isEmpty()) {
        return fail(QStringLiteral("a new contact needs a name: add name=NAME"));
    }
    // The picture file is not opened when the birthday is already refused.
    return convertBirthday() && convertPicture();
}

bool NewContact::convertBirthday()
{
    if (!m_properties.contains(AbstractContact::BirthdayProperty)) {
        return true;
    }
    const QString text = m_properties.value(AbstractContact::BirthdayProperty).toString();
    // The patterns check the shape only and QDate decides whether the day exists: 1985-02-30
    // matches but is refused. Both 1985-04-12 and 19850412 end up as 19850412.
    const QRegularExpressionMatch full = s_fullDate.match(text);
    const QRegularExpressionMatch day = s_dayOfYear.match(text);
    // vCard writes dates without hyphens: 19850412, or --0412 without a year.
    if (full.hasMatch() && QDate(full.captured(1).toInt(), full.captured(2).toInt(), full.captured(3).toInt()).isValid()) {
        m_properties.insert(AbstractContact::BirthdayProperty, QString(full.captured(1) + full.captured(2) + full.captured(3)));
        return true;
    }
    // With the leap year filled in, --02-29 is stored as --0229, while --02-30 is still refused.
    if (day.hasMatch() && QDate(s_anyLeapYear, day.captured(1).toInt(), day.captured(2).toInt()).isValid()) {
        m_properties.insert(AbstractContact::BirthdayProperty, QString(QLatin1String("--") + day.captured(1) + day.captured(2)));
        return true;
    }
    return fail(QStringLiteral("birthday %1 is not a date; give YYYY-MM-DD, or --MM-DD without the year").arg(quotedText(text)));
}

bool NewContact::convertPicture()
{
    if (!m_properties.contains(AbstractContact::PictureProperty)) {
        return true;
    }
    const QString text = m_properties.value(AbstractContact::PictureProperty).toString();
    const QUrl url(text, QUrl::StrictMode);
    // A web address is kept as a QUrl and not fetched here. Text that fails one of these tests,
    // such as a URL without a host, is tried as a local path instead.
    if (s_webSchemes.contains(url.scheme()) && url.isValid() && !url.host().isEmpty()) {
        m_properties.insert(AbstractContact::PictureProperty, url);
        return true;
    }
    if (!QFileInfo(text).isFile()) {
        return fail(QStringLiteral("picture %1 is neither an image file nor an http(s) URL").arg(quotedText(text)));
    }
    QImageReader reader(text);
    // The header first: a picture too large to decode is not decoded here either.
    const QSize size = reader.size();
    if (size.isValid() && !AbstractContact::isAllowedPictureSize(size)) {
        return fail(QStringLiteral("picture %1 has %2 x %3 pixels; a picture may have at most %4")
                        .arg(quotedText(text))
                        .arg(size.width())
                        .arg(size.height())
                        .arg(AbstractContact::MaximumPicturePixels));
    }
    // Without a size from the header the pixel limit cannot be checked, so nothing is decoded and
    // the null image leads to the refusal below.
    const QImage image = size.isValid() ? reader.read() : QImage();
    if (image.isNull()) {
        return fail(QStringLiteral("picture %1 cannot be read as an image: %2").arg(quotedText(text), reader.errorString()));
    }
    m_properties.insert(AbstractContact::PictureProperty, image);
    return true;
}

bool NewContact::fail(const QString &message)
{
    m_errorText = message;
    return false;
}

QString NewContact::errorText() const
{
    return m_errorText;
}

QVariantMap NewContact::properties() const
{
    return m_properties;
}
