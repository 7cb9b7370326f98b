// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_MESSAGEBAR_H
#define LUMOPEOPLE_BROWSER_MESSAGEBAR_H

#include <QFrame>

class QLabel;

/**
 * A message of the window above its content, shown until the user closes it or the next
 * message replaces it: why something failed, or what a long task did. Its text can be
 * selected and copied.
 */
class MessageBar : public QFrame
{
    Q_OBJECT
public:
    enum Kind { Information, Error };

    explicit MessageBar(QWidget *parent = nullptr);
    ~MessageBar() override;

    /** The message shown; empty while the bar is hidden. */
    QString text() const;
    Kind kind() const;

public Q_SLOTS:
    void showMessage(const QString &text, MessageBar::Kind kind);
    void clear();

private:
    QLabel *const m_text;
    Kind m_kind = Information;
};

#endif
